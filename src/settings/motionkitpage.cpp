/*
 * Shows one motion kit's settings and sends the operator's edits to the device model. The
 * constructor builds the widgets, connects them, fills them from the model's getters and then
 * switches off what a connected device lacks. An edit is converted to the model's unit and emitted
 * as a request signal; the model's changed signals are what write the accepted value into the
 * field. Those signals carry the kit they concern, so handlers compare it with m_kit before
 * touching a field. The two set-all buttons send one number to the kits of the module after a
 * question.
 */
#include "settings/motionkitpage.h"
#include "settings/pagewidgets.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "engine/engine.h"
#include "machine/iofunction.h"
#include "settings/drivedynamics.h"
#include "settings/kitunits.h"
#include "settings/settingsnumber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

using pagewidgets::selectBlocked;

} // namespace

// Gives the question with its number filled in: 50 yields "Set enable delay = 50 for all motion
// kits?". The source text has to stay equal to the one in enableDelayBClicked_SLOT, or this no
// longer matches what the operator is asked.
QString MkConfWidget::enableDelayQuestion(int value)
{
    return tr("Set enable delay = %1 for all motion kits?").arg(value);
}

// The counterpart for the reset duration; its source text is tied in the same way to the one in
// resetDurationBClicked_SLOT.
QString MkConfWidget::resetDurationQuestion(int value)
{
    return tr("Set reset duration = %1 for all motion kits?").arg(value);
}

MkConfWidget::MkConfWidget(const MotionKitDescriptor &kit, QWidget *parent, Engine *engine)
    : EnableWhenEstopWidget(parent, engine), m_kit(kit)
{
    // The widgets must exist before connectAll, which binds them by pointer and looks one up by
    // object name.
    buildForm();
    connectAll();
    DeviceDelegat *d = device();
    // The combos are already connected to their requests at this point. Setting them with signals
    // blocked keeps the initial fill from going back to the device as if the operator had chosen
    // it.
    selectBlocked(m_direction, d->getMotionKitDirection(m_kit));
    selectBlocked(m_encDirection, d->getMotionKitEncoderDirection(m_kit));
    // Calling the change slots directly gives the first values the same conversion and format as
    // later notifications, and also sets the first colour of the two set-all buttons.
    motionKitSlaveCorrectionChanged_SLOT(m_kit, d->getMotionKitSlaveCorrection(m_kit));
    motionKitResetDurationChanged_SLOT(m_kit, d->getMotionKitResetDuration(m_kit));
    motionKitEnableDelayChanged_SLOT(m_kit, d->getMotionKitEnableDelay(m_kit));
    showFieldText(m_stepsBetween, QString::number(d->getMotionKitStepsBetweenIndexes(m_kit), 'f', 0));
    // The model holds this window as a fraction that is multiplied by 200 for display: 0.25 shows
    // as 50. The edit handler in connectAll divides by the same 200, so the two factors must
    // change together.
    showFieldText(m_forbidden, QString::number(d->getMotionKitHomeSurroundIndexForbiden(m_kit) * 200, 'f', 0));
    showFieldText(m_warning, QString::number(d->getMotionKitHomeSurroundIndexWarning(m_kit) * 200, 'f', 0));
    showFieldText(m_backlash, QString::number(d->getMotionKitBacklashAmount(m_kit), 'f', 4));
    selectBlocked(m_stepPolar, d->getMotionKitStepPolarNeg(m_kit) ? 1 : 0);

    const QList<SysModuleType> types = {SysModuleIP, SysModuleIO};
    // One shared descriptor of this kit serves as the owner for the seven signal editors; shared
    // ownership keeps it alive as long as a signal descriptor still refers to it.
    const auto owner = std::make_shared<const MotionKitDescriptor>(m_kit);
    // buildForm left the IO function in each editor's "ioFunction" property. An editor added there
    // without the property would read as function id 0 here.
    for (IOSignalCfgWidget *editor : findChildren<IOSignalCfgWidget *>()) {
        const IOFunctionId fn = IOFunctionId(editor->property("ioFunction").toInt());
        editor->setupWidget(d, IOSignalDescriptor(fn, 0, owner), true, &types);
    }
    // Comes after the fill, because gating overwrites the backlash and slave correction texts with
    // 0.0000. Without a connection the features are not consulted and the fields stay as built.
    if (d->isConnected())
        gateCapabilities();
    nativeUnitsChanged_SLOT(d->getNativeUnits());
}

