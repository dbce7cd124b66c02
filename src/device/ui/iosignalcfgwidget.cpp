/*
 * Lets the operator pick the port, pin and polarity of one IO signal, and keeps that choice in
 * step with the device model. setupWidget() stores the signal and its filters, and bindToDevice()
 * rebuilds the lists from them, again after each configuration or disconnect. Operator changes
 * pass through the combo and check box slots to sendChoice(), which emits requests on the device
 * facade and then on the editor. Reports from the device come back through showPin(), which blocks
 * the controls' signals so that showing a state never sends one. The port list and m_ports are
 * tied by position: entry 0 is "Disabled" and entry i + 1 is m_ports[i].
 */
#include "device/ui/iosignalcfgwidget.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/digitalioledwidget.h"
#include "link/zerbindescriptor.h"
#include "machine/devicetypes.h"
#include "machine/iofunction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Whether a port may carry a signal whose owner restricts it to the owner's own module.
bool onOwnersModule(const IOSignalDescriptor &signal, const IOPortDescriptor &port)
{
    const Descriptor *owner = signal.getOwner().get();
    if (const auto *kit = dynamic_cast<const MotionKitDescriptor *>(owner))
        return port.module == kit->module;
    if (const auto *module = dynamic_cast<const ModuleDescriptor *>(owner))
        return port.module == *module;
    return true;
}

} // namespace

QString ioPortModuleText(const IOPortDescriptor &port)
{
    const SysModuleType type = port.module.moduleType;
    const QString kind = moduleKindName(type);
    const QString number = type == SysModuleIP ? QString() : QStringLiteral("[%1]").arg(port.module.moduleIndex);
    // The two arguments fill the placeholders in ascending order, so %3 takes the number. Module
    // index 1 gives the kind followed by "[1]"; a SysModuleIP port gets an empty number and keeps
    // the trailing blank.
    return QStringLiteral("%1 %3").arg(kind, number);
}

QString ioPortDisplayText(const IOPortDescriptor &port)
{
    // Indexed by the numeric port type, so the order of the words has to follow that enum. A type
    // outside 0 to 5 or a direction other than 0 and 1 adds no word: type 1 with direction 1 reads
    // " An Out" after the module.
    static const char *const typeWords[] = {" Dig ", " An ", " Pos ", " Vel ", " Ang ", " Step "};
    const int t = int(port.portType);
    const QString typeWord = t >= 0 && t < 6 ? QLatin1String(typeWords[t]) : QString();
    const int d = int(port.portDirection);
    const QString dirWord = d == 0 ? QStringLiteral("In") : d == 1 ? QStringLiteral("Out") : QString();
    return ioPortModuleText(port) + typeWord + dirWord;
}

QStringList ioPinEntryTexts(const IOPortDescriptor &port, int pinCount)
{
    QString pattern
            = port.portDirection == InputPort ? IOSignalCfgWidget::tr("Input %1") : IOSignalCfgWidget::tr("Output %1");
    if (port.portType == AnalogPort)
        pattern = IOSignalCfgWidget::tr("Analog") + QLatin1Char(' ') + pattern;
    QStringList texts;
    // Numbering starts at 0 and follows the list position, since showPin() and sendChoice() use
    // the combo index as the pin number. Two digital inputs give "Input 0" and "Input 1"; a count
    // of 0 gives an empty list.
    for (int i = 0; i < pinCount; ++i)
        texts << pattern.arg(i);
    return texts;
}

