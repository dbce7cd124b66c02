#pragma once

#include "config/descriptor.h"

#include <QDialog>
#include <QSettings>

class DeviceDelegat;
class MKitPidConfigWidget;
class QCloseEvent;

// Scale of the PID and autotuning windows for the first screen's density: physical dots per
// inch over 110.523, never below 1.
double pidWindowDpiScale();

// The free-standing window around one motion kit's PID tuning panel. It stays on top, scales once
// for dense screens, remembers its place and size ("mkitcfgwnd_pos", "mkitcfgwnd_size"), closes
// when the device model cleans up or the controller disconnects, and deletes itself when closed.
// Its texts follow a change of language, its panel's and oscilloscope's too.
class MKitPidConfigWindow : public QDialog
{
    Q_OBJECT
public:
    explicit MKitPidConfigWindow(QWidget *parent = nullptr);
    void setupWidget(DeviceDelegat *device, MotionKitDescriptor kit);

    MKitPidConfigWidget *panel() const { return m_panel; }

Q_SIGNALS:
    void windowClosed_SIG();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The title for the kit set up (a plain one before).
    QString titleText() const;

    MKitPidConfigWidget *m_panel = nullptr;
    bool m_setUp = false;
    QSettings m_settings;
    DeviceDelegat *m_device = nullptr;
    MotionKitDescriptor m_kit;
    double m_dpi = 0.0;
    double m_scale = 1.0;
};
