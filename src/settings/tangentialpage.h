#pragma once

#include "base/paramstypes.h"

#include <QWidget>

class Engine;
class QCheckBox;
class QLabel;
class QLineEdit;
class AnimatedWarningWidget;

// The tangential axis (axis A turned along the path): its switch, the Z lift angle (kept by the
// engine as its complement, the up-rotation angle, in radians; shown in degrees) and the Z lift
// amount. Enabled only where its page is.
class TangentialAxisConfWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TangentialAxisConfWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    static constexpr double kOneDegree = 0.017453292519943295;

private Q_SLOTS:
    void tangAxisEnableChanged_SLOT(bool on);
    void tangAxisLiftUpAngleChanged_SLOT(double upRotation);
    void tangAxisLiftUpPosChanged_SLOT(double value);
    void cbEnableClicked_SLOT(bool on);

private:
    void liftAngleEdited();
    void warnBox(const QString &text);

    Engine *m_engine;
    QCheckBox *m_enable;
    QLineEdit *m_angle;
    QLineEdit *m_pos;
    QLabel *m_units;
    AnimatedWarningWidget *m_warning;
};
