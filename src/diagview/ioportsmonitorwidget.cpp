/*
 * Shows the IO pins of one controller module at a time and sends clicks on them back as write
 * requests. The base class keeps the list rows and m_modules in step and decides which module the
 * page shows; the derived class supplies the boxes and pin widgets through addIOPortsWidgets. A
 * selected row and a state report both end in showModuleIOPorts, which either rebuilds the page or
 * empties it, depending on whether the module's row is hidden. The constructor builds just the
 * empty frame: setupWidget has to follow, as it binds the device and fills the list.
 */
#include "diagview/ioportsmonitorwidget.h"

#include "base/ui/languagechange.h"

#include "device/devicedelegat.h"
#include "diagnostics/diagnosticslog.h"
#include "diagnostics/ui/analogiowidget.h"
#include "diagnostics/ui/iowidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

IOPortsMonitorBaseWidget::IOPortsMonitorBaseWidget(QWidget *parent) : QGroupBox(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("IOPortsMonitorBaseWidget"));
    resize(560, 268);
    setWindowTitle(QStringLiteral("GroupBox"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(4);
    outer->addWidget(splitter);

    auto *listPane = new QWidget(splitter);
    listPane->setObjectName(QStringLiteral("layoutWidget"));
    auto *listLayout = new QVBoxLayout(listPane);
    listLayout->setObjectName(QStringLiteral("loutModuleList"));
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(tr("Select Module:"), listPane);
    caption->setObjectName(QStringLiteral("lbModuleList"));
    m_list = new QListWidget(listPane);
    m_list->setObjectName(QStringLiteral("moduleList"));
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    listLayout->addWidget(caption);
    listLayout->addWidget(m_list, 1);

    m_portsBox = new QGroupBox(tr("Module IO Ports:"), splitter);
    m_portsBox->setObjectName(QStringLiteral("gbIOMonitor"));
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHorizontalStretch(1);
    m_portsBox->setSizePolicy(p);
    auto *boxLayout = new QVBoxLayout(m_portsBox);
    boxLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_scroll = new QScrollArea(m_portsBox);
    m_scroll->setObjectName(QStringLiteral("ioMonitorScrolArea"));
    // Lets the page take the viewport's size and grow with its layout; the scroll bars appear once
    // the boxes need more room than that.
    m_scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 248, 184);
    // Holds the place until the first module is shown. clearIOPortWidget deletes it then, because
    // a widget takes a new layout only when it has none.
    auto *empty = new QVBoxLayout(contents);
    empty->setObjectName(QStringLiteral("verticalLayout_2"));
    m_scroll->setWidget(contents);
    boxLayout->addWidget(m_scroll);

    // Spare width is shared 1 to 15: of 160 extra pixels the list gets about 10 and the ports box
    // the rest.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 15);
    connect(m_list, &QListWidget::currentItemChanged, this, &IOPortsMonitorBaseWidget::moduleListItemChanged_SLOT);
    // The title is the window's to give. The port page is made again for the module shown: its
    // boxes and pins read what they show from the device model.
    languagechange::follow(this, [this, caption] {
        caption->setText(tr("Select Module:"));
        // The current row is -1 when nothing is selected, and the title then depends on whether a
        // device has been bound.
        const int row = m_list->currentRow();
        if (row >= 0 && row < m_modules.size())
            showModuleIOPorts(m_modules.at(row));
        else
            m_portsBox->setTitle(m_device ? tr("No module selected") : tr("Module IO Ports:"));
    });
}

DeviceDelegat *IOPortsMonitorBaseWidget::device() const
{
    return m_device.data();
}

// This widget stays the same for the life of the scroll area; changing modules replaces just its
// layout and the boxes in it.
QWidget *IOPortsMonitorBaseWidget::portsPage() const
{
    return m_scroll->widget();
}

ModuleDescriptor IOPortsMonitorBaseWidget::moduleOfRow(int row) const
{
    return m_modules.value(row);
}

// Compares by value, so a descriptor that arrives in a signal finds its row; -1 means the module
// is not listed.
int IOPortsMonitorBaseWidget::rowOfModule(const ModuleDescriptor &module) const
{
    for (int i = 0; i < m_modules.size(); ++i)
        if (m_modules.at(i) == module)
            return i;
    return -1;
}

// Binding the same device again adds no second connection, so a report is still handled once. A
// null device connects nothing and leaves an empty list titled as having no module selected.
void IOPortsMonitorBaseWidget::setupWidget(DeviceDelegat *device)
{
    m_device = device;
    // Connected before the list reads the modules' states, so that no report the device thread
    // sends meanwhile is lost (the modules page does the same).
    if (device) {
        connect(device, &DeviceDelegat::moduleStateChanged_SIG, this,
                &IOPortsMonitorBaseWidget::moduleStateChanged_SLOT, Qt::UniqueConnection);
        connect(device, &DeviceDelegat::deviceDisconnected_SIG, this, &IOPortsMonitorBaseWidget::clearModules_SLOT,
                Qt::UniqueConnection);
    }
    fillModuleList();
}

