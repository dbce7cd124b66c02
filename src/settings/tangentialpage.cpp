/*
 * Shows and edits the engine's tangential axis settings. Input leaves as request signals emitted
 * on the engine, and the engine's change signals come back to slots that rewrite the fields. The
 * constructor connects both directions, then calls the same slots once to load the current state.
 * The angle conversions mirror each other: the field shows pi minus the engine's angle, in
 * degrees, and an edited angle is turned back the same way.
 */
#include "settings/tangentialpage.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"
#include "diagnostics/ui/animatedwarningwidget.h"
#include "engine/engine.h"
#include "settings/settingsnumber.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

TangentialAxisConfWidget::TangentialAxisConfWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("TangentialAxisConfWidget"));
    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    m_enable = new QCheckBox(tr("Tangential Axis Enable"), this);
    m_enable->setObjectName(QStringLiteral("cbEnable"));
    form->addRow(m_enable);
    const auto row = [this, form](const char *labelName, const QString &label, const char *editName,
                                  const char *unitName, const QString &unit) {
        auto *l = new QLabel(label, this);
        l->setObjectName(QLatin1String(labelName));
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(editName));
        auto *u = new QLabel(unit, this);
        u->setObjectName(QLatin1String(unitName));
        auto *line = new QHBoxLayout;
        line->addWidget(e, 3);
        line->addWidget(u, 1);
        form->addRow(l, line);
        return std::make_pair(e, u);
    };
    m_angle = row("lbLiftUpAngle", tr("Z Lift Angle"), "edLiftUpAngle", "lbUnit_3", QStringLiteral("°")).first;
    QLabel *units;
    std::tie(m_pos, units) = row("lbLiftUpPos", tr("Z Lift Amount"), "edLiftUpPos", "lbZLiftUnits", tr("Unit"));
    m_units = units;
    m_warning = new AnimatedWarningWidget(this);
    m_warning->setObjectName(QStringLiteral("wrnAng"));
    form->addRow(m_warning);

    connect(m_engine, &Engine::minUpRotSegAngleChanged_SIG, this,
            &TangentialAxisConfWidget::tangAxisLiftUpAngleChanged_SLOT);
    connect(m_engine, &Engine::rotAxisChanged_SIG, this, &TangentialAxisConfWidget::tangAxisEnableChanged_SLOT);
    connect(m_engine, &Engine::rotZPointChanged_SIG, this, &TangentialAxisConfWidget::tangAxisLiftUpPosChanged_SLOT);
    DeviceDelegat *d = m_engine->getDeviceDelegat();
    // Passing this as the context object ends the connection with the widget, so the lambda cannot
    // run on a destroyed label.
    connect(d, &DeviceDelegat::nativeUnitsChanged_SIG, this, [this, d] { m_units->setText(d->getNativeUnitsText()); });
    // clicked is emitted for user action but not for setChecked, so displaying the engine's state
    // never comes back as a request.
    connect(m_enable, &QCheckBox::clicked, this, &TangentialAxisConfWidget::cbEnableClicked_SLOT);
    bindOperatorEdit(m_angle,
                     [this](const QString &) {
                         // Reports success even for text that does not parse, because
                         // liftAngleEdited puts the engine's value back itself.
                         liftAngleEdited();
                         return true;
                     },
                     {});
    bindOperatorEdit(
            m_pos,
            [this](const QString &t) {
                const auto v = parseSettingsNumber(t);
                if (v)
                    Q_EMIT m_engine->setRotZPoint_SIG(*v);
                return bool(v);
            },
            [this] { showFieldText(m_pos, QString::number(m_engine->getRotZPoint(), 'g', 6)); });

    tangAxisEnableChanged_SLOT(m_engine->isTangentialAxisEnabled());
    tangAxisLiftUpAngleChanged_SLOT(m_engine->getMinUpRotSegAngle());
    tangAxisLiftUpPosChanged_SLOT(m_engine->getRotZPoint());
    m_units->setText(d->getNativeUnitsText());
}

