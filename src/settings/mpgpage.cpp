/*
 * Builds the handwheel settings form and links it both ways to the device facade. The constructor
 * creates the widgets. A later setupWidget call binds the signal editors, shows the current values
 * and makes the connections. An operator's edit is checked against the engine state and leaves as
 * a signal, while the shown enable flag and increments are refreshed from the facade's change
 * signals. One base increment feeds three fields, and one encoder input is copied to the encoder
 * signal of every axis.
 */
#include "settings/mpgpage.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/iofunction.h"
#include "settings/controllernotice.h"
#include "settings/pagewidgets.h"
#include "settings/settingslog.h"
#include "settings/settingsnumber.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

using pagewidgets::named;

namespace {

// Factors between the base increment and the three fields, in the order of m_inc. A field shows
// base times factor, and an edit is divided by the same factor.
constexpr int kMultipliers[3] = {1, 10, 100};
constexpr double kDefaultIncrement = 0.001;

// Gives all the selection signals one shared owner descriptor, made on the first call and kept
// until the program ends. setupWidget and the defaults must name the same owner, or the defaults
// would address other signals than the editors show.
const std::shared_ptr<const Descriptor> &mpgOwner()
{
    static const std::shared_ptr<const Descriptor> owner = std::make_shared<const MPGControllerDescriptor>();
    return owner;
}

// One selection input: its editor, its signal function and its pin in the default assignment.
// buildForm picks the table's entries by position, 0 to 5 for the axes and 6 to 8 for the
// increments, so reordering or inserting a row means changing those indexes too.
struct SelectEditor
{
    // The object name: buildForm gives it to the editor and setupWidget finds the editor by it,
    // using the result without a null check. Each entry therefore needs an editor built under
    // exactly this name.
    const char *name;
    IOFunctionId function;
    int defaultPin; // digital input of the handwheel module
};

// In the order the editors are bound and the defaults are sent.
const SelectEditor kSelectEditors[] = {
        {"MPGAxisXSelectIOSignalCfg", iofnMPGAxisXSelect, 3},   {"MPGAxisYSelectIOSignalCfg", iofnMPGAxisYSelect, 4},
        {"MPGAxisZSelectIOSignalCfg", iofnMPGAxisZSelect, 5},   {"MPGAxisASelectIOSignalCfg", iofnMPGAxisASelect, 6},
        {"MPGAxisBSelectIOSignalCfg", iofnMPGAxisBSelect, 7},   {"MPGAxisCSelectIOSignalCfg", iofnMPGAxisCSelect, 8},
        {"MPGx1IOSignalCfg", iofnMPGIncrementSelect_x1, 0},     {"MPGx10IOSignalCfg", iofnMPGIncrementSelect_x10, 1},
        {"MPGx100IOSignalCfg", iofnMPGIncrementSelect_x100, 2},
};

const ModuleDescriptor kMpgModule(SysModuleMPG, 0);

} // namespace

MPGConfigWidget::MPGConfigWidget(QWidget *parent, Engine *engine) : EngineStateSensibleWidget(parent, engine)
{
    setObjectName(QStringLiteral("MPGConfigWidget"));
    buildForm();
}

QString MPGConfigWidget::incrementText(double value)
{
    return QString::number(value, 'g', 6);
}

// Makes the encoder signal of one axis, with a new owner descriptor on each call. The encoder
// slots compare against a newly made signal, so the comparison has to go by content and not by the
// owner's address.
IOSignalDescriptor MPGConfigWidget::encoderSignal(int axis)
{
    return IOSignalDescriptor(iofnMPGEncPosition, 0, std::make_shared<const MPGMotionControllerDescriptor>(axis));
}