void IOPortsMonitorBaseWidget::fillModuleList()
{
    const QList<ModuleDescriptor> modules = m_device ? m_device->getModules() : QList<ModuleDescriptor>();
    // The list's signals stay quiet while rows go and come: the page follows row 0 below.
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
    }
    m_modules.clear();
    for (const ModuleDescriptor &m : modules) {
        auto *item
                = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(moduleKindName(m.moduleType)).arg(m.moduleIndex));
        const bool active = m_device->getModuleState(m) == smsActive;
        // Appended once per item and in the same order, which is what lets a row number serve as
        // an index into m_modules.
        m_modules.append(m);
        {
            const QSignalBlocker block(m_list);
            m_list->addItem(item);
        }
        // The row can become current, which is what the page follows, but without the selectable
        // flag it does not join the selection. Rows of inactive modules stay in the list hidden,
        // so row numbers do not shift when a module changes state.
        item->setFlags(active ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        item->setHidden(!active);
    }
    if (m_list->count() > 0) {
        // Row 0 may already be current without a change signal; show its page either way.
        if (m_list->currentRow() == 0)
            moduleListItemChanged_SLOT(m_list->item(0), nullptr);
        else
            m_list->setCurrentRow(0);
    } else {
        // An empty list has no current row and sends no change signal, so the page left from
        // before is emptied here.
        m_portsBox->setTitle(tr("No module selected"));
        clearIOPortWidget();
    }
}

void IOPortsMonitorBaseWidget::clearModules_SLOT()
{
    {
        // With its signals live, the list could report a new current row while m_modules still
        // holds the old entries.
        const QSignalBlocker block(m_list);
        m_list->clear();
    }
    m_modules.clear();
    m_portsBox->setTitle(tr("No module selected"));
    clearIOPortWidget();
}

void IOPortsMonitorBaseWidget::moduleListItemChanged_SLOT(QListWidgetItem *current, QListWidgetItem *)
{
    // A change to no current item arrives as null and becomes row -1; it is logged and the page
    // stays as it is.
    const int row = current ? m_list->row(current) : -1;
    if (row < 0 || row >= m_modules.size()) {
        qCWarning(lcDiagnostics) << Q_FUNC_INFO << "module descriptor not found!";
        return;
    }
    showModuleIOPorts(m_modules.at(row));
}

void IOPortsMonitorBaseWidget::moduleStateChanged_SLOT(ModuleDescriptor module, SysModuleState state)
{
    const int row = rowOfModule(module);
    if (QListWidgetItem *item = row >= 0 ? m_list->item(row) : nullptr) {
        const bool active = state == smsActive;
        // The row has to be updated before the page is shown, because showModuleIOPorts takes a
        // hidden row to mean an inactive module.
        item->setFlags(active ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        item->setHidden(!active);
    }
    showModuleIOPorts(module);
}

void IOPortsMonitorBaseWidget::showModuleIOPorts(const ModuleDescriptor &module)
{
    const int row = rowOfModule(module);
    QListWidgetItem *item = row >= 0 ? m_list->item(row) : nullptr;
    // A module missing from the list is treated like an inactive one: the page is emptied rather
    // than built for it.
    if (item && !item->isHidden()) {
        m_portsBox->setTitle(
                tr("Module %1 [index:%2] IO Ports").arg(moduleKindName(module.moduleType)).arg(module.moduleIndex));
        setupIOPortWidget(module);
    } else {
        m_portsBox->setTitle(tr("No module selected"));
        clearIOPortWidget();
    }
}

void IOPortsMonitorBaseWidget::setupIOPortWidget(const ModuleDescriptor &module)
{
    // The device returns the ports of all modules in one list; those of this module are picked out
    // with their order kept, and that is the order of the boxes.
    const QList<IOPortDescriptor> all = m_device ? m_device->getIOPortsDescriptors() : QList<IOPortDescriptor>();
    QList<IOPortDescriptor> ports;
    for (const IOPortDescriptor &p : all)
        if (p.module == module)
            ports.append(p);
    if (ports.isEmpty()) {
        // Nothing of another module stays on a page titled with this one.
        qCWarning(lcDiagnostics) << Q_FUNC_INFO << "module doesn't have any IOPorts!";
        clearIOPortWidget();
        return;
    }
    // The old layout must be gone before setLayout below, which refuses a second layout on the
    // same page.
    clearIOPortWidget();
    auto *layout = new QVBoxLayout;
    addIOPortsWidgets(layout, ports);
    // Takes up the spare height so that the boxes sit at the top. Boxes added with stretch 0 keep
    // their height, while an analog box with stretch 1 shares the rest equally with this one.
    layout->addStretch(1);
    // The boxes were added to a layout that had no widget yet; setting it on the page makes them
    // the page's children.
    portsPage()->setLayout(layout);
}

void IOPortsMonitorBaseWidget::clearIOPortWidget()
{
    QWidget *page = portsPage();
    QLayout *layout = page ? page->layout() : nullptr;
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A layout item does not own its widget, so the two are deleted separately. Deleting a box
        // takes its pin widgets and their connections with it; for the stretch at the end widget()
        // is null and the delete does nothing.
        delete item->widget();
        delete item;
    }
    delete layout;
}