DeviceDelegat *MkConfWidget::device() const
{
    return engine()->getDeviceDelegat();
}

// Creates the widgets and stores the pointers the other methods rely on, but reads no kit values.
// The object names are more than labels: connectAll finds the tuning button by its name.
void MkConfWidget::buildForm()
{
    setObjectName(QStringLiteral("MkConfWidget"));
    auto *outer = new QHBoxLayout(this);
    auto *setup = new QGroupBox(tr("MotionKit setup"), this);
    setup->setObjectName(QStringLiteral("horizontalGroupBox_2"));
    auto *form = new QFormLayout(setup);
    auto *tuning = new QPushButton(tr("Motor tuning"), setup);
    tuning->setObjectName(QStringLiteral("motortuningB"));
    form->addRow(tuning);
    m_pidConf = new QPushButton(tr("Manual PID configuration"), setup);
    m_pidConf->setObjectName(QStringLiteral("pidConfB"));
    connect(m_pidConf, &QPushButton::clicked, this, [this] {
        auto *window = new MKitPidConfigWindow();
        window->setupWidget(engine()->getDeviceDelegat(), m_kit);
        window->show();
    });
    form->addRow(m_pidConf);
    // Adds one row of label, edit, unit and optional button, and returns the edit with its unit
    // label. Slave correction and backlash keep both, since nativeUnitsChanged_SLOT rewrites their
    // unit; the other rows have a fixed unit and take just the edit.
    const auto field = [setup, form](const char *labelName, const QString &label, const char *editName,
                                     const char *unitName, const QString &unit, QPushButton *button = nullptr) {
        auto *l = new QLabel(label, setup);
        l->setObjectName(QLatin1String(labelName));
        auto *e = new QLineEdit(setup);
        e->setObjectName(QLatin1String(editName));
        auto *u = new QLabel(unit, setup);
        u->setObjectName(QLatin1String(unitName));
        auto *row = new QHBoxLayout;
        row->addWidget(e, 5);
        auto *rest = new QHBoxLayout;
        rest->addWidget(u);
        if (button)
            rest->addWidget(button);
        row->addLayout(rest, 5);
        form->addRow(l, row);
        return std::make_pair(e, u);
    };
    std::tie(m_slaveCorr, m_slaveUnits)
            = field("label_46", tr("Slave correction"), "slaveCorrLE", "lbSlaveCorrUnits", tr("mm"));
    std::tie(m_backlash, m_backlashUnits)
            = field("label_54", tr("Backlash compensation"), "edBacklash", "lbBacklashUnits", tr("mm"));
    m_enableDelayB = new QPushButton(tr("Set all MotionKits"), setup);
    m_enableDelayB->setObjectName(QStringLiteral("enableDelayB"));
    m_enableDelay
            = field("label_48", tr("Enable delay"), "enableDelayLE", "lbEnableDelayUnits", tr("ms"), m_enableDelayB)
                      .first;
    m_enableDelay->setMinimumWidth(40);
    m_resetDurationB = new QPushButton(tr("Set all MotionKits"), setup);
    m_resetDurationB->setObjectName(QStringLiteral("resetDurationB"));
    m_resetDuration = field("label_49", tr("Reset duration"), "resetDurationLE", "lbResetDurationUnits", tr("ms"),
                            m_resetDurationB)
                              .first;
    m_resetDuration->setMinimumWidth(40);
    m_stepsBetween
            = field("label_52", tr("Steps betw index"), "stepsBetwIndLE", "lbStepsBetwIdxUnits", tr("Steps")).first;
    m_forbidden = field("label_51", tr("Hm surr forbiden"), "hmSurrIndForbLE", "lbIndexAlarmAreaUnits", tr("%")).first;
    m_warning = field("label_53", tr("Hm sur warning"), "hmSurrIndWarnLE", "lbIndexWarningAreaUnits", tr("%")).first;
    const auto combo
            = [setup, form](const char *labelName, const QString &label, const char *name, const QStringList &items) {
                  auto *l = new QLabel(label, setup);
                  l->setObjectName(QLatin1String(labelName));
                  auto *c = new QComboBox(setup);
                  c->setObjectName(QLatin1String(name));
                  c->addItems(items);
                  form->addRow(l, c);
                  return c;
              };
    // The item order is the value: the index is sent to the device unchanged for both directions,
    // so Normal is 0 and Reversed is 1. Reordering the items would swap their meaning.
    m_direction = combo("label_47", tr("Direction"), "directionCB", {tr("Normal"), tr("Reversed")});
    m_encDirection = combo("label_50", tr("Encoder direction"), "encDirectionCB", {tr("Normal"), tr("Reversed")});
    // Here index 1 stands for the model's negative flag being true, and index 0 for false.
    m_stepPolar = combo("label", tr("Step polarization"), "stepPolarCB", {tr("Positive"), tr("Negative")});
    outer->addWidget(setup, 1);

    auto *right = new QVBoxLayout;
    right->addStretch();
    // Makes a titled box of signal editors. The editors are not bound to a signal yet; the
    // function id is parked in a property until the constructor sets them up with the kit as
    // owner.
    const auto group = [this, right](const char *name, const QString &title,
                                     const QList<std::pair<const char *, IOFunctionId>> &rows) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        auto *l = new QVBoxLayout(box);
        l->setSpacing(0);
        for (const auto &r : rows) {
            auto *editor = new IOSignalCfgWidget(box);
            editor->setObjectName(QLatin1String(r.first));
            editor->setProperty("ioFunction", int(r.second));
            l->addWidget(editor);
            // The index input is remembered because gateCapabilities has to disable it and reset
            // its signal.
            if (r.second == iofnIndex)
                m_index = editor;
        }
        right->addWidget(box);
    };
    group("gbInputSignals", tr("Input signals"),
          {{"iocfgLimitP", iofnLimitP},
           {"iocfgLimitN", iofnLimitN},
           {"iocfgHome", iofnHome},
           {"iocfgServoIndex", iofnIndex},
           {"iocfgServoAlarm", iofnDriveFault}});
    group("gbOutputSignals", tr("Output signals"),
          {{"iocfgEnable", iofnDriveEnable}, {"iocfgServoReset", iofnDriveReset}});
    right->addStretch();
    outer->addLayout(right, 1);
}