void TangentialAxisConfWidget::tangAxisEnableChanged_SLOT(bool on)
{
    const bool was = m_enable->blockSignals(true);
    m_enable->setChecked(on);
    m_enable->blockSignals(was);
    // The labels have no members and are looked up by object name, so these strings must match
    // those passed to row in the constructor.
    for (const char *name : {"lbLiftUpAngle", "lbLiftUpPos"})
        findChild<QLabel *>(QLatin1String(name))->setEnabled(on);
    m_angle->setEnabled(on);
    m_pos->setEnabled(on);
}

void TangentialAxisConfWidget::tangAxisLiftUpAngleChanged_SLOT(double upRotation)
{
    // An up-rotation of 160 degrees (about 2.7925 rad) is shown as a lift angle of 20.00.
    showFieldText(m_angle, QString::number((kPi - upRotation) * 180 / kPi, 'f', 2));
}

void TangentialAxisConfWidget::tangAxisLiftUpPosChanged_SLOT(double value)
{
    showFieldText(m_pos, QString::number(value, 'f', 4));
}

// Returns at once: open() does not wait for the answer, so the box lives on the heap and deletes
// itself when closed.
void TangentialAxisConfWidget::warnBox(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Warning"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("tangentialWarning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TangentialAxisConfWidget::cbEnableClicked_SLOT(bool on)
{
    // Switching it off is always allowed; only switching it on depends on axis A.
    if (!on) {
        Q_EMIT m_engine->enableRotAxis_SIG(false);
        return;
    }
    const double cvStop = m_engine->getMinPolyAngle();
    switch (m_engine->canEnableTangentialAxis()) {
    case 0:
        Q_EMIT m_engine->enableRotAxis_SIG(true);
        break;
    case 1:
        // The click has already ticked the box, so a refusal must restore the engine's state.
        tangAxisEnableChanged_SLOT(m_engine->isTangentialAxisEnabled());
        warnBox(tr("Set Axis A as rotary axis first."));
        break;
    case 2:
        tangAxisEnableChanged_SLOT(m_engine->isTangentialAxisEnabled());
        warnBox(tr("Enable Axis A first."));
        break;
    case 3:
        // Moves the lift angle to one degree below the CV stop angle, then requests the axis. With
        // a CV stop of 20 degrees the up-rotation becomes 180 - 20 + 1 = 161, which is a lift
        // angle of 19, the same limit that liftAngleEdited applies.
        Q_EMIT m_engine->setMinUpRotSegAngle_SIG(kPi - cvStop + kOneDegree);
        Q_EMIT m_engine->enableRotAxis_SIG(true);
        break;
    default:
        tangAxisEnableChanged_SLOT(m_engine->isTangentialAxisEnabled());
        break;
    }
}

void TangentialAxisConfWidget::liftAngleEdited()
{
    const auto v = parseSettingsNumber(m_angle->text());
    if (!v) {
        tangAxisLiftUpAngleChanged_SLOT(m_engine->getMinUpRotSegAngle());
        return;
    }
    double d = *v * kPi / 180;
    const double m = m_engine->getMinPolyAngle() - kOneDegree;
    // The tolerance of 1e-4 rad (about 0.0057 degrees) exceeds the error from showing two
    // decimals, so re-entering the displayed limit raises no warning. With a CV stop of 20
    // degrees, typing 25 warns, shows 19.00 and sends 161 degrees in radians.
    if (d > m + 1e-4) {
        m_warning->showWarning(tr("Tangential Lift angle has to be lower than CV stop angle.") + QLatin1Char('\n')
                                       + tr("Lift angle set to: ") + QString::number(m * 180 / kPi, 'f', 1),
                               5000);
    }
    if (d >= m)
        d = m;
    showFieldText(m_angle, QString::number(d * 180 / kPi, 'f', 2));
    Q_EMIT m_engine->setMinUpRotSegAngle_SIG(kPi - d);
}
