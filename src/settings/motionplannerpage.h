#pragma once

#include "base/vectors.h"
#include "settings/enginestatewidgets.h"

class CVAngleVisualisationWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class TangentialAxisConfWidget;
class AnimatedWarningWidget;

// The motion planner's settings: the default G64 precision, the CV stop angle (kept in radians,
// shown in degrees), the tangential axis, the G28 and G30 return positions, and the corner-angle
// drawing kept in step with them. Editable only in E-stop.
class MotionPlannerCfgWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    explicit MotionPlannerCfgWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    CVAngleVisualisationWidget *visualisation() const { return m_vis; }

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void defaultPrecisionChanged_SLOT(double value);
    void cvStopAboveAngleChanged_SLOT(double radians);
    void tangAxisEnableChanged_SLOT(bool on);
    void tangAxisLiftUpAngleChanged_SLOT(double upRotation);
    void btnVisAnimTrigClicked_SLOT();

private:
    void restartIfRunning();
    void cvStopEdited();
    void homePosEdited(int which);
    void showHomePos(int which, const Vector6 &pos);

    bool m_shown = false;
    QLineEdit *m_precision;
    QLineEdit *m_cvStop;
    QLabel *m_precUnit;
    AnimatedWarningWidget *m_warning;
    CVAngleVisualisationWidget *m_vis;
    QPushButton *m_play;
    QLineEdit *m_home[2][6];
};