// Wires both directions: first the model's notifications to the fields, then the operator's edits
// to the model's request signals. Call it once per page, since a second call would double the
// connections and so the requests.
void MkConfWidget::connectAll()
{
    DeviceDelegat *d = device();
    const MotionKitDescriptor k = m_kit;
    // The kit is captured by value, so the test can be copied into each handler and does not
    // depend on this function's locals.
    const auto mine = [k](const MotionKitDescriptor &other) {
        return other == k;
    };
    connect(d, &DeviceDelegat::motionKitDirectionChanged_SIG, this, [this, mine](MotionKitDescriptor kit, int v) {
        if (mine(kit))
            selectBlocked(m_direction, v);
    });
    connect(d, &DeviceDelegat::motionKitEncoderDirectionChanged_SIG, this,
            [this, mine](MotionKitDescriptor kit, int v) {
                if (mine(kit))
                    selectBlocked(m_encDirection, v);
            });
    // These three slots are connected without the filter because they test the kit themselves. The
    // enable delay and reset duration slots also have work to do when another kit changes.
    connect(d, &DeviceDelegat::motionKitSlaveCorrectionChanged_SIG, this,
            &MkConfWidget::motionKitSlaveCorrectionChanged_SLOT);
    connect(d, &DeviceDelegat::motionKitResetDurationChanged_SIG, this,
            &MkConfWidget::motionKitResetDurationChanged_SLOT);
    connect(d, &DeviceDelegat::motionKitEnableDelayChanged_SIG, this, &MkConfWidget::motionKitEnableDelayChanged_SLOT);
    // Ties a field to a notification of type double. The scale turns the model's value into the
    // shown one: with 200 and no decimals, 0.125 is shown as 25. Passing this as context ends the
    // connection when the page is destroyed, so the captured edit pointer is not used afterwards.
    const auto follow = [this, mine](auto signal, QLineEdit *edit, double scale, int decimals) {
        connect(device(), signal, this, [mine, edit, scale, decimals](MotionKitDescriptor kit, double v) {
            if (mine(kit))
                showFieldText(edit, QString::number(v * scale, 'f', decimals));
        });
    };
    follow(&DeviceDelegat::motionKitStepsBetweenIndexesChanged_SIG, m_stepsBetween, 1, 0);
    follow(&DeviceDelegat::motionKitHomeSurroundIndexForbidenChanged_SIG, m_forbidden, 200, 0);
    follow(&DeviceDelegat::motionKitHomeSurroundIndexWarningChanged_SIG, m_warning, 200, 0);
    follow(&DeviceDelegat::motionKitBacklashAmountChanged_SIG, m_backlash, 1, 4);
    connect(d, &DeviceDelegat::motionKitStepPolarNegChanged_SIG, this, [this, mine](MotionKitDescriptor kit, bool neg) {
        if (mine(kit))
            selectBlocked(m_stepPolar, neg ? 1 : 0);
    });
    // Any axis's type change may turn the slave correction into degrees or back.
    connect(d, &DeviceDelegat::axisTypeChanged_SIG, this,
            [this] { motionKitSlaveCorrectionChanged_SLOT(m_kit, device()->getMotionKitSlaveCorrection(m_kit)); });
    connect(d, &DeviceDelegat::nativeUnitsChanged_SIG, this, &MkConfWidget::nativeUnitsChanged_SLOT);

    connect(findChild<QPushButton *>(QStringLiteral("motortuningB")), &QPushButton::clicked, this,
            &MkConfWidget::openMotorTuningDialog_SLOT);
    connect(m_direction, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { Q_EMIT device()->setMotionKitDirection_SIG(m_kit, i); });
    connect(m_encDirection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { Q_EMIT device()->setMotionKitEncoderDirection_SIG(m_kit, i); });
    connect(m_stepPolar, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { Q_EMIT device()->setMotionKitStepPolarNeg_SIG(m_kit, i == 1); });

    // Binds an edit to a request that takes a double. Text that does not parse sends nothing and
    // returns false; a parsed number goes through toDevice first, so the request carries the
    // model's unit. The reshow callback writes the model's current value back into the field.
    const auto sendDouble = [this](QLineEdit *edit, void (DeviceDelegat::*request)(MotionKitDescriptor, double),
                                   std::function<double(double)> toDevice, std::function<void()> reshow) {
        bindOperatorEdit(
                edit,
                [this, request, toDevice](const QString &t) {
                    const auto v = parseSettingsNumber(t);
                    if (v)
                        Q_EMIT(device()->*request)(m_kit, toDevice(*v));
                    return bool(v);
                },
                reshow);
    };
    // The integer variant has no conversion. The getter is passed along with the request so that
    // the field can be reshown from the same setting it edits; keep the two as a pair.
    const auto sendInt = [this](QLineEdit *edit, void (DeviceDelegat::*request)(MotionKitDescriptor, int),
                                int (DeviceDelegat::*read)(const MotionKitDescriptor &) const) {
        bindOperatorEdit(
                edit,
                [this, request](const QString &t) {
                    const auto v = parseSettingsInteger(t);
                    if (v)
                        Q_EMIT(device()->*request)(m_kit, *v);
                    return bool(v);
                },
                [this, edit, read] { showFieldText(edit, QString::number((device()->*read)(m_kit))); });
    };
    // Builds a reshow callback with six significant digits, where notifications use fixed
    // decimals. A stored window of 0.123 is therefore reshown as 24.6, while its notification
    // shows 25.
    const auto general6
            = [this](QLineEdit *edit, double (DeviceDelegat::*read)(const MotionKitDescriptor &) const, double scale) {
                  return [this, edit, read, scale] {
                      showFieldText(edit, QString::number((device()->*read)(m_kit)*scale, 'g', 6));
                  };
              };
    // An angular kit is typed in degrees and sent in radians: 180 goes out as about 3.1416. The
    // reshow uses the change slot, so the way back to degrees stays in one place.
    sendDouble(
            m_slaveCorr, &DeviceDelegat::setMotionKitSlaveCorrection_SIG,
            [this](double v) { return kitDegToRad(device(), m_kit, v); },
            [this] { motionKitSlaveCorrectionChanged_SLOT(m_kit, device()->getMotionKitSlaveCorrection(m_kit)); });
    sendDouble(
            m_backlash, &DeviceDelegat::setMotionKitBacklashAmount_SIG, [](double v) { return v; },
            general6(m_backlash, &DeviceDelegat::getMotionKitBacklashAmount, 1));
    sendDouble(
            m_stepsBetween, &DeviceDelegat::setMotionKitStepsBetweenIndexes_SIG, [](double v) { return v; },
            general6(m_stepsBetween, &DeviceDelegat::getMotionKitStepsBetweenIndexes, 1));
    // The inverse of the display factor: an entry of 50 is sent as 0.25.
    sendDouble(
            m_forbidden, &DeviceDelegat::setMotionKitHomeSurroundIndexForbiden_SIG, [](double v) { return v / 200; },
            general6(m_forbidden, &DeviceDelegat::getMotionKitHomeSurroundIndexForbiden, 200));
    sendDouble(
            m_warning, &DeviceDelegat::setMotionKitHomeSurroundIndexWarning_SIG, [](double v) { return v / 200; },
            general6(m_warning, &DeviceDelegat::getMotionKitHomeSurroundIndexWarning, 200));
    sendInt(m_enableDelay, &DeviceDelegat::setMotionKitEnableDelay_SIG, &DeviceDelegat::getMotionKitEnableDelay);
    sendInt(m_resetDuration, &DeviceDelegat::setMotionKitResetDuration_SIG, &DeviceDelegat::getMotionKitResetDuration);
    connect(m_enableDelayB, &QPushButton::clicked, this, &MkConfWidget::enableDelayBClicked_SLOT);
    connect(m_resetDurationB, &QPushButton::clicked, this, &MkConfWidget::resetDurationBClicked_SLOT);
}

