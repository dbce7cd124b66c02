/*
 * Runs a dialog that tunes one motion kit's steps per unit, velocity, acceleration and jerk, and
 * plots the speed ramp these limits give. What the operator types is parsed, converted to the
 * device's units and emitted as a request on the DeviceDelegat; the device's change signals come
 * back through the change slots, which rewrite the fields, the channel frequency and the chart.
 * The device holds the values, in radians for an angular kit, while the dialog shows degrees, so
 * every path in or out converts. The form must exist before the chart, and both before the texts
 * are set and the values shown. Editing is enabled only while the engine is in EStop.
 */
#include "settings/drivedynamics.h"
#include "settings/settingslog.h"

#include "base/mathconstants.h"
#include "base/ui/languagechange.h"
#include "device/devicedelegat.h"
#include "diagnostics/ui/chartview.h"
#include "engine/engine.h"
#include "settings/enginestatewidgets.h"
#include "settings/kitunits.h"
#include "settings/settingsnumber.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

using namespace QtCharts;

namespace {

// Rounding affects only the shown text: 16.6667 with two decimals reads 16.67, while figures
// derived from the value still use the full number.
void showText(QLineEdit *edit, double value, int decimals)
{
    showFieldText(edit, QString::number(value, 'f', decimals));
}

// Builds rich text for a QLabel, so "mm/s" with power 2 reads as mm/s².
QString superscript(const QString &unit, int power)
{
    return QStringLiteral("<p>%1<span style=\"vertical-align:super;\">%2</span></p>").arg(unit).arg(power);
}

QString titleKindName(SysModuleType type)
{
    // The window title names the controller's own board with a slash and an unknown kind in full.
    if (type == SysModuleIP)
        return QStringLiteral("Zerbin/IP");
    const QString name = moduleKindName(type);
    return name == QLatin1String("?") ? QStringLiteral("unknown?") : name;
}

} // namespace

// Builds a jerk-limited move from rest to V and back as seven phases: jerk up, constant
// acceleration, jerk down, cruise, then the mirror image. Limits of 100, 500 and 5000 give jerk
// phases of 0.1 s, 0.1 s of constant acceleration, a 0.3 s ramp and 0.9 s in total. A limit that
// is zero, negative or not finite returns a default profile without points, which callers must
// check for.
MotionProfile computeMotionProfile(double V, double A, double J)
{
    MotionProfile p;
    const auto usable = [](double x) {
        return std::isfinite(x) && x > 0;
    };
    if (!usable(V) || !usable(A) || !usable(J))
        return p;
    // Time for the acceleration to climb from 0 to A at jerk J.
    double tj = A / J;
    // One jerk phase gains J·tj²/2 of speed, and a ramp has two of them. If one alone gains more
    // than V/2, A is never reached and the phase is shortened to sqrt(V/J). With V 18, A 500 and J
    // 5000 the gain would be 25 against 9, so tj becomes 0.06 s and the acceleration peaks at 300.
    if ((A / J) * (A / J) * J / 2 > V / 2)
        tj = std::sqrt(J * V) / J;
    const double vj = J * tj * tj / 2;
    const double ap = J * tj;
    // In the shortened case V - 2·vj is zero up to rounding, and the max keeps a tiny negative
    // remainder from becoming a negative phase length.
    const double tc = std::max(0.0, (V - 2 * vj) / A);
    const double vc = ap * tc + vj;
    // Phase ends in order. t3 is twice t2, so the cruise lasts exactly as long as the ramp and the
    // whole move takes three ramp times, whatever the limits.
    const double t1 = tj + tc, t2 = t1 + tj, t3 = 2 * t2, t4 = t3 + tj, t5 = t4 + tc, T = t5 + tj;
    p.velocity.reserve(1001);
    p.acceleration.reserve(1001);
    // 1000 equal steps need 1001 points, so that both the start and the end of the move are
    // included.
    for (int i = 0; i <= 1000; ++i) {
        const double t = i * T / 1000;
        double v, a;
        // The phases are tested from the last to the first, so each branch needs only its lower
        // bound. This first one also catches a final sample that rounding puts just past T.
        // Without constant acceleration t1 equals tj and t5 equals t4, and those branches are
        // simply never entered.
        if (t > T) {
            v = 0;
            a = 0;
        } else if (t > t5) {
            const double d = t - t5;
            // Starts at vj and reaches zero after tj, because ap·tj is exactly twice vj.
            v = vj - ap * d + J * d * d / 2;
            a = -ap + J * d;
        } else if (t > t4) {
            const double d = t - t4;
            v = vc - ap * d;
            a = -ap;
        } else if (t > t3) {
            const double d = t - t3;
            v = V - J * d * d / 2;
            a = -J * d;
        } else if (t > t2) {
            v = V;
            a = 0;
        } else if (t > t1) {
            const double d = t - t1;
            v = vc + ap * d - J * d * d / 2;
            a = ap - J * d;
        } else if (t > tj) {
            const double d = t - tj;
            v = vj + ap * d;
            a = ap;
        } else {
            v = J * t * t / 2;
            a = J * t;
        }
        p.velocity.append(QPointF(t, v));
        p.acceleration.append(QPointF(t, a));
    }
    p.duration = T;
    return p;
}