IOSignalCfgWidget::IOSignalCfgWidget(QWidget *parent)
    : QWidget(parent), m_title(new QLabel(QStringLiteral("SigName"), this)), m_port(new QComboBox(this)),
      m_pin(new QComboBox(this)), m_lowActive(new QCheckBox(tr("Inverted"), this)), m_lamp(new DigitalIOLedWidget(this))
{
    setObjectName(QStringLiteral("IOSignalCfgWidget"));
    resize(276, 42);
    setWindowTitle(tr("Form"));
    setStyleSheet(QStringLiteral("IOSignalCfgWidget {\n\tpadding: 1px;\n\tmargin: 1px;\n\tborder-width: 1px;\n}"));
    m_title->setObjectName(QStringLiteral("lbSigName"));
    m_port->setObjectName(QStringLiteral("cbPort"));
    m_pin->setObjectName(QStringLiteral("cbPin"));
    m_lowActive->setObjectName(QStringLiteral("cbInv"));
    m_lamp->setObjectName(QStringLiteral("sigState"));
    QFont lampFont = m_lamp->font();
    lampFont.setPointSize(8);
    m_lamp->setFont(lampFont);
    m_lamp->setFrameShape(QFrame::StyledPanel);
    m_lamp->setFrameShadow(QFrame::Sunken);

    // One line: the lamp, the signal's name, then port, pin and the low-active box; spacers above
    // and below share any spare height.
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(6);
    column->setContentsMargins(1, 1, 1, 1);
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->addWidget(m_lamp);
    row->addWidget(m_title);
    auto *choices = new QHBoxLayout;
    choices->setObjectName(QStringLiteral("horizontalLayout"));
    choices->setSpacing(6);
    choices->addWidget(m_port, 1);
    choices->addWidget(m_pin, 1);
    choices->addWidget(m_lowActive);
    row->addLayout(choices);
    row->setStretch(0, 0);
    row->setStretch(1, 2);
    row->setStretch(2, 7);
    column->addLayout(row);
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // currentIndexChanged also fires when code changes the index, which is why the methods below
    // block signals while they fill the combos. The check box uses clicked, which setChecked()
    // does not emit.
    connect(m_port, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IOSignalCfgWidget::cbPortCurrentIndexChanged_SLOT);
    connect(m_pin, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IOSignalCfgWidget::cbPinCurrentIndexChanged_SLOT);
    connect(m_lowActive, &QCheckBox::clicked, this, &IOSignalCfgWidget::cbLowActiveClicked_SLOT);
}

void IOSignalCfgWidget::setupWidget(DeviceDelegat *device, const IOSignalDescriptor &signal, bool lowActiveAllowed,
                                    const QList<SysModuleType> *moduleTypes)
{
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_device = device;
    m_signal = signal;
    m_lowActiveAllowed = lowActiveAllowed;
    // Copied, because bindToDevice() runs again long after the caller's list may be gone. A null
    // pointer means no filter, while an empty list lets no port through.
    m_moduleTypes = moduleTypes ? std::optional<QList<SysModuleType>>(*moduleTypes) : std::nullopt;
    // Set before updateTitle(), which leaves the placeholder in place while m_bound is false.
    m_bound = true;
    // The signal's name also while it has no pins to offer (no controller connected).
    updateTitle(m_titleWithIndex);
    bindToDevice();
}

// Also runs as a slot, so it starts from nothing each time: old connections dropped, lists
// emptied, then everything read from the stored members.
void IOSignalCfgWidget::bindToDevice()
{
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    DeviceDelegat *device = m_device;
    const IOSignalDescriptor &signal = m_signal;
    const bool lowActiveAllowed = m_lowActiveAllowed;
    const QList<SysModuleType> *moduleTypes = m_moduleTypes ? &*m_moduleTypes : nullptr;
    m_ports.clear();
    {
        // Without the blockers, clearing the port combo would reach sendChoice() with index -1 and
        // ask the device to reset the signal.
        QSignalBlocker bp(m_port), bn(m_pin), bl(m_lowActive);
        m_port->clear();
        m_pin->clear();
        m_lowActive->setChecked(false);
    }
    if (!device) {
        // Nothing to read the signal from: nothing can be chosen or sent.
        m_port->setEnabled(false);
        m_pin->setEnabled(false);
        m_lowActive->setEnabled(false);
        return;
    }
    // Connected before the test for a held signal, so an editor with nothing to show yet still
    // gets the configurationFinished_SIG that fills it.
    m_connections << connect(device, &DeviceDelegat::ioSignalChanged_SIG, this,
                             &IOSignalCfgWidget::ioSignalChanged_SLOT)
                  << connect(device, &DeviceDelegat::ioSignalReset_SIG, this, &IOSignalCfgWidget::ioSignalReset_SLOT);
    // The ports and the pin come with a connection and go with it: the editor follows both, as
    // the settings window's controller pages do (queued: the model has its pins by then).
    m_connections << connect(device, &DeviceDelegat::configurationFinished_SIG, this, &IOSignalCfgWidget::bindToDevice,
                             Qt::QueuedConnection)
                  << connect(device, &DeviceDelegat::deviceDisconnected_SIG, this, &IOSignalCfgWidget::bindToDevice,
                             Qt::QueuedConnection);

    const IOSignalInfo info = device->getIOSignal(signal);
    const bool held = !info.isNull();
    m_port->setEnabled(held);
    m_pin->setEnabled(held);
    m_lowActive->setEnabled(held && lowActiveAllowed);
    // Dark while the signal has no pin to show.
    m_lamp->setIOSignalDescriptor(signal, device);
    if (!held)
        return;
    {
        // addItem() on an empty combo selects entry 0 and would otherwise send a reset.
        QSignalBlocker bp(m_port);
        m_port->addItem(tr("Disabled"));
        for (const IOPortDescriptor &port : device->getIOPortsDescriptors()) {
            if (port.portType != info.getPortType() || port.portDirection != info.getPortDirection())
                continue;
            if (moduleTypes && !moduleTypes->contains(port.module.moduleType))
                continue;
            if (info.isOwnModuleOnly() == 1 && !onOwnersModule(signal, port))
                continue;
            // Both lists grow together; a port skipped in only one of them would shift every later
            // choice to the wrong port.
            m_ports << port;
            m_port->addItem(ioPortModuleText(port));
        }
    }
    // A pin on a port that the filters left out finds no match and shows as "Disabled"; nothing is
    // sent for it.
    showPin(info.getPin(), info.isInverted());
    fixIndexInput(info);
}