// Switches off settings according to the device's feature flags and the kit's feedback type. In Qt
// a child disabled explicitly stays so when its parent is enabled again, so these fields do not
// come back with the page.
void MkConfWidget::gateCapabilities()
{
    DeviceDelegat *d = device();
    const ZerbinDescriptor desc = d->getDeviceDescriptor();
    if (!desc.features.pidTuning)
        m_pidConf->setEnabled(false);
    // The encoder direction can be chosen only for a kit whose feedback type is 1.
    if (d->getMotionKitFeedbackType(m_kit) != 1)
        m_encDirection->setEnabled(false);
    if (!desc.features.backlash) {
        // This changes just the text in the field; no request is sent, so the value in the model
        // is left as it is.
        showFieldText(m_backlash, QStringLiteral("0.0000"));
        m_backlash->setEnabled(false);
    }
    if (!desc.features.slaveCorrection) {
        m_slaveCorr->setEnabled(false);
        showFieldText(m_slaveCorr, QStringLiteral("0.0000"));
    }
    // The index input, both windows around it and the steps between indexes belong to the one
    // homing feature and are disabled together.
    if (!desc.features.homeToIndex) {
        m_index->setEnabled(false);
        m_forbidden->setEnabled(false);
        m_warning->setEnabled(false);
        m_stepsBetween->setEnabled(false);
        // Every editor and lamp bound to the kit's index input shows it unassigned.
        Q_EMIT d->ioSignalReset_SIG(m_index->signal());
    }
    // Unlike the lines above, this sets the state both ways: enabled for each model but one. The
    // model text is lowered first, so the constant it is compared with must be lower case.
    m_stepPolar->setEnabled(desc._details.modelText().toLower() != QLatin1String("zerbin/ip-r"));
}

