#pragma once

#include "config/descriptor.h"
#include "machine/pidregsettings.h"

#include <QWidget>

class DeviceDelegat;
class QLabel;
class QProgressBar;

// One motion kit's Kp, Ki, KVff and KAff as vertical bars with a number under each, following the
// facade's PID settings of that kit (in display units, the bars full at 1). A value outside the
// bar's 0..100 is clamped to the nearest end, so a bar never stays stale.
class PIDGainsVisualizerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PIDGainsVisualizerWidget(QWidget *parent = nullptr);
    void setupWidget(DeviceDelegat *device, MotionKitDescriptor kit);

    QProgressBar *bar(int column) const { return m_bars[column]; }
    QLabel *label(int column) const { return m_labels[column]; }

public Q_SLOTS:
    void motionKitPidSettingsChanged_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid);

private:
    MotionKitDescriptor m_kit;
    DeviceDelegat *m_device = nullptr;
    QProgressBar *m_bars[4] = {};
    QLabel *m_labels[4] = {};
};