void MPGConfigWidget::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_enable = named(new QCheckBox(tr("Enable Hardware Zerbin-MPG support"), this), "cbZerbinMPGEnable");
    m_defaults = named(new QPushButton(tr("Set Defaults For Halvern MPG"), this), "btnMPGDefaults");
    top->addWidget(m_enable);
    top->addStretch(1);
    top->addWidget(m_defaults);
    layout->addLayout(top);

    auto *line = named(new QFrame(this), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_increments = named(new QGroupBox(tr("MPG Increments Configuration"), this), "gbMPGIncrements");
    auto *grid = new QGridLayout(m_increments);
    // The initial texts only fill the fields until setupWidget shows the increment the device
    // reports.
    const struct
    {
        const char *label, *edit, *units;
        QString text, initial;
    } rows[] = {
            {"lbMPGx1IncrementCfg", "edMPGIncrement_x1", "lbMPGInc1Units", tr("Increment x1"), QStringLiteral("0.001")},
            {"lbMPGx10IncrementCfg", "edMPGIncrement_x10", "lbMPGInc10Units", tr("Increment x10"),
             QStringLiteral("0.01")},
            {"lbMPGx100IncrementCfg", "edMPGIncrement_x100", "lbMPGInc100Units", tr("Increment x100"),
             QStringLiteral("0.1")},
    };
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(named(new QLabel(rows[i].text, m_increments), rows[i].label), i, 0);
        m_inc[i] = named(new QLineEdit(rows[i].initial, m_increments), rows[i].edit);
        grid->addWidget(m_inc[i], i, 1);
        m_units[i] = named(new QLabel(tr("Units"), m_increments), rows[i].units);
        grid->addWidget(m_units[i], i, 2);
    }
    layout->addWidget(m_increments);

    m_ioTabs = named(new QTabWidget(this), "tabWidgetMPGIOCfg");
    // Registers the tabs with the edit gate under the same two states that editsAllowed accepts.
    // The increment fields lie outside this guard, so incrementEdited checks the state itself.
    editgate::guard(m_ioTabs, engine(), editgate::estopOrIdle, tr("Device not in estop or idle state"));
    m_ioTabs->setTabPosition(QTabWidget::South);
    // Adds one tab holding a titled box of signal editors, with stretches above and below to keep
    // them vertically centred. The page starts without a parent, and addTab takes it into the tab
    // widget's tree.
    const auto tab = [this](const char *tabName, const QString &tabText, const char *boxName, const QString &title,
                            const QList<const char *> &editors) {
        auto *page = named(new QWidget, tabName);
        auto *pageLayout = new QVBoxLayout(page);
        auto *box = named(new QGroupBox(title, page), boxName);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addStretch(1);
        for (const char *name : editors)
            boxLayout->addWidget(named(new IOSignalCfgWidget(box), name));
        boxLayout->addStretch(1);
        pageLayout->addWidget(box);
        m_ioTabs->addTab(page, tabText);
    };
    tab("tabMPGAxisSelectIOCfg", tr("Axis Selection Inputs"), "gbMPGAxisSelectIOCfg", tr("Axis Selection Inputs"),
        {kSelectEditors[0].name, kSelectEditors[1].name, kSelectEditors[2].name, kSelectEditors[3].name,
         kSelectEditors[4].name, kSelectEditors[5].name});
    tab("tabMPGIncrementsIOCfg", tr("MPG Increment Selection Inputs"), "gbMPGIncrementsIOCfg",
        tr("Increment Selection Inputs"), {kSelectEditors[6].name, kSelectEditors[7].name, kSelectEditors[8].name});
    tab("tabMPGEncoder", tr("MPG encoder"), "gbMPGEncoderCfg", tr("MPG Encoder Configuration"), {"MPGEncoderInputCfg"});
    m_ioTabs->setCurrentIndex(0);
    // The search covers only descendants of this widget, so it has to follow the tab call that
    // adds the encoder page.
    m_encoder = findChild<IOSignalCfgWidget *>(QStringLiteral("MPGEncoderInputCfg"));
    // The inputs' pins come with a controller.
    layout->addWidget(m_ioTabs, 1);
    // The notice's place is taken from the tabs' index, so the tabs must already be in the layout.
    controllernotice::addPinsNotice(layout, layout->indexOf(m_ioTabs), engine()->getDeviceDelegat(), {m_ioTabs});
}

// Only a call with a device uses up the one binding: a null device returns before the flag is set,
// so a later call can still succeed. The flag stays set even if the device is destroyed
// afterwards.
void MPGConfigWidget::setupWidget(DeviceDelegat *device)
{
    if (m_initialised || !device)
        return;
    m_initialised = true;
    m_device = device;

    // Static, because the editors receive the addresses of these lists, which stay valid after
    // this call returns.
    static const QList<SysModuleType> selectTypes = {SysModuleMPG, SysModuleIO, SysModuleIP};
    static const QList<SysModuleType> encoderTypes = {SysModuleMPG};
    for (const SelectEditor &e : kSelectEditors) {
        findChild<IOSignalCfgWidget *>(QLatin1String(e.name))
                ->setupWidget(device, IOSignalDescriptor(e.function, 0, mpgOwner()), true, &selectTypes);
    }
    m_encoder->setupWidget(device, encoderSignal(0), false, &encoderTypes);

    showEnabled(device->isMPGEnabled());
    mpgIncrementValueChanged_SLOT(device->getMPGIncrementValue());
    createConnections();
    showUnits();
}