// The comparisons are strict, so 1000 still reads "1000.0 Hz" while 1500 reads "1.500 kHz". The
// number and the unit are returned apart because they go into separate labels.
QPair<QString, QString> MotorTuning::frequencyText(double f)
{
    if (f > 1000000)
        return {QString::number(f / 1000000, 'f', 3), QStringLiteral("MHz")};
    if (f > 1000)
        return {QString::number(f / 1000, 'f', 3), QStringLiteral("kHz")};
    return {QString::number(f, 'f', 1), QStringLiteral("Hz")};
}

MotorTuning::MotorTuning(const MotionKitDescriptor &kit, QWidget *parent, Engine *engine)
    : QDialog(parent), m_kit(kit), m_engine(engine ? engine : Engine::getInstance())
{
    // The dialog deletes itself when closed, so it must be created with new and no pointer to it
    // may be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();

    DeviceDelegat *d = device();
    // The unit has to be settled before retranslate runs, which builds label texts from m_unit and
    // m_degrees.
    m_degrees = angular();
    const bool mm = d->getNativeUnits() == UNITS_MM;
    m_unit = m_degrees ? QStringLiteral("deg") : mm ? QStringLiteral("mm") : QStringLiteral("inch");
    findChild<QLabel *>(QStringLiteral("lbVelocityUnits"))->setText(m_unit + QStringLiteral("/s"));
    findChild<QLabel *>(QStringLiteral("lbAccelerationUnits"))->setText(superscript(m_unit + QStringLiteral("/s"), 2));
    findChild<QLabel *>(QStringLiteral("lbJerkUnits"))->setText(superscript(m_unit + QStringLiteral("/s"), 3));

    connect(findChild<QPushButton *>(QStringLiteral("applyB")), &QPushButton::clicked, this,
            &MotorTuning::applyClicked_SLOT);
    connect(d, &DeviceDelegat::motionKitVelocityLimitChanged_SIG, this, &MotorTuning::motionKitMaxVelocityChanged_SLOT);
    connect(d, &DeviceDelegat::motionKitAccelLimitChanged_SIG, this,
            &MotorTuning::motionKitMaxAccelerationChanged_SLOT);
    connect(d, &DeviceDelegat::motionKitJerkLimitChanged_SIG, this, &MotorTuning::motionKitMaxJerkChanged_SLOT);
    connect(d, &DeviceDelegat::motionKitStepsPerUnitChanged_SIG, this, &MotorTuning::motionKitStepsPerUnitChanged_SLOT);
    connect(d, &DeviceDelegat::axisTypeChanged_SIG, this, &MotorTuning::axisTypeChanged_SLOT);
    const double toRad = kPi / 180;
    // For each field the first callback sends the typed value and returns false if it is not a
    // number; the second shows the device's current value through the same slot that handles the
    // device's change signal.
    bindOperatorEdit(
            m_scale,
            [this](const QString &) {
                // Steps per unit has the unit in the denominator, so its factor is the inverse of
                // the other fields': 100 steps/deg becomes about 5729.58 steps/rad.
                return sendScaled(m_scale, &DeviceDelegat::setMotionKitStepsPerUnit_SIG, 180 / kPi);
            },
            [this] { motionKitStepsPerUnitChanged_SLOT(m_kit, device()->getMotionKitStepsPerUnit(m_kit)); });
    bindOperatorEdit(
            m_velocity, [this](const QString &t) { return sendVelocity(t); },
            [this] { motionKitMaxVelocityChanged_SLOT(m_kit, device()->getMotionKitVelocityLimit(m_kit)); });
    bindOperatorEdit(
            m_acceleration,
            [this, toRad](const QString &) {
                return sendScaled(m_acceleration, &DeviceDelegat::setMotionKitAccelLimit_SIG, toRad);
            },
            [this] { motionKitMaxAccelerationChanged_SLOT(m_kit, device()->getMotionKitAccelLimit(m_kit)); });
    bindOperatorEdit(
            m_jerk,
            [this, toRad](const QString &) {
                return sendScaled(m_jerk, &DeviceDelegat::setMotionKitJerkLimit_SIG, toRad);
            },
            [this] { motionKitMaxJerkChanged_SLOT(m_kit, device()->getMotionKitJerkLimit(m_kit)); });
    connect(m_engine, &Engine::stateChanged_SIG, this, &MotorTuning::engineStateChanged);
    createProfileChart();
    retranslate();
    // In place: the fields keep what the operator typed and has not sent yet.
    languagechange::follow(this, [this] { retranslate(); });
    // Fills the fields from the device first, since fitEditWidths measures the texts they hold.
    reshowAll();
    fitEditWidths();
    // The signal reports later changes only, so the state at opening is applied here.
    engineStateChanged(m_engine->getState());
}