void MkConfWidget::motionKitSlaveCorrectionChanged_SLOT(MotionKitDescriptor kit, double value)
{
    if (kit == m_kit)
        showFieldText(m_slaveCorr, QString::number(kitRadToDeg(device(), m_kit, value), 'f', 4));
}

// Compares the given value with what each kit of the module holds and stops at the first
// difference. With kits at 100, 100 and 150, a notification of 100 turns the button red at the
// third; once that kit also holds 100, it becomes black. A count of 0 leaves it black.
void MkConfWidget::colourSetAllButton(QPushButton *button, const MotionKitDescriptor &kit, int value,
                                      int (DeviceDelegat::*read)(const MotionKitDescriptor &) const)
{
    DeviceDelegat *d = device();
    const int count = d->getModuleMotionKitsNr(kit.module);
    bool same = true;
    for (int i = 0; i < count && same; ++i)
        same = (d->*read)(MotionKitDescriptor(kit.module, i)) == value;
    button->setStyleSheet(same ? QStringLiteral("QPushButton {color: black;}")
                               : QStringLiteral("QPushButton {color: red;}"));
}

// The field follows its own kit, but the button is recoloured on each notification: a change in a
// neighbouring kit can make the values differ, or agree again, while this page's number stays the
// same.
void MkConfWidget::motionKitEnableDelayChanged_SLOT(MotionKitDescriptor kit, int value)
{
    if (kit == m_kit)
        showFieldText(m_enableDelay, QString::number(value));
    colourSetAllButton(m_enableDelayB, kit, value, &DeviceDelegat::getMotionKitEnableDelay);
}