// Wires both directions. Must run once per page, which setupWidget's flag ensures, since a second
// run would double every connection and send each edit twice.
void MPGConfigWidget::createConnections()
{
    DeviceDelegat *d = m_device;
    connect(m_defaults, &QPushButton::clicked, this, &MPGConfigWidget::mpgDefaultsClicked_SLOT);
    // The clicked signal comes from the operator's click and not from setChecked, so showing a
    // reported state cannot send a request.
    connect(m_enable, &QCheckBox::clicked, this, &MPGConfigWidget::cbMPGEnableClicked_SLOT);
    // A field sends only text the operator changed: a shown value is never sent back.
    for (int i = 0; i < 3; ++i) {
        QLineEdit *edit = m_inc[i];
        const int m = kMultipliers[i];
        // The handler reports success even for a refused number and there is no revert function,
        // because incrementEdited restores the field itself.
        bindOperatorEdit(
                edit,
                [this, edit, m](const QString &) {
                    incrementEdited(edit, m);
                    return true;
                },
                nullptr);
    }
    connect(m_encoder, &IOSignalCfgWidget::setIOSignal_SIG, this, &MPGConfigWidget::mpgEncoderSignalSet_SLOT);
    connect(m_encoder, &IOSignalCfgWidget::resetIOSignal_SIG, this, &MPGConfigWidget::mpgEncoderSignalReset_SLOT);
    connect(d, &DeviceDelegat::mpgCtlEnableChanged_SIG, this, &MPGConfigWidget::mpgEnableChanged_SLOT);
    connect(d, &DeviceDelegat::mpgCtlIncrementValueChanged_SIG, this, &MPGConfigWidget::mpgIncrementValueChanged_SLOT);
    connect(this, &MPGConfigWidget::setMPGEnable_SIG, d, &DeviceDelegat::mpgCtlSetEnable_SIG);
    connect(this, &MPGConfigWidget::setMPGIncrementValue_SIG, d, &DeviceDelegat::mpgCtlSetIncrementValue_SIG);
    connect(d, &DeviceDelegat::nativeUnitsChanged_SIG, this, &MPGConfigWidget::nativeUnitsChanged_SLOT);
}

// Tells whether the engine state permits a change. With warn set, a refusal also emits the
// engine's warning; refreshes pass false so that a mere state change raises no message.
bool MPGConfigWidget::editsAllowed(bool warn)
{
    const EngineState state = engine()->getState();
    if (state == EStop || state == Idle)
        return true;
    if (warn)
        Q_EMIT engine()->warning_SIG(tr("Device not in estop or idle state"));
    return false;
}

// Applies the last reported enable flag again, because whether the IO tabs are open also depends
// on the engine state.
void MPGConfigWidget::engineStateChanged(EngineState)
{
    showEnabled(m_mpgEnabled);
}

// Stores the reported flag and sets the page to match. The stored flag is what engineStateChanged
// reapplies and what a refused click falls back to, so it must hold the device's state and not a
// request still under way.
void MPGConfigWidget::showEnabled(bool enable)
{
    m_mpgEnabled = enable;
    pagewidgets::setBlocked(m_enable, enable);
    // The IO editors send their choices themselves, so outside E-stop and Idle they are closed.
    m_ioTabs->setEnabled(enable && editsAllowed(false));
    m_defaults->setEnabled(enable);
    m_increments->setEnabled(enable);
}

void MPGConfigWidget::showUnits()
{
    if (!m_device)
        return;
    const QString text = m_device->getNativeUnitsText();
    for (QLabel *units : m_units)
        units->setText(text);
}

void MPGConfigWidget::cbMPGEnableClicked_SLOT(bool on)
{
    // The click has already flipped the box, so a refusal must put it back to the last reported
    // state.
    if (!editsAllowed()) {
        pagewidgets::setBlocked(m_enable, m_mpgEnabled);
        return;
    }
    Q_EMIT setMPGEnable_SIG(on);
}