MotorTuning::~MotorTuning()
{
    qCDebug(lcSettings) << "destroying MotorTuning...";
}

DeviceDelegat *MotorTuning::device() const
{
    return m_engine->getDeviceDelegat();
}

// Asked again at each conversion instead of being cached, so the values follow the axis type the
// device has at that moment.
bool MotorTuning::angular() const
{
    return isAngularKit(device(), m_kit);
}

// Creates the widgets mostly without text, which retranslate fills in. The object names matter:
// the constructor, retranslate and engineStateChanged find widgets by them and use the result
// unchecked, so a name changed here must be changed there too.
void MotorTuning::buildForm()
{
    resize(678, 474);
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    m_content = new QWidget(this);
    auto *middle = new QHBoxLayout(m_content);
    middle->setObjectName(QStringLiteral("loutMiddleContent"));
    middle->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);

    auto *frame = new QFrame(m_content);
    frame->setObjectName(QStringLiteral("frame"));
    auto *params = new QVBoxLayout(frame);
    params->setObjectName(QStringLiteral("loutConfigParams"));
    auto *dynamics = new QGroupBox(frame);
    dynamics->setObjectName(QStringLiteral("gbDynamics"));
    auto *form = new QFormLayout(dynamics);
    form->setContentsMargins(12, 12, 12, 12);
    form->setLabelAlignment(Qt::AlignCenter);
    // Adds one line of label, edit and unit and returns the edit; the two labels are reached later
    // by name.
    const auto row = [dynamics, form](const char *label, const char *edit, const char *unit) {
        auto *l = new QLabel(dynamics);
        l->setObjectName(QLatin1String(label));
        auto *e = new QLineEdit(dynamics);
        e->setObjectName(QLatin1String(edit));
        e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        e->setMaxLength(16);
        auto *u = new QLabel(dynamics);
        u->setObjectName(QLatin1String(unit));
        auto *line = new QHBoxLayout;
        line->addWidget(e, 3);
        line->addWidget(u, 2);
        form->addRow(l, line);
        return e;
    };
    m_scale = row("lbScale", "edScale", "lbScaleUnits");
    m_velocity = row("lbVelocity", "edVelocity", "lbVelocityUnits");
    m_acceleration = row("lbAcceleration", "edAcceleration", "lbAccelerationUnits");
    m_jerk = row("lbJerk", "edJerk", "lbJerkUnits");
    params->addWidget(dynamics, 2);

    auto *info = new QGroupBox(frame);
    info->setObjectName(QStringLiteral("gbInfo"));
    auto *infoForm = new QFormLayout(info);
    infoForm->setObjectName(QStringLiteral("formLayout_2"));
    const auto small = [info](const char *name, const QString &text) {
        auto *l = new QLabel(text, info);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setPointSize(10);
        l->setFont(f);
        return l;
    };
    m_velPerMin = small("lbVelUnitsPerMin", QStringLiteral("-"));
    auto *r1 = new QHBoxLayout;
    r1->addWidget(m_velPerMin, 3);
    r1->addWidget(small("lbUnitsPerMinUnits", QString()), 2);
    infoForm->addRow(small("lbDescVelUnitsPerMin", QString()), r1);
    m_freq = small("lbChFreq", QStringLiteral("-"));
    m_freqUnits = small("lbUnitsChFreq", QStringLiteral("Hz"));
    auto *r2 = new QHBoxLayout;
    r2->addWidget(m_freq, 3);
    r2->addWidget(m_freqUnits, 2);
    infoForm->addRow(small("lbDescChannelFreq", QString()), r2);
    params->addWidget(info, 1);
    middle->addWidget(frame);

    // The button row is a child of the dialog, not of m_content, so disabling the content does not
    // reach it.
    auto *buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("frBottomButtons"));
    auto *bl = new QHBoxLayout(buttons);
    bl->setObjectName(QStringLiteral("loutButtons"));
    auto *ok = new QPushButton(buttons);
    ok->setObjectName(QStringLiteral("applyB"));
    // Inside a dialog a push button is auto-default, and Enter in a field would press it and close
    // the window. Turning that off lets Enter finish just the one field.
    ok->setAutoDefault(false);
    bl->addStretch();
    bl->addWidget(ok);
    bl->addStretch();
    outer->addWidget(buttons);
}

