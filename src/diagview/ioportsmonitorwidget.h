#pragma once

#include "config/descriptor.h"
#include "machine/moduletypes.h"

#include <QGroupBox>
#include <QList>
#include <QPointer>

class DeviceDelegat;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QVBoxLayout;

// The IO ports of one module of the connected controller at a time: the module list on the
// left (a row per module, shown while the module is active), one box per IO port of the chosen
// module on the right. Modules are kept as values and matched to the facade's reports by value;
// the list and the page are emptied when the controller disconnects.
class IOPortsMonitorBaseWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit IOPortsMonitorBaseWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device);
    // Rebuilds the port page for one module.
    void setupIOPortWidget(const ModuleDescriptor &module);

    QListWidget *moduleList() const { return m_list; }
    QGroupBox *portsBox() const { return m_portsBox; }
    QWidget *portsPage() const;
    DeviceDelegat *device() const;
    // The module a list row stands for (a default descriptor for a row outside the list).
    ModuleDescriptor moduleOfRow(int row) const;

protected Q_SLOTS:
    void moduleListItemChanged_SLOT(QListWidgetItem *current, QListWidgetItem *previous);
    void moduleStateChanged_SLOT(ModuleDescriptor module, SysModuleState state);
    // Forgets the modules and empties the page (the controller disconnected).
    void clearModules_SLOT();

protected:
    // Fills `layout` with one box per port, in the order of `ports`.
    virtual void addIOPortsWidgets(QVBoxLayout *layout, const QList<IOPortDescriptor> &ports) = 0;

    QPointer<DeviceDelegat> m_device;

private:
    void fillModuleList();
    void showModuleIOPorts(const ModuleDescriptor &module);
    void clearIOPortWidget();
    int rowOfModule(const ModuleDescriptor &module) const;

    QListWidget *m_list = nullptr;
    QGroupBox *m_portsBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<ModuleDescriptor> m_modules; // row i of the list shows m_modules[i]
};

// The monitor with its pin widgets: digital outputs of a tester module and analog outputs can be
// clicked; a click becomes a pin write request to the facade.
class IOPortsMonitorWidget : public IOPortsMonitorBaseWidget
{
    Q_OBJECT
public:
    explicit IOPortsMonitorWidget(QWidget *parent = nullptr);

private Q_SLOTS:
    void dioPinClicked_SLOT(IOPinDescriptor pin);
    void aioPinClicked_SLOT(IOPinDescriptor pin, float value);

protected:
    void addIOPortsWidgets(QVBoxLayout *layout, const QList<IOPortDescriptor> &ports) override;
};
