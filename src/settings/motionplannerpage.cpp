/*
 * Edits the planner's default precision, CV stop angle and G28/G30 positions, and plays an
 * animation of the angles beside them. Engine and parameter notifications enter through the slots,
 * which convert radians to degrees for the fields and pass changed angles to the animation. Edits
 * run the other way: precision and stop angle go out as engine request signals, while a home
 * position is written straight to the parameters. The stop angle also depends on the tangential
 * axis, whose lift angle sets a lower limit while that axis is enabled.
 */
#include "settings/motionplannerpage.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"
#include "diagnostics/ui/animatedwarningwidget.h"
#include "engine/engine.h"
#include "params/params.h"
#include "settings/cvanglewidget.h"
#include "settings/kitunits.h"
#include "settings/settingsnumber.h"
#include "settings/tangentialpage.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

MotionPlannerCfgWidget::MotionPlannerCfgWidget(QWidget *parent, Engine *engine) : EnableWhenEstopWidget(parent, engine)
{
    Engine *e = this->engine();
    setObjectName(QStringLiteral("MotionPlannerCfgWidget"));
    auto *page = new QVBoxLayout(this);
    auto *upper = new QHBoxLayout;
    page->addLayout(upper, 2);

    auto *general = new QGroupBox(tr("General"), this);
    general->setObjectName(QStringLiteral("groupBox"));
    auto *form = new QFormLayout(general);
    // Returns the edit together with its unit label because the precision unit follows the
    // device's native units; the angle row drops the label, as degrees are fixed.
    const auto row = [general, form](const char *labelName, const QString &label, const char *editName,
                                     const char *unitName, const QString &unit) {
        auto *l = new QLabel(label, general);
        l->setObjectName(QLatin1String(labelName));
        auto *ed = new QLineEdit(general);
        ed->setObjectName(QLatin1String(editName));
        auto *u = new QLabel(unit, general);
        u->setObjectName(QLatin1String(unitName));
        auto *line = new QHBoxLayout;
        line->addWidget(ed, 2);
        line->addWidget(u, 1);
        form->addRow(l, line);
        return std::make_pair(ed, u);
    };
    std::tie(m_precision, m_precUnit)
            = row("lbDefaultPrecision", tr("Default G64 value"), "edDefaultPrecision", "lbDefaultPrecUnit", tr("Unit"));
    m_cvStop = row("lbCVStopAboveAngle", tr("CV Stop Angle"), "edCVStopAboveAngle", "lbUnit_3", QStringLiteral("°"))
                       .first;
    m_warning = new AnimatedWarningWidget(general);
    m_warning->setObjectName(QStringLiteral("wrnCV"));
    form->addRow(m_warning);
    auto *line = new QFrame(general);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    form->addRow(line);
    auto *tangBox = new QGroupBox(tr("Tangential Axis"), general);
    tangBox->setObjectName(QStringLiteral("groupBox_2"));
    auto *tangLayout = new QVBoxLayout(tangBox);
    auto *tang = new TangentialAxisConfWidget(tangBox, e);
    tang->setObjectName(QStringLiteral("widget"));
    tangLayout->addWidget(tang);
    form->addRow(tangBox);
    upper->addWidget(general, 1);

    auto *helper = new QGroupBox(tr("Helper Visualization"), this);
    helper->setObjectName(QStringLiteral("groupBox_4"));
    auto *helperLayout = new QVBoxLayout(helper);
    auto *frame = new QFrame(helper);
    frame->setObjectName(QStringLiteral("frCVVis"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QVBoxLayout(frame);
    m_vis = new CVAngleVisualisationWidget(frame, e);
    m_vis->setObjectName(QStringLiteral("cvAngVis"));
    frameLayout->addWidget(m_vis);
    helperLayout->addStretch(1);
    helperLayout->addWidget(frame, 8);
    helperLayout->addStretch(1);
    m_play = new QPushButton(tr("Play Animation"), helper);
    m_play->setObjectName(QStringLiteral("btnVisAnimTrig"));
    helperLayout->addWidget(m_play);
    upper->addWidget(helper, 1);

    auto *homes = new QGroupBox(tr("G28/G30 positions"), this);
    homes->setObjectName(QStringLiteral("groupBox_3"));
    auto *homesLayout = new QHBoxLayout(homes);
    homesLayout->addStretch();
    static const char *const axes[] = {"X", "Y", "Z", "A", "B", "C"};
    static const char *const letters[] = {"x", "y", "z", "a", "b", "c"};
    static const char *const labelNames[2][6]
            = {{"label", "label_3", "label_4", "label_5", "label_6", "label_7"},
               {"label_8", "label_9", "label_10", "label_11", "label_12", "label_13"}};
    // The first index is 0 for G28 and 1 for G30, and the second is the axis in the order X, Y, Z,
    // A, B, C. showHomePos and homePosEdited use the same indexes for the position vector and the
    // device axis, so the order of the letters must not change. The edit for G30 and Z is named
    // G30zLE.
    for (int which = 0; which < 2; ++which) {
        auto *f = new QFormLayout;
        auto *head = new QLabel(which == 0 ? QStringLiteral("G28") : QStringLiteral("G30"), homes);
        head->setObjectName(which == 0 ? QStringLiteral("label_14") : QStringLiteral("label_15"));
        f->addRow(QString(), head);
        for (int i = 0; i < 6; ++i) {
            auto *ed = new QLineEdit(homes);
            ed->setObjectName(QStringLiteral("G%1%2LE").arg(which == 0 ? 28 : 30).arg(QLatin1String(letters[i])));
            auto *label = new QLabel(QLatin1String(axes[i]), homes);
            label->setObjectName(QLatin1String(labelNames[which][i]));
            f->addRow(label, ed);
            m_home[which][i] = ed;
        }
        homesLayout->addLayout(f);
    }
    homesLayout->addStretch();
    page->addWidget(homes, 1);
    // The G28 and G30 positions are parameters, which the program takes also in Idle.
    editgate::guard(homes, e, editgate::estopOrIdle, tr("Device not in estop or idle state"));

    connect(e, &Engine::defaultPrecisionChanged_SIG, this, &MotionPlannerCfgWidget::defaultPrecisionChanged_SLOT);
    connect(e, &Engine::minPolyAngleChanged_SIG, this, &MotionPlannerCfgWidget::cvStopAboveAngleChanged_SLOT);
    connect(e, &Engine::minUpRotSegAngleChanged_SIG, this, &MotionPlannerCfgWidget::tangAxisLiftUpAngleChanged_SLOT);
    connect(e, &Engine::rotAxisChanged_SIG, this, &MotionPlannerCfgWidget::tangAxisEnableChanged_SLOT);
    DeviceDelegat *d = e->getDeviceDelegat();
    connect(d, &DeviceDelegat::nativeUnitsChanged_SIG, this,
            [this, d] { m_precUnit->setText(d->getNativeUnitsText()); });
    Params *params = e->getParams();
    // Without parameters the home fields stay empty and homePosEdited returns without writing.
    if (params) {
        connect(params, &Params::G28HomePosChanged_SIG, this, [this](const Vector6 &p) { showHomePos(0, p); });
        connect(params, &Params::G30HomePosChanged_SIG, this, [this](const Vector6 &p) { showHomePos(1, p); });
    }
    for (int which = 0; which < 2; ++which) {
        for (QLineEdit *ed : m_home[which]) {
            // The handler ignores the single text because a position is written as a whole, from
            // its six fields. It returns true in any case: homePosEdited restores the fields
            // itself on bad input, so no reshow callback is given.
            bindOperatorEdit(ed,
                             [this, which](const QString &) {
                                 homePosEdited(which);
                                 return true;
                             },
                             {});
        }
    }
    connect(m_play, &QPushButton::clicked, this, &MotionPlannerCfgWidget::btnVisAnimTrigClicked_SLOT);
    // The counterpart to the places that start the animation and disable the button; without it
    // the button would stay disabled after the first run.
    connect(m_vis, &CVAngleVisualisationWidget::animationFinished_SIG, m_play, [this] { m_play->setEnabled(true); });
    // cvStopEdited reads the field and restores or corrects it on its own, so this too reports
    // true and has no reshow.
    bindOperatorEdit(m_cvStop,
                     [this](const QString &) {
                         cvStopEdited();
                         return true;
                     },
                     {});
    bindOperatorEdit(
            m_precision,
            [e](const QString &t) {
                const auto v = parseSettingsNumber(t);
                if (v)
                    Q_EMIT e->setDefaultPrecision_SIG(*v);
                return bool(v);
            },
            [this, e] { showFieldText(m_precision, QString::number(e->getDefaultPrecision(), 'g', 6)); });

    // The first fill runs through the same slots as later changes, after the visualisation exists,
    // because three of them also hand their value to it.
    defaultPrecisionChanged_SLOT(e->getDefaultPrecision());
    cvStopAboveAngleChanged_SLOT(e->getMinPolyAngle());
    m_precUnit->setText(d->getNativeUnitsText());
    if (params) {
        showHomePos(0, params->getG28HomePos());
        showHomePos(1, params->getG30HomePos());
    }
    tangAxisEnableChanged_SLOT(e->isTangentialAxisEnabled());
    tangAxisLiftUpAngleChanged_SLOT(e->getMinUpRotSegAngle());
}

// Starts a running animation over so that it plays with the new setting from the beginning. One
// that is not running is left alone, so a changed setting does not start it.
void MotionPlannerCfgWidget::restartIfRunning()
{
    if (!m_vis->isAnimationRunning())
        return;
    m_vis->startAnimation();
    m_play->setEnabled(false);
}

void MotionPlannerCfgWidget::defaultPrecisionChanged_SLOT(double value)
{
    showFieldText(m_precision, QString::number(value, 'f', 4));
}

// The value comes in radians and is shown in degrees: pi/2 gives 90.00. The animation is updated
// only if the angle differs by more than 0.0001 degree, so a repeated notification, or rounding
// from the conversion, does not restart it.
void MotionPlannerCfgWidget::cvStopAboveAngleChanged_SLOT(double radians)
{
    const double deg = radians * 180 / kPi;
    showFieldText(m_cvStop, QString::number(deg, 'f', 2));
    if (std::fabs(m_vis->cvStopAboveAngle() - deg) > 1e-4) {
        m_vis->setCvStopAboveAngle(deg);
        restartIfRunning();
    }
}

void MotionPlannerCfgWidget::tangAxisEnableChanged_SLOT(bool on)
{
    m_vis->setTangAxisEnabled(on);
    restartIfRunning();
}

// The engine stores the lift angle as its supplement, pi minus the angle. A stored 135 degrees,
// given in radians, becomes a lift of 45 degrees. cvStopEdited makes the same subtraction.
void MotionPlannerCfgWidget::tangAxisLiftUpAngleChanged_SLOT(double upRotation)
{
    const double lift = (kPi - upRotation) * 180 / kPi;
    if (std::fabs(m_vis->tangAxisLiftUpAngle() - lift) > 1e-4) {
        m_vis->setTangAxisLiftUpAngle(lift);
        restartIfRunning();
    }
}

void MotionPlannerCfgWidget::btnVisAnimTrigClicked_SLOT()
{
    m_vis->startAnimation();
    m_play->setEnabled(false);
}

// Plays the animation once, 250 ms after the page is first shown; m_shown keeps later tab changes
// from starting it again. With this as the timer's context, the call is dropped if the page is
// destroyed first.
void MotionPlannerCfgWidget::showEvent(QShowEvent *event)
{
    EnableWhenEstopWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    QTimer::singleShot(250, this, [this] { btnVisAnimTrigClicked_SLOT(); });
}

// Sends the typed stop angle, raised if it lies below the tangential lift angle. Text that is no
// number puts the engine's current angle back and sends nothing.
void MotionPlannerCfgWidget::cvStopEdited()
{
    Engine *e = engine();
    const auto typed = parseSettingsNumber(m_cvStop->text());
    if (!typed) {
        showFieldText(m_cvStop, QString::number(e->getMinPolyAngle() * 180 / kPi, 'f', 2));
        return;
    }
    const double v = *typed * kPi / 180;
    const double m = kPi - e->getMinUpRotSegAngle();
    // The limit counts only while the tangential axis is enabled, and an angle equal to the lift
    // passes. With a lift of 45, typing 45 is sent as typed; typing 30 is replaced by 46.
    if (!(v < m) || !e->isTangentialAxisEnabled()) {
        Q_EMIT e->setMinPolyAngle_SIG(v);
        return;
    }
    // The field adds 1 in degrees and the request adds kOneDegree in radians; both must stand for
    // the same step, or the field and the warning would name another angle than the one sent.
    const QString deg = QString::number(m * 180 / kPi + 1, 'f', 2);
    showFieldText(m_cvStop, deg);
    Q_EMIT e->setMinPolyAngle_SIG(m + TangentialAxisConfWidget::kOneDegree);
    m_warning->showWarning(tr("CV Stop angle has to be greater than Tangential Lift angle.") + QLatin1Char('\n')
                                   + tr("CV Stop angle set to: %1").arg(deg),
                           5000);
}

// Writes the six axes of one position, converting angular axes from radians to degrees and leaving
// linear ones as stored. homePosEdited applies the reverse conversion.
void MotionPlannerCfgWidget::showHomePos(int which, const Vector6 &pos)
{
    DeviceDelegat *d = engine()->getDeviceDelegat();
    for (int i = 0; i < 6; ++i)
        showFieldText(m_home[which][i], QString::number(axisValueToDeg(d, i, pos.value(i)), 'f', 4));
}

void MotionPlannerCfgWidget::homePosEdited(int which)
{
    Engine *e = engine();
    const EngineState state = e->getState();
    // The state is checked again when the edit is committed, as the write below goes directly to
    // the parameters and not through a request.
    if (state != EStop && state != Idle) {
        Q_EMIT e->warning_SIG(tr("Device not in estop or idle state"));
        return;
    }
    Params *params = e->getParams();
    if (!params)
        return;
    DeviceDelegat *d = e->getDeviceDelegat();
    Vector6 pos;
    for (int i = 0; i < 6; ++i) {
        const auto v = parseSettingsNumber(m_home[which][i]->text());
        // One unreadable field rejects the whole position: the six fields go back to the stored
        // values, including axes typed correctly. The setter is reached only with a complete
        // vector, so no partial position is written.
        if (!v) {
            showHomePos(which, which == 0 ? params->getG28HomePos() : params->getG30HomePos());
            return;
        }
        pos.at(i) = axisValueToRad(d, i, *v);
    }
    if (which == 0)
        params->setG28HomePos(pos);
    else
        params->setG30HomePos(pos);
}