// Sets up two series on a shared time axis, velocity scaled on the left and acceleration on the
// right, because their magnitudes differ. Ranges and points come later from updateProfileChart.
void MotorTuning::createProfileChart()
{
    m_velSeries = new QLineSeries;
    m_accSeries = new QLineSeries;
    m_chart = new QChart;
    m_chart->legend()->hide();
    // The chart takes ownership of the series and, further down, of the axes. A series can be
    // attached to an axis only once both belong to the chart.
    m_chart->addSeries(m_velSeries);
    m_chart->addSeries(m_accSeries);
    m_chart->setAnimationOptions(QChart::SeriesAnimations);
    m_chart->setAnimationDuration(200);
    m_chart->setAnimationEasingCurve(QEasingCurve::InOutSine);
    // Applying a theme overwrites the look of series already added, so the pens are adjusted after
    // this line.
    m_chart->setTheme(QChart::ChartThemeQt);
    m_chart->setDropShadowEnabled(true);
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    QFont labels = font();
    labels.setPointSize(8);
    const QPen grid(QColor(220, 220, 220));
    const auto axis = [&](const char *format) {
        auto *a = new QValueAxis;
        a->setLabelsFont(labels);
        a->setTickCount(10);
        a->setLabelFormat(QLatin1String(format));
        return a;
    };
    m_timeAxis = axis("%.4f");
    m_timeAxis->setGridLinePen(grid);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_velSeries->attachAxis(m_timeAxis);
    m_accSeries->attachAxis(m_timeAxis);
    m_velAxis = axis("%i");
    m_velAxis->setGridLinePen(grid);
    m_chart->addAxis(m_velAxis, Qt::AlignLeft);
    m_velSeries->attachAxis(m_velAxis);
    // Starting from the series' own pen keeps the theme's colour and changes only the width.
    QPen vp = m_velSeries->pen();
    vp.setWidth(2);
    m_velSeries->setPen(vp);
    m_accAxis = axis("%i");
    m_accAxis->setGridLineVisible(true);
    m_accAxis->setGridLineColor(QColor(245, 245, 245));
    m_chart->addAxis(m_accAxis, Qt::AlignRight);
    m_accSeries->attachAxis(m_accAxis);
    QPen ap = m_accSeries->pen();
    ap.setWidth(1);
    m_accSeries->setPen(ap);
    m_accSeries->setOpacity(0.55);
    // The operator zooms into the profile with a dragged rectangle or + and -, pans with the
    // arrow keys and gets the whole profile back with a double click.
    m_view = new ChartView(m_chart, m_content);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_view->setStyleSheet(QStringLiteral("padding: 0px;"));
    // The cast relies on buildForm having given m_content a QHBoxLayout.
    auto *middle = static_cast<QHBoxLayout *>(m_content->layout());
    middle->insertWidget(0, m_view, 2);
    // Inserting the view at index 0 moved the parameter frame to index 1; chart and frame now
    // share the width two to one.
    middle->setStretch(1, 1);
}