// Turns a field's number into the base increment: 0.05 typed in the x10 field is sent as 0.05 / 10
// = 0.005, and once the device reports that, the fields show 0.005, 0.05 and 0.5. Zero, negative
// or unreadable input, or a forbidden engine state, sends nothing and shows the current value
// again.
void MPGConfigWidget::incrementEdited(QLineEdit *edit, int multiplier)
{
    const auto value = editsAllowed() ? parseSettingsNumber(edit->text()) : std::nullopt;
    if (value && *value > 0) {
        Q_EMIT setMPGIncrementValue_SIG(*value / multiplier);
        return;
    }
    const double current = m_device ? m_device->getMPGIncrementValue() : 0.0;
    showFieldText(edit, incrementText(current * multiplier));
}

// Takes the field's text as it stands, without the check for an operator's change that the bound
// handler makes first.
void MPGConfigWidget::mpgIncrementX1Edited_SLOT()
{
    incrementEdited(m_inc[0], 1);
}

void MPGConfigWidget::mpgIncrementX10Edited_SLOT()
{
    incrementEdited(m_inc[1], 10);
}

void MPGConfigWidget::mpgIncrementX100Edited_SLOT()
{
    incrementEdited(m_inc[2], 100);
}

// Refreshes all three fields from one base value: 0.001 gives 0.001, 0.01 and 0.1.
void MPGConfigWidget::mpgIncrementValueChanged_SLOT(double value)
{
    for (int i = 0; i < 3; ++i)
        showFieldText(m_inc[i], incrementText(value * kMultipliers[i]));
}

void MPGConfigWidget::mpgEnableChanged_SLOT(bool enable)
{
    showEnabled(enable);
}

void MPGConfigWidget::nativeUnitsChanged_SLOT(UnitType)
{
    showUnits();
}

// Spreads the encoder input chosen for axis 0 over all axes. Signals other than that of axis 0 are
// ignored. The module and pin number are kept, but the port is always set to the position input.
void MPGConfigWidget::mpgEncoderSignalSet_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)
{
    if (!m_device || signal != encoderSignal(0))
        return;
    qCDebug(lcSettings) << "Automatic setting rest of Axes MPGMotionControllers signals";
    // One encoder on the handwheel, one encoder signal per axis: every axis follows the input.
    const IOPinDescriptor position(IOPortDescriptor(pin.port.module, PositionPort, InputPort), pin.pinNr);
    for (int axis = 0; axis < kEncoderAxes; ++axis)
        Q_EMIT m_device->setIOSignal_SIG(encoderSignal(axis), position, inverted);
}

// Counterpart of the set slot: clearing the signal of axis 0 clears it for every axis, so none
// keeps following the old input.
void MPGConfigWidget::mpgEncoderSignalReset_SLOT(IOSignalDescriptor signal)
{
    if (!m_device || signal != encoderSignal(0))
        return;
    for (int axis = 0; axis < kEncoderAxes; ++axis)
        Q_EMIT m_device->resetIOSignal_SIG(encoderSignal(axis));
}

// Sends the whole default assignment after a confirmation: the selection inputs on digital pins 0
// to 8, the encoder on position input 0 for every axis, and a base increment of 0.001. The enable
// flag is left as it is.
void MPGConfigWidget::mpgDefaultsClicked_SLOT()
{
    if (!m_device || !editsAllowed())
        return;
    const auto answer
            = QMessageBox::question(this, tr("Confirm"), tr("Are you sure to overwrite existing MPG configuration?"),
                                    QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        qCWarning(lcSettings) << "MPG Defaults canceled by user.";
        return;
    }
    // The state may have changed while the question was open.
    if (!m_device || !editsAllowed())
        return;
    qCDebug(lcSettings) << "emitting setIOSignal_SIG (devDelegate)";
    const IOPortDescriptor digitalIn(kMpgModule, DigitalPort, InputPort);
    for (const SelectEditor &e : kSelectEditors) {
        Q_EMIT m_device->setIOSignal_SIG(IOSignalDescriptor(e.function, 0, mpgOwner()),
                                         IOPinDescriptor(digitalIn, e.defaultPin), false);
    }
    const IOPinDescriptor encoderPin(IOPortDescriptor(kMpgModule, PositionPort, InputPort), 0);
    Q_EMIT m_device->setIOSignal_SIG(encoderSignal(0), encoderPin, false);
    // Called directly, as the editor's own signal is not involved here, to give the remaining axes
    // the same encoder input.
    mpgEncoderSignalSet_SLOT(encoderSignal(0), encoderPin, false);
    Q_EMIT setMPGIncrementValue_SIG(kDefaultIncrement);
}
