#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class DeviceDelegat;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// Starts the controller's automatic PID tuning of one axis: it warns that the axis will move,
// takes a stiffness (five steps) and a motion distance, and enables Start only while the
// controller runs and no axis moves. Start checks the axis's motion kit, that no oscilloscope is
// open anywhere and the distance (0.1 .. 100), then emits startAutotuning_SIG, opens the progress
// window and closes. The request itself is the opener's to route: it goes through the engine's
// autotuning act (AutotuningExeProxy), so the controller gets one request and the act checks apply.
// Its texts, and its refusals', follow a change of language.
class AxisPidConfigWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MonitorMs = 100;

    explicit AxisPidConfigWindow(QWidget *parent = nullptr);
    void setupWidget(DeviceDelegat *device, int axis, QString axisName, double defaultDistance);

    QSlider *stiffnessSlider() const { return m_slStiffness; }
    QLineEdit *distanceEdit() const { return m_edMotionDist; }
    QLabel *distanceUnitsLabel() const { return m_lbMotionDistUnits; }
    QPushButton *startButton() const { return m_btnStartAutotuning; }
    QPushButton *cancelButton() const { return m_btnCancel; }

Q_SIGNALS:
    void windowClosed_SIG();
    void startAutotuning_SIG(int axisIndex, double stiffness, double dist);

private Q_SLOTS:
    void btnStartAutotuningClicked_SLOT();
    void btnCancelClicked_SLOT();
    void autotuningInhibitMonitorTimer_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A refusal of Start, its text untranslated (QT_TR_NOOP).
    void refuse(const char *text);

    QString m_axisName;
    int m_axis = 0;
    QTimer m_monitorTimer;
    DeviceDelegat *m_device = nullptr;
    double m_dpi = 0.0;
    double m_scale = 1.0;

    QLabel *m_lbWarningIcon = nullptr;
    QLabel *m_lbWarningMsg = nullptr;
    QSlider *m_slStiffness = nullptr;
    QLineEdit *m_edMotionDist = nullptr;
    QLabel *m_lbMotionDistUnits = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnStartAutotuning = nullptr;
};
