#pragma once

#include "config/descriptor.h"
#include "machine/axistypes.h"
#include "protocol/linktypes.h"

#include <QDialog>
#include <QList>
#include <QTimer>
#include <cstdint>

class ChartScopeWidget;
class DeviceDelegat;
class QCloseEvent;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

// Accompanies a running autotuning of one axis: an oscilloscope of the axis's kits with a caption
// per channel, one tab of PID gain bars per kit (master first, then the slaves numbered from 0), a
// time-driven progress bar and Abort. The controller's completion report ends it with a message
// box; closing it before that asks the facade to stop the device.
class AutoTuningVisualizationWindow : public QDialog
{
    Q_OBJECT
public:
    // Smoothing timer period: the bar reaches 100 after 100 ticks.
    static constexpr int SmoothingMs = 2500;

    explicit AutoTuningVisualizationWindow(QWidget *parent = nullptr);
    void setupWidget(DeviceDelegat *device, int axis, QString axisName);

    ChartScopeWidget *scopeWidget() const { return m_chartScopeWidget; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QPushButton *abortButton() const { return m_btnAbort; }
    QWidget *scopeInfoContents() const { return m_scopeInfoContents; }
    int progress() const { return m_progress; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void setScopeStreamSrc_SIG(int32_t scope, int32_t stream, ScopeDataSrc source, MotionKitDescriptor kit);

private Q_SLOTS:
    void onPbSmoothingTimer_SLOT();
    void btnAbortClicked_SLOT();
    void currentTabChanged_SLOT(int index);
    void autotuningComplete_SLOT(int axis, bool success);
    void axisAutotuningStateChanged_SLOT(int axis, AutotuningState state);
    void axisAutotuningGainTypeChanged_SLOT(int axis, AutotuningGainType type);

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGainTabs();
    // The gain tabs' titles, one per motion kit of the axis: its master, then its slaves.
    QStringList gainTabTitles() const;

    DeviceDelegat *m_device = nullptr;
    int m_axis = -1;
    QString m_axisName;
    QList<MotionKitDescriptor> m_axisKits;
    QTimer m_smoothingTimer;
    int m_progress = 0;
    AutotuningGainType m_gainType{};
    bool m_finished = false;
    double m_dpiScale = 1.0;

    QWidget *m_scopeInfoContents = nullptr;
    ChartScopeWidget *m_chartScopeWidget = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_btnAbort = nullptr;
};