// Sets all texts that depend on the language, at construction and again on a language change. It
// needs the form, the chart and its axes, and m_unit to exist already.
void MotorTuning::retranslate()
{
    setWindowTitle(tr("MotionKit ") + QString::number(m_kit.mkNr) + tr(" of module: ")
                   + titleKindName(m_kit.module.moduleType));
    const auto label = [this](const char *name, const QString &text) {
        findChild<QLabel *>(QLatin1String(name))->setText(text);
    };
    findChild<QGroupBox *>(QStringLiteral("gbDynamics"))->setTitle(tr("Dynamics Configuration"));
    label("lbScale", tr("steps per unit"));
    label("lbVelocity", tr("velocity"));
    label("lbAcceleration", tr("acceleration"));
    label("lbJerk", tr("jerk"));
    label("lbScaleUnits", tr("Steps/") + m_unit);
    m_velocity->setToolTip(tr(
            "<p>You can type value in units per minute by adding 'm' at the end.</p><p><b>example: </b>type "
            "<i>1000m</i><span style=\"font-family:'Helvetica';\"> ⏎</span></p><p><span "
            "style=\"font-family:'Helvetica';\">Value will be automatically recalculated to 16.7 units/s.</span></p>"));
    findChild<QGroupBox *>(QStringLiteral("gbInfo"))->setTitle(tr("Helper Information"));
    // An angular kit's velocity per minute keeps the general words; a linear one's names its unit.
    label("lbUnitsPerMinUnits", m_degrees ? tr("units/min") : m_unit + QStringLiteral("/min"));
    label("lbDescVelUnitsPerMin", tr("velocity in units/min"));
    label("lbDescChannelFreq", tr("channel freq"));
    findChild<QPushButton *>(QStringLiteral("applyB"))->setText(tr("Ok"));
    m_chart->setTitle(tr("MKit velocity & acceleration profile"));
    m_timeAxis->setTitleText(tr("Time[s]"));
    m_velAxis->setTitleText(tr("velocity"));
    m_accAxis->setTitleText(tr("acceleration"));
    // The notice above is the look; each edit is checked against the engine's state when it comes
    // (a second guard of a part replaces its warning).
    for (QWidget *part : {m_content, findChild<QWidget *>(QStringLiteral("applyB"))})
        editgate::guard(part, m_engine, editgate::estopOnly, tr("Device is not in estop state."));
}