void IOSignalCfgWidget::fixIndexInput(const IOSignalInfo &info)
{
    // On this controller the index inputs are wired to fixed pins of the main board: input
    // 24 + kit number of its digital input port.
    if (m_signal.functionId != iofnIndex || !m_device)
        return;
    const ZerbinDescriptor controller = m_device->getDeviceDescriptor();
    // A default descriptor stands for no known controller. The model text is compared in lower
    // case, as the firmware table does.
    if (controller == ZerbinDescriptor() || controller._details.modelText().toLower() != QLatin1String("zerbin/ip-r"))
        return;
    const auto *kit = dynamic_cast<const MotionKitDescriptor *>(m_signal.getOwner().get());
    if (!kit || kit->mkNr < 0)
        return;
    Q_UNUSED(info)
    setEnabled(false);
    // Kit 0 gets input 24 and kit 3 gets input 27. The request goes out at each bind whatever pin
    // the signal holds, and the combos are left to follow the device's report.
    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort),
                              kit->mkNr + 24);
    Q_EMIT m_device->setIOSignal_SIG(m_signal, pin, false);
    Q_EMIT setIOSignal_SIG(m_signal, pin, false);
}

void IOSignalCfgWidget::updateTitle(bool withIndex)
{
    // Remembered so that setupWidget() can rebuild the title in the same form for a new signal.
    m_titleWithIndex = withIndex;
    // Without a signal the placeholder stays.
    if (!m_bound || m_signal.functionId == iofnNone)
        return;
    const QString text = IOFunctionIdString::get(m_signal.functionId);
    m_title->setText(withIndex ? QStringLiteral("%1 [%2]").arg(text).arg(m_signal.index) : text);
}

QString IOSignalCfgWidget::title() const
{
    return m_title->text();
}

// Takes a position in the port combo, not an index into m_ports. For "Disabled", no selection or
// no device the pin list stays empty. Callers choose the pin afterwards.
void IOSignalCfgWidget::fillPins(int portPosition)
{
    QSignalBlocker bn(m_pin);
    m_pin->clear();
    if (portPosition <= 0 || portPosition > m_ports.size() || !m_device)
        return;
    const IOPortDescriptor &port = m_ports.at(portPosition - 1);
    m_pin->addItems(ioPinEntryTexts(port, m_device->getIOPortPinsNr(port)));
}

// Shows an assignment without sending it. An unassigned pin or an unlisted port gives position 0,
// an empty pin list and a cleared check box; a port at m_ports[2] gives position 3.
void IOSignalCfgWidget::showPin(const IOPinDescriptor &pin, bool inverted)
{
    QSignalBlocker bp(m_port), bn(m_pin), bl(m_lowActive);
    int position = 0;
    if (pin.isAssigned()) {
        for (int i = 0; i < m_ports.size(); ++i) {
            if (m_ports.at(i) == pin.port)
                position = i + 1;
        }
    }
    m_port->setCurrentIndex(position);
    fillPins(position);
    m_pin->setCurrentIndex(position > 0 ? pin.pinNr : -1);
    m_lowActive->setChecked(position > 0 && inverted);
    if (position > 0) {
        m_pin->setEnabled(true);
        m_lowActive->setEnabled(m_lowActiveAllowed);
    }
    // Comes last, because it reads the current port and exempts the current pin from greying.
    updatePinsAvailability();
}

void IOSignalCfgWidget::updatePinsAvailability()
{
    const int position = m_port->currentIndex();
    // Single entries can be disabled only through QStandardItemModel, the model a QComboBox has by
    // default.
    auto *model = qobject_cast<QStandardItemModel *>(m_pin->model());
    if (position <= 0 || position > m_ports.size() || !m_device || !model)
        return;
    const IOPortDescriptor &port = m_ports.at(position - 1);
    for (int k = 0; k < m_pin->count(); ++k) {
        // Output pins other signals hold are greyed out; inputs may be shared.
        const bool taken = port.portDirection == OutputPort && k != m_pin->currentIndex()
                           && m_device->isIOPinInUse(IOPinDescriptor(port, k));
        if (QStandardItem *item = model->item(k)) {
            item->setEnabled(!taken);
            item->setSelectable(!taken);
        }
    }
}

