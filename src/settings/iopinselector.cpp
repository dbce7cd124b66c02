/*
 * Links two combo boxes, port and pin, and reports the chosen pair as an IOPinDescriptor.
 * loadPorts fills the port list and two maps between list positions and ports, which the other
 * methods rely on. An operator's port choice runs through choosePort, which refills the pins, and
 * then emitPinDesc, which sends the signal; a pin choice goes straight to emitPinDesc. setIOPin
 * also uses choosePort but keeps all signals blocked.
 */
#include "settings/iopinselector.h"

#include "base/ui/languagechange.h"
#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "diagnostics/ui/digitalioledwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

IOPinCfgWidget::IOPinCfgWidget(QWidget *parent)
    : QWidget(parent), m_state(new DigitalIOLedWidget(this)), m_port(new QComboBox(this)), m_pin(new QComboBox(this))
{
    setObjectName(QStringLiteral("IOPinCfgWidget"));
    resize(217, 40);
    setMinimumSize(0, 0);
    setWindowTitle(tr("Form"));
    m_state->setObjectName(QStringLiteral("state"));
    QFont f = m_state->font();
    f.setPointSize(8);
    m_state->setFont(f);
    m_state->setFrameShape(QFrame::StyledPanel);
    m_state->setFrameShadow(QFrame::Sunken);
    m_port->setObjectName(QStringLiteral("cbPort"));
    m_pin->setObjectName(QStringLiteral("cbPin"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->addWidget(m_state);
    layout->addWidget(m_port, 1);
    layout->addWidget(m_pin, 1);
    connect(m_port, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IOPinCfgWidget::cbPortCurrentIndexChanged_SLOT);
    connect(m_pin, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IOPinCfgWidget::cbPinCurrentIndexChanged_SLOT);
    // The entries are rewritten where they stand: the chosen port and pin stay chosen.
    languagechange::follow(this, [this] {
        if (m_port->count() > 0)
            m_port->setItemText(0, tr("Disabled"));
        // Position 0 is "Disabled" and has no entry in the map, so there are no pin texts to
        // renew.
        const int position = m_port->currentIndex();
        if (!m_ports.contains(position))
            return;
        const QStringList pins = ioPinEntryTexts(m_ports.value(position), m_pin->count());
        for (int i = 0; i < pins.size(); ++i)
            m_pin->setItemText(i, pins.at(i));
    });
}

void IOPinCfgWidget::loadPorts(DeviceDelegat *device)
{
    QSignalBlocker bp(m_port), bn(m_pin);
    m_device = device;
    m_port->clear();
    m_pin->clear();
    m_ports.clear();
    m_positions.clear();
    m_port->addItem(tr("Disabled"));
    if (!device)
        return;
    for (const IOPortDescriptor &port : device->getIOPortsDescriptors()) {
        // Skipped ports take no position, so a list position is not an index into the device's
        // descriptors. If the second of three ports is skipped, the others stand at 1 and 2.
        if (port.module.moduleType == SysModuleTST)
            continue;
        const int position = m_port->count();
        m_ports.insert(position, port);
        m_positions.insert(port, position);
        m_port->addItem(ioPortDisplayText(port));
    }
}

// Refilling the pins moves their current index; with signals blocked that is not announced as a
// choice. Afterwards the first pin is current, if the port has any. The blockers restore the
// earlier state, so a caller's own blocking survives this call.
void IOPinCfgWidget::choosePort(int index)
{
    QSignalBlocker bp(m_port), bn(m_pin);
    m_pin->clear();
    if (!m_ports.contains(index)) {
        m_pin->setEnabled(false);
        return;
    }
    m_pin->setEnabled(true);
    const IOPortDescriptor port = m_ports.value(index);
    m_pin->addItems(ioPinEntryTexts(port, m_device ? m_device->getIOPortPinsNr(port) : 0));
}

void IOPinCfgWidget::cbPortCurrentIndexChanged_SLOT(int index)
{
    choosePort(index);
    emitPinDesc();
}

void IOPinCfgWidget::cbPinCurrentIndexChanged_SLOT(int)
{
    emitPinDesc();
}

void IOPinCfgWidget::emitPinDesc()
{
    const int position = m_port->currentIndex();
    if (m_ports.contains(position)) {
        const IOPinDescriptor pin(m_ports.value(position), m_pin->currentIndex());
        m_state->setIOPinDescriptor(pin, m_device);
        Q_EMIT pinDescChanged_SIG(pin);
        return;
    }
    // A default descriptor tells the receiver that no port is chosen.
    Q_EMIT pinDescChanged_SIG(IOPinDescriptor());
}

void IOPinCfgWidget::setIOPin(const IOPinDescriptor &pin)
{
    QSignalBlocker self(this), bp(m_port), bn(m_pin);
    if (pin.pinNr < 0) {
        m_port->setCurrentIndex(0);
        choosePort(0);
        return;
    }
    const int position = m_positions.value(pin.port, -1);
    if (position >= 0 && position < m_port->count()) {
        m_port->setCurrentIndex(position);
        // The blocked port box does not trigger its slot, so the pins must be filled here before
        // one can be selected. With 8 pins, number 7 selects the last entry and number 8 leaves
        // none selected.
        choosePort(position);
        m_pin->setCurrentIndex(pin.pinNr < m_pin->count() ? pin.pinNr : -1);
    }
    m_state->setIOPinDescriptor(pin, m_device);
}