// Gives all four edits the same minimum width, a tenth more than the widest current text: 60
// pixels become 66.
void MotorTuning::fitEditWidths()
{
    int widest = 0;
    for (QLineEdit *e : {m_scale, m_velocity, m_acceleration, m_jerk})
        widest = std::max(widest, QFontMetrics(e->font()).horizontalAdvance(e->text()));
    for (QLineEdit *e : {m_scale, m_velocity, m_acceleration, m_jerk})
        e->setMinimumWidth(int(widest * 1.1));
}

// Calls the change slots directly with the dialog's own kit, so a full refresh and a device
// notification share the same conversion and rounding.
void MotorTuning::reshowAll()
{
    DeviceDelegat *d = device();
    motionKitStepsPerUnitChanged_SLOT(m_kit, d->getMotionKitStepsPerUnit(m_kit));
    motionKitMaxVelocityChanged_SLOT(m_kit, d->getMotionKitVelocityLimit(m_kit));
    motionKitMaxAccelerationChanged_SLOT(m_kit, d->getMotionKitAccelLimit(m_kit));
    motionKitMaxJerkChanged_SLOT(m_kit, d->getMotionKitJerkLimit(m_kit));
}

void MotorTuning::axisTypeChanged_SLOT()
{
    reshowAll();
}

void MotorTuning::engineStateChanged(EngineState state)
{
    // Drive settings change only on a stopped machine.
    m_content->setEnabled(state == EStop);
    findChild<QPushButton *>(QStringLiteral("applyB"))->setEnabled(state == EStop);
}

// Emits the given request signal with the field's number and returns true once it is emitted,
// which does not mean the device took it. The factor applies to angular kits only: 90 deg/s² goes
// out as about 1.5708 rad/s², while 90 mm/s² goes out unchanged. Text that is not a number emits
// nothing.
bool MotorTuning::sendScaled(QLineEdit *edit, void (DeviceDelegat::*request)(MotionKitDescriptor, double),
                             double toDevice)
{
    const std::optional<double> v = parseSettingsNumber(edit->text());
    if (!v)
        return false;
    Q_EMIT(device()->*request)(m_kit, angular() ? *v * toDevice : *v);
    return true;
}

// Accepts a trailing "m" for units per minute. On an angular kit "1000m" becomes 16.667 deg/s and
// is sent as about 0.2909 rad/s.
bool MotorTuning::sendVelocity(const QString &text)
{
    QString t = text.trimmed();
    const bool perMinute = t.endsWith(QLatin1Char('m'));
    if (perMinute)
        t.remove(QLatin1Char('m'));
    std::optional<double> v = parseSettingsNumber(t);
    if (!v)
        return false;
    // Zero and negative entries are raised to 0.02, so no request asks for a kit that cannot move.
    double value = std::max(*v, 0.02);
    if (perMinute)
        value /= 60;
    if (angular())
        value *= kPi / 180;
    Q_EMIT device()->setMotionKitVelocityLimit_SIG(m_kit, value);
    return true;
}

// Makes each pending field send itself through the handler bound to its editingFinished signal, so
// the button and Enter share one path.
void MotorTuning::applyClicked_SLOT()
{
    // Only the fields the operator changed and did not send yet.
    for (QLineEdit *e : {m_velocity, m_acceleration, m_jerk, m_scale}) {
        if (e->isModified())
            Q_EMIT e->editingFinished();
    }
    close();
}

void MotorTuning::motionKitStepsPerUnitChanged_SLOT(MotionKitDescriptor kit, double value)
{
    // The device's signals carry the kit they concern, so those for other kits are dropped here
    // and in the other change slots.
    if (kit != m_kit)
        return;
    // The reverse of the factor used when sending: 5729.57795 steps/rad shows as 100.00000
    // steps/deg.
    showText(m_scale, angular() ? value * kPi / 180 : value, 5);
    updateChannelFrequency();
}