// For inputs this only tells whether the port has a pin and leaves the selection alone. For
// outputs it selects the first unused one: with pins 0 and 1 taken and 2 free, index 2. False
// means all are taken or there are none.
bool IOSignalCfgWidget::selectFirstFreePin()
{
    const int position = m_port->currentIndex();
    if (position <= 0 || position > m_ports.size() || !m_device)
        return false;
    const IOPortDescriptor &port = m_ports.at(position - 1);
    if (port.portDirection != OutputPort)
        return m_pin->count() > 0;
    for (int k = 0; k < m_pin->count(); ++k) {
        if (!m_device->isIOPinInUse(IOPinDescriptor(port, k))) {
            QSignalBlocker bn(m_pin);
            m_pin->setCurrentIndex(k);
            return true;
        }
    }
    return false;
}

// Only changes the display; the port slot that calls it sends the result afterwards. If the device
// no longer holds the signal, the controls stay as they are.
void IOSignalCfgWidget::restoreFromDevice()
{
    if (!m_device)
        return;
    const IOSignalInfo info = m_device->getIOSignal(m_signal);
    if (info.isNull())
        return;
    showPin(info.getPin(), info.isInverted());
}

void IOSignalCfgWidget::sendChoice()
{
    const int position = m_port->currentIndex();
    // The request goes out on the facade here, in the GUI thread, whatever thread the facade
    // object belongs to, and before the editor's own signal: a page that follows the editor (the
    // handwheel's encoder input carried to every axis) sends its requests after the editor's.
    if (position <= 0 || position > m_ports.size()) {
        if (m_device)
            Q_EMIT m_device->resetIOSignal_SIG(m_signal);
        Q_EMIT resetIOSignal_SIG(m_signal);
        return;
    }
    const int pinNr = m_pin->currentIndex();
    // A port without a selected pin sends neither an assignment nor a reset.
    if (pinNr < 0)
        return;
    const IOPinDescriptor pin(m_ports.at(position - 1), pinNr);
    // The inversion counts only where it is allowed, whatever the box shows.
    const bool inverted = m_lowActiveAllowed && m_lowActive->isChecked();
    if (m_device)
        Q_EMIT m_device->setIOSignal_SIG(m_signal, pin, inverted);
    Q_EMIT setIOSignal_SIG(m_signal, pin, inverted);
}

void IOSignalCfgWidget::cbPortCurrentIndexChanged_SLOT(int index)
{
    // The pin list is rebuilt first, as the steps below choose from it. The pin changes are made
    // with signals blocked, so one change of port ends in a single sendChoice() with the final
    // pin, not in a request for pin 0 followed by another.
    fillPins(index);
    {
        QSignalBlocker bn(m_pin), bl(m_lowActive);
        m_pin->setCurrentIndex(m_pin->count() > 0 ? 0 : -1);
        m_pin->setEnabled(index > 0);
        m_lowActive->setEnabled(index > 0 && m_lowActiveAllowed);
        if (index <= 0)
            m_lowActive->setChecked(false);
    }
    // An output port with every pin taken cannot be chosen: the signal's own assignment is
    // shown (and sent) again.
    if (index > 0 && !selectFirstFreePin())
        restoreFromDevice();
    updatePinsAvailability();
    // After a restore this sends the restored pin, or a reset if the signal had none and the port
    // went back to "Disabled".
    sendChoice();
}

void IOSignalCfgWidget::cbPinCurrentIndexChanged_SLOT(int)
{
    sendChoice();
}

void IOSignalCfgWidget::cbLowActiveClicked_SLOT(bool)
{
    // With "Disabled" selected, sendChoice() would send a needless reset.
    if (m_port->currentIndex() > 0)
        sendChoice();
}

void IOSignalCfgWidget::ioSignalChanged_SLOT(IOSignalDescriptor sigDesc, IOPinDescriptor ioPinDesc, bool inverted)
{
    // No echo follows: showPin() blocks the signals that would send the reported pin back to the
    // device.
    if (sigDesc == m_signal)
        showPin(ioPinDesc, inverted);
    else
        updatePinsAvailability(); // another signal took or freed a pin
}

void IOSignalCfgWidget::ioSignalReset_SLOT(IOSignalDescriptor sigDesc)
{
    if (sigDesc == m_signal)
        showPin(IOPinDescriptor(), false);
    else
        updatePinsAvailability();
}
