#include "settings/generalpage.h"
#include "settings/pagewidgets.h"

#include "config/ui/changepassworddialog.h"
#include "device/devicedelegat.h"
#include "diagnostics/objectsdebugger.h"
#include "engine/engine.h"
#include "params/params.h"
#include "settings/settingsnumber.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using pagewidgets::named;
using pagewidgets::selectBlocked;
using pagewidgets::setBlocked;

const char kMacMask[] = ">HH:HH:HH:HH:HH:HH;_";
const char kEmptyMac[] = ":::::";

QString general6(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

GeneralConfigWidget::GeneralConfigWidget(QWidget *parent, Engine *engine) : EnableWhenEstopWidget(parent, engine)
{
    buildForm();
    connectControls();
    fillControls();
}

bool GeneralConfigWidget::isValidMacText(const QString &text)
{
    return text == QLatin1String(kEmptyMac) || text.size() == 17;
}

void GeneralConfigWidget::buildForm()
{
    setObjectName(QStringLiteral("GeneralConfigWidget"));
    resize(633, 617);
    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    outer->addStretch(1);
    outer->addLayout(column, 5);
    outer->addStretch(1);
    auto *form = new QFormLayout;
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addLayout(form);

    auto label = [this](const char *name, const QString &text) {
        return named(new QLabel(text, this), name);
    };
    auto withUnit = [](QWidget *field, QLabel *unit) {
        auto *row = new QHBoxLayout;
        row->addWidget(field);
        row->addWidget(unit);
        return row;
    };

    form->addRow(label("lConfPassword", tr("Configuration password")),
                 named(new QPushButton(tr("Set configuration password"), this), "bConfPassword"));

    m_mac = named(new QLineEdit(this), "edDefaultMac");
    m_mac->setInputMask(QLatin1String(kMacMask));
    // Never narrower than a whole address: the page's column is shared out by stretch, and with
    // the longer German captions and the narrower window before a connection the field was left
    // with two of its digits.
    const QFontMetrics metrics = m_mac->fontMetrics();
    int digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    const int address = 12 * digit + 5 * metrics.horizontalAdvance(QLatin1Char(':'));
    // The field's own size is that of 17 "x"; the address needs its difference beside it.
    m_mac->setMinimumWidth(m_mac->sizeHint().width()
                           + std::max(0, address - 17 * metrics.horizontalAdvance(QLatin1Char('x'))));
    auto *macRow = new QHBoxLayout;
    macRow->addWidget(m_mac, 3);
    macRow->addWidget(named(new QPushButton(tr("Current"), this), "currMac"), 1);
    macRow->addWidget(named(new QPushButton(tr("Clear"), this), "clearMac"), 1);
    form->addRow(label("label_7", tr("Default device MAC address")), macRow);

    m_fro = named(new QLineEdit(this), "edDefaultFRO");
    form->addRow(label("lbDefaultFRO", tr("Default FRO")), withUnit(m_fro, label("lbDefaultFROUnit", tr("%"))));
    form->addRow(named(new QCheckBox(tr("FRO affects G0"), this), "cbFROForG0"));
    m_sro = named(new QLineEdit(this), "edDefaultSRO");
    form->addRow(label("lbDefaultSRO", tr("Default SRO")), withUnit(m_sro, label("lbDefaultSROUnit", tr("%"))));
    m_jogSpeed = named(new QLineEdit(this), "edDefaultJOGSpeed");
    form->addRow(label("lbDefaultJOGSpeed", tr("Default JOG Speed")),
                 withUnit(m_jogSpeed, label("lbDefaultJogSpeedUnit", tr("%"))));
    m_jogMode = named(new QComboBox(this), "cbDefaultJOGMode");
    m_jogMode->addItems({tr("Continuous"), tr("Step")});
    form->addRow(label("lbDefaultJOGMode", tr("Default JOG Mode")), m_jogMode);
    m_jogStep = named(new QLineEdit(this), "edDefaultJOGStep");
    m_jogStepUnit = label("lbDefaultJogStepUnit", tr("Units"));
    form->addRow(label("lbDefaultJOGStep", tr("Default JOG Step")), withUnit(m_jogStep, m_jogStepUnit));
    form->addRow(named(new QCheckBox(tr("Dereference Axes When Disabled or E-STOP"), this), "dereferenceCB"));
    auto *probe = named(new QCheckBox(tr("Probe Protection Enable"), this), "cbProbeProtectionEnable");
    probe->setToolTip(tr("Causes E-Stop if not in probing state, velocity>0, and any probe input changing to active "
                         "state."));
    form->addRow(probe);
    m_units = named(new QComboBox(this), "cbNativeUnits");
    m_units->addItems({tr("Metric ( mm )"), tr("Imperial ( inches )")});
    form->addRow(label("label", tr("Native Units")), m_units);
    m_ijk = named(new QComboBox(this), "ijkMode");
    m_ijk->addItems({tr("Relative"), tr("Absolute")});
    form->addRow(label("label_2", tr("IJK Mode")), m_ijk);
    form->addRow(named(new QCheckBox(tr("Show start trajectory configuration window"), this), "showSTC"));
    form->addRow(named(new QCheckBox(tr("Turn off all outputs in Estop state"), this), "estopOuts"));
    m_peck = named(new QLineEdit(this), "edG83PeckToler");
    m_peckUnit = label("lbG83PeckTolerUnit", tr("Unit"));
    form->addRow(label("label_3", tr("G83 peck tolerance")), withUnit(m_peck, m_peckUnit));
    m_extConn = named(new QCheckBox(this), "extConnCB");
    form->addRow(label("label_5", tr("Enable external connections")), m_extConn);
    // The password is echoed as a password and never shown: the field stays empty with a note
    // whether one is set, and only a text the operator types is sent.
    m_extPassword = named(new QLineEdit(this), "extConnPasswordTE");
    m_extPassword->setEchoMode(QLineEdit::Password);
    form->addRow(label("label_4", tr("External connections password")), m_extPassword);
    m_extConnNote = label("extConnNote", QString());
    m_extConnNote->setStyleSheet(QStringLiteral("color: #c00000"));
    m_extConnNote->setWordWrap(true);
    m_extConnNote->hide();
    form->addRow(m_extConnNote);
    m_diameterX = named(new QCheckBox(this), "diameterXAxisModeCB");
    form->addRow(label("label_6", tr("Diameter mode on X Axis")), m_diameterX);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    column->addWidget(named(new QCheckBox(tr("Debug to Console"), this), "cbDebugToConsole"));
    column->addWidget(named(new QCheckBox(tr("Debug to File"), this), "cbDebugToFile"));
    column->addWidget(named(new QCheckBox(tr("Debug by TCP"), this), "cbDebugByTCP"));
    m_debugObjects = named(new QCheckBox(tr("Debug Objects"), this), "cbDebugObjects");
    column->addWidget(m_debugObjects);
    m_debugScripts
            = named(new QCheckBox(tr("Debug Scripts (Enabling this option causes making multiple debug files)"), this),
                    "cbDebugScripts");
    column->addWidget(m_debugScripts);
}

template<typename Signal, typename Send>
void GeneralConfigWidget::bindBox(QCheckBox *box, Signal changed, Send send, bool initial)
{
    connect(engine(), changed, box, [box](bool on) { setBlocked(box, on); });
    connect(box, &QCheckBox::clicked, this, send);
    setBlocked(box, initial);
}

void GeneralConfigWidget::connectControls()
{
    Engine *e = engine();
    DeviceDelegat *device = e->getDeviceDelegat();
    Params *params = e->getParams();

    // Values coming back from their owners.
    connect(e, &Engine::defaultDeviceMavChanged_SIG, this, &GeneralConfigWidget::defaultDeviceMavChanged_SLOT);
    connect(e, &Engine::defaultFroChanged_SIG, this, &GeneralConfigWidget::defaultFROChanged_SLOT);
    connect(e, &Engine::defaultSroChanged_SIG, this, &GeneralConfigWidget::defaultSROChanged_SLOT);
    connect(e, &Engine::defaultJogSpeedChanged_SIG, this, &GeneralConfigWidget::defaultJOGSpeedChanged_SLOT);
    connect(e, &Engine::defaultJogStepChanged_SIG, this, &GeneralConfigWidget::defaultJOGStepChanged_SLOT);
    connect(e, &Engine::defaultJogModeChanged_SIG, this, &GeneralConfigWidget::defaultJOGModeChanged_SLOT);
    connect(e, &Engine::extMsgControllerPasswordChanged_SIG, this,
            &GeneralConfigWidget::extMsgControllerPasswordChanged_SLOT);
    if (device)
        connect(device, &DeviceDelegat::nativeUnitsChanged_SIG, this, &GeneralConfigWidget::nativeUnitsChanged_SLOT);
    if (params) {
        connect(params, &Params::ijkModeChanged_SIG, this, &GeneralConfigWidget::ijkModeChanged_SLOT);
        connect(params, &Params::cannedCyclePeckToleranceChanged_SIG, this,
                &GeneralConfigWidget::cannedCyclePeckToleranceChanged_SLOT);
        connect(params, &Params::xAxisModeChanged_SIG, this, &GeneralConfigWidget::setDiameterXAxisChanged_SLOT);
    }

    // The operator's edits.
    connect(findChild<QPushButton *>(QStringLiteral("bConfPassword")), &QPushButton::clicked, this,
            &GeneralConfigWidget::setConfPasswordClicked_SLOT);
    connect(m_mac, &QLineEdit::textChanged, this, &GeneralConfigWidget::edDefaultMactextChanged_SLOT);
    connect(findChild<QPushButton *>(QStringLiteral("currMac")), &QPushButton::clicked, this,
            &GeneralConfigWidget::currentMacClicked_SLOT);
    connect(findChild<QPushButton *>(QStringLiteral("clearMac")), &QPushButton::clicked, this,
            &GeneralConfigWidget::clearMacClicked_SLOT);
    bindOperatorEdit(
            m_fro,
            [e](const QString &t) {
                const auto v = parseSettingsInteger(t);
                if (v)
                    Q_EMIT e->setDefaultFro_SIG(*v);
                return bool(v);
            },
            [this, e] { defaultFROChanged_SLOT(e->getDefaultFro()); });
    bindOperatorEdit(
            m_sro,
            [e](const QString &t) {
                const auto v = parseSettingsInteger(t);
                if (v)
                    Q_EMIT e->setDefaultSro_SIG(*v);
                return bool(v);
            },
            [this, e] { defaultSROChanged_SLOT(e->getDefaultSro()); });
    bindOperatorEdit(
            m_jogSpeed,
            [e](const QString &t) {
                const auto v = parseSettingsFloat(t);
                if (v)
                    Q_EMIT e->setDefaultJogSpeed_SIG(*v);
                return bool(v);
            },
            [this, e] { showFieldText(m_jogSpeed, general6(e->getDefaultJogSpeed())); });
    bindOperatorEdit(
            m_jogStep,
            [e](const QString &t) {
                const auto v = parseSettingsNumber(t);
                if (v)
                    Q_EMIT e->setDefaultJogStep_SIG(*v);
                return bool(v);
            },
            [this, e] { showFieldText(m_jogStep, general6(e->getDefaultJogStep())); });
    connect(m_jogMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GeneralConfigWidget::cbDefaultJOGModeIndexChanged_SLOT);
    connect(m_units, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GeneralConfigWidget::cbUnitsIndexChanged_SLOT);
    connect(m_ijk, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GeneralConfigWidget::ijkModeCBChanged_SLOT);
    bindOperatorEdit(
            m_peck,
            [e](const QString &t) {
                const auto v = parseSettingsNumber(t);
                Params *p = e->getParams();
                return v && p && p->setCannedCyclePeckTolerance(*v);
            },
            [this, e] {
                if (Params *p = e->getParams())
                    showFieldText(m_peck, general6(p->getCannedCyclePeckTolerance()));
            });
    connect(m_extConn, &QCheckBox::clicked, this, &GeneralConfigWidget::extConnClicked_SLOT);
    bindOperatorEdit(
            m_extPassword,
            [this, e](const QString &t) {
                if (t.isEmpty() && e->getExtConnEnable()) {
                    m_extConnNote->setText(tr("External connections need a password: switch them off first."));
                    m_extConnNote->show();
                    return false;
                }
                m_extConnNote->hide();
                e->setExtMsgControllerPassword(t);
                showFieldText(m_extPassword, QString());
                extMsgControllerPasswordChanged_SLOT(e->isExtConnPasswordSet());
                return true;
            },
            [this] { showFieldText(m_extPassword, QString()); });
    connect(m_diameterX, &QCheckBox::clicked, this, [e](bool on) {
        if (Params *p = e->getParams())
            p->setXAxisMode(on ? X_AXIS_DIAMETER : X_AXIS_RADIUS);
    });
    connect(m_debugObjects, &QCheckBox::clicked, this, &GeneralConfigWidget::cbDebugObjectsClicked_SLOT);
    connect(m_debugScripts, &QCheckBox::clicked, this, [](bool on) { ObjectsDebugger::setDebugScripts(on); });
}

void GeneralConfigWidget::fillControls()
{
    Engine *e = engine();
    DeviceDelegat *device = e->getDeviceDelegat();
    Params *params = e->getParams();

    showFieldText(m_mac, e->getDefaultDeviceMac());
    defaultFROChanged_SLOT(e->getDefaultFro());
    defaultSROChanged_SLOT(e->getDefaultSro());
    defaultJOGSpeedChanged_SLOT(e->getDefaultJogSpeed());
    defaultJOGModeChanged_SLOT(e->getDefaultJogMode());
    defaultJOGStepChanged_SLOT(e->getDefaultJogStep());

    // The switches: each follows its owner and sends its clicks.
    bindBox(
            findChild<QCheckBox *>(QStringLiteral("cbFROForG0")), &Engine::froForG0Changed_SIG,
            [e](bool on) { Q_EMIT e->setFroForG0_SIG(on); }, e->isFroForG0());
    bindBox(
            findChild<QCheckBox *>(QStringLiteral("showSTC")), &Engine::STMShowWindowChanged_SIG,
            [e](bool on) { Q_EMIT e->setSTMShowWindow_SIG(on); }, e->getStartTrajDirect());
    bindBox(
            findChild<QCheckBox *>(QStringLiteral("estopOuts")), &Engine::offOutsInEstopChanged_SIG,
            [e](bool on) { Q_EMIT e->setOffOutsInEstop_SIG(on); }, e->getOffOutsInEstop());
    bindBox(
            m_extConn, &Engine::extMsgControllerExtConnEnableChanged_SIG, [](bool) {}, e->getExtConnEnable());
    bindBox(
            findChild<QCheckBox *>(QStringLiteral("cbDebugToConsole")), &Engine::debugInConsoleChanged_SIG,
            [e](bool on) { Q_EMIT e->setDebugInConsole_SIG(on); }, e->isDebugInConsole());
    bindBox(
            findChild<QCheckBox *>(QStringLiteral("cbDebugToFile")), &Engine::debugToFileChanged_SIG,
            [e](bool on) { Q_EMIT e->setDebugToFile_SIG(on); }, e->isDebugToFile());
    bindBox(
            findChild<QCheckBox *>(QStringLiteral("cbDebugByTCP")), &Engine::debugByTcpChanged_SIG,
            [e](bool on) { Q_EMIT e->setDebugByTcp_SIG(on); }, e->isDebugByTcp());
    extMsgControllerPasswordChanged_SLOT(e->isExtConnPasswordSet());

    if (device) {
        auto *deref = findChild<QCheckBox *>(QStringLiteral("dereferenceCB"));
        connect(device, &DeviceDelegat::dereferenceEnableChanged_SIG, deref,
                [deref](bool on) { setBlocked(deref, on); });
        connect(deref, &QCheckBox::clicked, this, [device](bool on) { Q_EMIT device->setDereferenceEnable_SIG(on); });
        setBlocked(deref, device->getDereferenceEnable());
        auto *probe = findChild<QCheckBox *>(QStringLiteral("cbProbeProtectionEnable"));
        connect(device, &DeviceDelegat::probeProtectionEnableChanged_SIG, probe,
                [probe](bool on) { setBlocked(probe, on); });
        connect(probe, &QCheckBox::clicked, this,
                [device](bool on) { Q_EMIT device->setProbeProtectionEnable_SIG(on); });
        setBlocked(probe, device->getProbeProtectionEnable());
        selectBlocked(m_units, device->getNativeUnits() == UNITS_MM ? 0 : 1);
    }
    showUnitTexts();
    if (params) {
        selectBlocked(m_ijk, params->getIjkMode() == IJK_RELATIVE ? 0 : 1);
        showFieldText(m_peck, general6(params->getCannedCyclePeckTolerance()));
        setBlocked(m_diameterX, params->getXAxisMode() == X_AXIS_DIAMETER);
    }

    setBlocked(m_debugScripts, ObjectsDebugger::isDebugScripts());
    setBlocked(m_debugObjects, ObjectsDebugger::isOn());
    if (!ObjectsDebugger::isOn()) {
        setBlocked(m_debugScripts, false);
        ObjectsDebugger::setDebugScripts(false);
    }
    m_debugScripts->setEnabled(ObjectsDebugger::isOn());
}

void GeneralConfigWidget::showUnitTexts()
{
    DeviceDelegat *device = engine()->getDeviceDelegat();
    const QString text = device ? device->getNativeUnitsText() : QString();
    m_jogStepUnit->setText(text);
    m_peckUnit->setText(text);
}

void GeneralConfigWidget::setConfPasswordClicked_SLOT()
{
    auto *dialog = new ChangePasswordDialog(PASSWORD_CONFIGURATION, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void GeneralConfigWidget::edDefaultMactextChanged_SLOT(const QString &text)
{
    const bool valid = isValidMacText(text);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::All, QPalette::Base, valid ? QColor(Qt::white) : QColor(QStringLiteral("#ffb3b3")));
    m_mac->setPalette(palette);
    if (valid)
        Q_EMIT engine()->setDefaultDeviceMac_SIG(text);
}

void GeneralConfigWidget::defaultDeviceMavChanged_SLOT(const QString &mac)
{
    showFieldText(m_mac, mac);
}

void GeneralConfigWidget::currentMacClicked_SLOT()
{
    DeviceDelegat *device = engine()->getDeviceDelegat();
    if (!device || !device->isConnected())
        return;
    m_mac->setText(device->getDeviceDescriptor().macText());
}

void GeneralConfigWidget::clearMacClicked_SLOT()
{
    m_mac->clear();
}

void GeneralConfigWidget::defaultFROChanged_SLOT(int value)
{
    showFieldText(m_fro, QString::number(value));
}

void GeneralConfigWidget::defaultSROChanged_SLOT(int value)
{
    showFieldText(m_sro, QString::number(value));
}

void GeneralConfigWidget::defaultJOGSpeedChanged_SLOT(float value)
{
    showFieldText(m_jogSpeed, general6(value));
}

void GeneralConfigWidget::defaultJOGStepChanged_SLOT(double value)
{
    showFieldText(m_jogStep, QString::number(value, 'f', 4));
}

void GeneralConfigWidget::defaultJOGModeChanged_SLOT(int mode)
{
    if (mode == 0 || mode == 1)
        selectBlocked(m_jogMode, mode);
}

void GeneralConfigWidget::cbDefaultJOGModeIndexChanged_SLOT(int index)
{
    if (index == 0 || index == 1)
        Q_EMIT engine()->setDefaultJogMode_SIG(index);
}

void GeneralConfigWidget::nativeUnitsChanged_SLOT(UnitType units)
{
    selectBlocked(m_units, units == UNITS_MM ? 0 : 1);
    showUnitTexts();
}

void GeneralConfigWidget::cbUnitsIndexChanged_SLOT(int index)
{
    if (DeviceDelegat *device = engine()->getDeviceDelegat())
        device->setNativeUnits(index == 0 ? UNITS_MM : UNITS_INCH);
}

void GeneralConfigWidget::ijkModeChanged_SLOT(IJKMode mode)
{
    selectBlocked(m_ijk, mode == IJK_RELATIVE ? 0 : 1);
}

void GeneralConfigWidget::ijkModeCBChanged_SLOT(int index)
{
    if (Params *p = engine()->getParams())
        p->setIjkMode(index != 0);
}

void GeneralConfigWidget::cannedCyclePeckToleranceChanged_SLOT(double value)
{
    showFieldText(m_peck, general6(value));
}

void GeneralConfigWidget::setDiameterXAxisChanged_SLOT(XAxisMode mode)
{
    setBlocked(m_diameterX, mode == X_AXIS_DIAMETER);
}

void GeneralConfigWidget::extConnClicked_SLOT(bool on)
{
    Engine *e = engine();
    // Connections from other hosts are opened only behind a password.
    if (on && !e->isExtConnPasswordSet()) {
        setBlocked(m_extConn, e->getExtConnEnable());
        m_extConnNote->setText(tr("Set the external connections password first."));
        m_extConnNote->show();
        return;
    }
    m_extConnNote->hide();
    Q_EMIT e->setExtMsgControllerExtConnEnable_SIG(on);
}

void GeneralConfigWidget::extMsgControllerPasswordChanged_SLOT(bool passwordSet)
{
    m_extPassword->setPlaceholderText(passwordSet ? tr("(password set; type to replace it)") : tr("(no password)"));
}

void GeneralConfigWidget::cbDebugObjectsClicked_SLOT(bool on)
{
    ObjectsDebugger::setOn(on);
    setBlocked(m_debugObjects, on);
    if (!on) {
        setBlocked(m_debugScripts, false);
        ObjectsDebugger::setDebugScripts(false);
    }
    m_debugScripts->setEnabled(on);
}