void MkConfWidget::motionKitResetDurationChanged_SLOT(MotionKitDescriptor kit, int value)
{
    if (kit == m_kit)
        showFieldText(m_resetDuration, QString::number(value));
    colourSetAllButton(m_resetDurationB, kit, value, &DeviceDelegat::getMotionKitResetDuration);
}

// Changes the two unit labels and leaves the numbers alone. Any unit other than UNITS_MM is
// labelled as inch.
void MkConfWidget::nativeUnitsChanged_SLOT(UnitType units)
{
    const QString text = units == UNITS_MM ? tr("mm") : tr("inch");
    m_slaveUnits->setText(text);
    m_backlashUnits->setText(text);
}

void MkConfWidget::openMotorTuningDialog_SLOT()
{
    auto *dialog = new MotorTuning(m_kit, this, engine());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

// Asks once, then sends the field's number to each kit of the module, this page's own included.
// Empty or unreadable text returns false before any question appears. The question must contain
// %1, which is replaced by the number here.
bool MkConfWidget::setAllKits(QLineEdit *field, const QString &title, const QString &question,
                              void (DeviceDelegat::*request)(MotionKitDescriptor, int))
{
    // The value the operator sees in the field, for every kit the module has.
    const std::optional<int> value = parseSettingsInteger(field->text());
    if (!value)
        return false;
    // The box lives on the stack and gets no parent: as a child of the page it would be deleted
    // along with it during exec(), although it was not created with new. Staying on top keeps the
    // parentless window visible.
    QMessageBox box(QMessageBox::Question, title, question.arg(*value), QMessageBox::Yes | QMessageBox::No, nullptr,
                    Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("setAllQuestion"));
    // No is the default, so pressing Enter by habit does not overwrite the other kits.
    box.setDefaultButton(QMessageBox::No);
    DeviceDelegat *d = device();
    const int count = d->getModuleMotionKitsNr(m_kit.module);
    // The question's event loop runs the window's other work: a disconnection there puts the
    // controller's pages back to their notice and deletes this page before the answer comes.
    const QPointer<MkConfWidget> self(this);
    // The pointer has to be tested before any member is used again, since this may have been
    // destroyed while exec() ran. The || makes a Yes count only if the page still exists.
    if (box.exec() != QMessageBox::Yes || !self)
        return false;
    // The question's event loop may have let the machine leave E-stop.
    if (!editgate::allows(this))
        return false;
    // A module with three kits gets three requests, for kits 0, 1 and 2. The fields are not
    // touched here; they follow when the model reports the change.
    for (int i = 0; i < count; ++i)
        Q_EMIT(d->*request)(MotionKitDescriptor(m_kit.module, i), *value);
    return true;
}

// Passes the question with %1 still open, since setAllKits reads the number itself. The result is
// not needed: the button's colour is left to the notifications.
void MkConfWidget::enableDelayBClicked_SLOT()
{
    setAllKits(m_enableDelay, tr("Enable delay"), tr("Set enable delay = %1 for all motion kits?"),
               &DeviceDelegat::setMotionKitEnableDelay_SIG);
}

void MkConfWidget::resetDurationBClicked_SLOT()
{
    // Black at once only when the kits were sent the value; an answer No changes no colour.
    if (setAllKits(m_resetDuration, tr("Reset duration"), tr("Set reset duration = %1 for all motion kits?"),
                   &DeviceDelegat::setMotionKitResetDuration_SIG))
        m_resetDurationB->setStyleSheet(QStringLiteral("QPushButton {color: black;}"));
}