void MotorTuning::motionKitMaxVelocityChanged_SLOT(MotionKitDescriptor kit, double value)
{
    if (kit != m_kit)
        return;
    const double shown = angular() ? value * 180 / kPi : value;
    showText(m_velocity, shown, 2);
    // Computed from the unrounded value: 16.6667 units/s gives 1000.0 here, where the rounded
    // 16.67 would give 1000.2.
    m_velPerMin->setText(QString::number(shown * 60, 'f', 1));
    updateChannelFrequency();
    updateProfileChart();
}

void MotorTuning::motionKitMaxAccelerationChanged_SLOT(MotionKitDescriptor kit, double value)
{
    if (kit != m_kit)
        return;
    showText(m_acceleration, angular() ? value * 180 / kPi : value, 1);
    updateProfileChart();
}

void MotorTuning::motionKitMaxJerkChanged_SLOT(MotionKitDescriptor kit, double value)
{
    if (kit != m_kit)
        return;
    showText(m_jerk, angular() ? value * 180 / kPi : value, 1);
    updateProfileChart();
}

void MotorTuning::updateChannelFrequency()
{
    DeviceDelegat *d = device();
    // Steps per unit times units per second is steps per second. Radians cancel out, so no angular
    // conversion is needed: 100 steps/mm at 20 mm/s reads "2.000 kHz".
    const auto text = frequencyText(d->getMotionKitStepsPerUnit(m_kit) * d->getMotionKitVelocityLimit(m_kit));
    m_freq->setText(text.first);
    m_freqUnits->setText(text.second);
}

// Reads all three limits from the device rather than from the slot's argument, since each of them
// shapes the whole curve and a change to one must be drawn with the current other two.
void MotorTuning::updateProfileChart()
{
    // The change slots are connected before the chart is created, so an early call has nothing to
    // draw on.
    if (!m_chart)
        return;
    DeviceDelegat *d = device();
    const double k = angular() ? 180 / kPi : 1;
    const double V = d->getMotionKitVelocityLimit(m_kit) * k;
    const double A = d->getMotionKitAccelLimit(m_kit) * k;
    const double J = d->getMotionKitJerkLimit(m_kit) * k;
    m_profile = computeMotionProfile(V, A, J);
    m_velSeries->replace(m_profile.velocity);
    m_accSeries->replace(m_profile.acceleration);
    // Unusable limits leave both curves empty, and the axes keep their previous ranges.
    if (m_profile.velocity.isEmpty())
        return;
    // Scales a tenth above the limits, so a slow kit's profile fills its chart as a fast one's
    // does (a fixed 500 above the velocity limit left a 20 mm/s profile along the floor of a
    // 0..600 scale).
    m_timeAxis->setRange(0, m_profile.duration);
    m_velAxis->setRange(0, V * kScaleHeadroom);
    // Symmetric about zero, because braking mirrors the acceleration with the opposite sign.
    m_accAxis->setRange(-A * kScaleHeadroom, A * kScaleHeadroom);
    for (QValueAxis *a : {m_timeAxis, m_velAxis, m_accAxis}) {
        // applyNiceNumbers may change both the range and the tick count. The count is therefore
        // reset to 10 before each call, and the label format is chosen afterwards from the values
        // that result.
        a->setTickCount(10);
        a->applyNiceNumbers();
        a->setLabelFormat(axisLabelFormat(a->min(), a->max(), a->tickCount()));
    }
}

QString axisLabelFormat(double min, double max, int tickCount)
{
    // With fewer than two ticks there is no interval to divide by, so the whole range counts as
    // the step.
    const double step = tickCount > 1 ? (max - min) / (tickCount - 1) : max - min;
    if (!std::isfinite(step) || step <= 0)
        return QStringLiteral("%.2f");
    // As many decimals as tell one tick from the next, and no more.
    const int decimals = std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
    return QStringLiteral("%.%1f").arg(decimals);
}