IOPortsMonitorWidget::IOPortsMonitorWidget(QWidget *parent) : IOPortsMonitorBaseWidget(parent) { }

void IOPortsMonitorWidget::addIOPortsWidgets(QVBoxLayout *layout, const QList<IOPortDescriptor> &ports)
{
    for (const IOPortDescriptor &port : ports) {
        const bool output = port.portDirection == OutputPort;
        QString title;
        // Pins fill a grid row by row. With 3 columns pin 4 lands in row 1, column 1; with the 16
        // of a digital port pin 17 does. Analog ports ignore this and use a single row.
        int columns = 3;
        int stretch = 0;
        switch (port.portType) {
        case DigitalPort:
            title = output ? tr("Digital Output Port") : tr("Digital Input Port");
            columns = 16;
            break;
        case AnalogPort:
            title = output ? tr("Analog Output Port") : tr("Analog Input Port");
            stretch = 1;
            break;
        case PositionPort:
            title = tr("Position Port");
            break;
        case VelocityPort:
            title = tr("Velocity Port");
            break;
        case AnglePort:
            title = tr("Angle Port");
            break;
        default:
            qCWarning(lcDiagnostics) << Q_FUNC_INFO << "Unsupported IO port type! " << int(port.portType);
            // Continues the loop over the ports, not the switch, so an unsupported port gets no
            // box and the others still do.
            continue;
        }
        auto *box = new QGroupBox(title);
        QGridLayout *grid = nullptr;
        QHBoxLayout *row = nullptr;
        // Exactly one of row and grid is set, and the code below tells the two cases apart by
        // testing row.
        if (port.portType == AnalogPort)
            row = new QHBoxLayout;
        else
            grid = new QGridLayout;
        // If the device is gone the count is 0 and the box stays empty.
        const int count = m_device ? m_device->getIOPortPinsNr(port) : 0;
        for (int i = 0; i < count; ++i) {
            const IOPinDescriptor pin(port, i);
            IOWidget *w = nullptr;
            switch (port.portType) {
            case DigitalPort:
                if (output && port.module.moduleType == SysModuleTST) {
                    w = new DigitalIOWidgetClickable(true);
                    // clicked_SIG is overloaded, so the overload has to be named: digital clicks
                    // carry the pin, analog ones the pin and a value.
                    connect(w, qOverload<IOPinDescriptor>(&IOWidget::clicked_SIG), this,
                            &IOPortsMonitorWidget::dioPinClicked_SLOT, Qt::UniqueConnection);
                } else {
                    w = new DigitalIOWidget;
                }
                break;
            case AnalogPort:
                w = new AnalogIOWidgetClickable(output);
                connect(w, qOverload<IOPinDescriptor, float>(&IOWidget::clicked_SIG), this,
                        &IOPortsMonitorWidget::aioPinClicked_SLOT, Qt::UniqueConnection);
                break;
            case PositionPort:
                w = new PositionIOWidget;
                break;
            case VelocityPort:
                w = new VelocityIOWidget;
                break;
            // Just angle ports get here, since the switch above has already skipped unsupported
            // types.
            default:
                w = new AngleIOPortWidget;
                break;
            }
            // Ties the new widget to its device and pin; the connections for clicks are already in
            // place by then.
            w->setupWidget(m_device, pin);
            if (row)
                row->addWidget(w, 1);
            else
                grid->addWidget(w, i / columns, i % columns);
        }
        // The cast gives both branches one type, which the conditional operator needs.
        box->setLayout(row ? static_cast<QLayout *>(row) : grid);
        layout->addWidget(box, stretch);
    }
}

void IOPortsMonitorWidget::dioPinClicked_SLOT(IOPinDescriptor pin)
{
    // The pin alone does not tell its state, so it is read from the widget that was clicked.
    // sender() is null on a direct call, and nothing is sent then.
    auto *w = qobject_cast<DigitalIOWidgetClickable *>(sender());
    if (!w || !m_device)
        return;
    const bool on = w->isOn();
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "DIO widget clicked!, state:" << on;
    // A click asks for the opposite of the state shown: 0 for a pin that is on, 1 for one that is
    // off. The widget's own state is not changed here.
    Q_EMIT m_device->setIOValue_SIG(pin, IOPinVal(int32_t(on ? 0 : 1)));
}

// The value to write comes with the signal, so the sender is checked for its type but not read.
void IOPortsMonitorWidget::aioPinClicked_SLOT(IOPinDescriptor pin, float value)
{
    if (!qobject_cast<AnalogIOWidgetClickable *>(sender()) || !m_device)
        return;
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "AIO widget clicked!, value:" << value;
    Q_EMIT m_device->setIOValue_SIG(pin, IOPinVal::fromFloat(value));
}
