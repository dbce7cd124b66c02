#pragma once

#include "base/enginestate.h"
#include "config/descriptor.h"
#include "machine/axistypes.h"

#include <QDialog>
#include <QPointF>
#include <QVector>

class DeviceDelegat;
class Engine;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace QtCharts {
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

// The velocity and acceleration of a move from rest to V and back with jerk-limited acceleration
// (limits A and J), cruising at V as long as it took to reach it; 1001 samples each.
struct MotionProfile
{
    QVector<QPointF> velocity;
    QVector<QPointF> acceleration;
    double duration = 0;
};
// Empty unless V, A and J are finite and above zero.
MotionProfile computeMotionProfile(double V, double A, double J);

// The printf format of a chart axis's labels: as many decimals as tell the ticks of the range
// apart ("%.0f" for steps of 1 or more, "%.2f" for steps of 0.05), "%.2f" for an empty range.
QString axisLabelFormat(double min, double max, int tickCount);

// The profile chart's scales reach this much past the kit's limits.
inline constexpr double kScaleHeadroom = 1.1;

// The drive dynamics of one motion kit: steps per unit and the velocity, acceleration and jerk
// limits, the velocity per minute, the channel's step frequency and the profile of a move at the
// limits. An angular kit is shown in degrees. Edits go to the device model at once; the fields show
// what it reports back. Editable only in E-stop; deletes itself when closed.
class MotorTuning : public QDialog
{
    Q_OBJECT
public:
    MotorTuning(const MotionKitDescriptor &kit, QWidget *parent = nullptr, Engine *engine = nullptr);
    ~MotorTuning() override;

    // "12.34 kHz" style: the frequency text and its unit.
    static QPair<QString, QString> frequencyText(double stepsPerSecond);
    const MotionProfile &profile() const { return m_profile; }

private Q_SLOTS:
    void motionKitMaxVelocityChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitMaxAccelerationChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitMaxJerkChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitStepsPerUnitChanged_SLOT(MotionKitDescriptor kit, double value);
    void applyClicked_SLOT();
    void axisTypeChanged_SLOT();
    void engineStateChanged(EngineState state);

private:
    DeviceDelegat *device() const;
    bool angular() const;
    void buildForm();
    void createProfileChart();
    // The window's texts in the language in force; the fields keep what they hold.
    void retranslate();
    void updateProfileChart();
    void updateChannelFrequency();
    void fitEditWidths();
    void reshowAll();
    bool sendVelocity(const QString &text);
    bool sendScaled(QLineEdit *edit, void (DeviceDelegat::*request)(MotionKitDescriptor, double), double toDevice);

    const MotionKitDescriptor m_kit;
    Engine *m_engine;
    // The kit's unit as the window opened with it, and whether it was angular then.
    QString m_unit;
    bool m_degrees = false;
    QWidget *m_content = nullptr;
    QLineEdit *m_scale = nullptr;
    QLineEdit *m_velocity = nullptr;
    QLineEdit *m_acceleration = nullptr;
    QLineEdit *m_jerk = nullptr;
    QLabel *m_velPerMin = nullptr;
    QLabel *m_freq = nullptr;
    QLabel *m_freqUnits = nullptr;
    QtCharts::QChart *m_chart = nullptr;
    QtCharts::QChartView *m_view = nullptr;
    QtCharts::QLineSeries *m_velSeries = nullptr;
    QtCharts::QLineSeries *m_accSeries = nullptr;
    QtCharts::QValueAxis *m_timeAxis = nullptr;
    QtCharts::QValueAxis *m_velAxis = nullptr;
    QtCharts::QValueAxis *m_accAxis = nullptr;
    MotionProfile m_profile;
};
