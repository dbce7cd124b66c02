#pragma once

#include "config/descriptor.h"
#include "machine/moduletypes.h"

#include <QGroupBox>
#include <QMap>
#include <QPointer>
#include <cstdint>

class DeviceDelegat;
class QTableWidget;

// The modules page: one read-only row per module of the connected controller (name, bus,
// index, state, firmware version), built once at binding and then kept up to date from the
// facade's module state and version reports. Rows are matched to reports by descriptor value.
class SysModInfoWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit SysModInfoWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device);

    // A module's firmware version as the operator reads it: the controller's with three
    // decimals (3406 reads 3.406), an extension module's with two (105 reads 1.05); "-" for 0.
    static QString versionText(SysModuleType type, uint16_t version);
    // A module's state as the Status column says it (active, bootloader, else "-").
    static QString statusText(int state);
    // The row that shows `module`, -1 when none does.
    int rowOf(const ModuleDescriptor &module) const;
    QTableWidget *table() const { return m_table; }

private Q_SLOTS:
    void moduleStateChanged_SLOT(ModuleDescriptor module, SysModuleState state);
    void moduleFmwVersionChanged_SLOT(ModuleDescriptor module, uint16_t version);

private:
    QTableWidget *m_table = nullptr;
    double m_scale = 1.0;
    QPointer<DeviceDelegat> m_device;
    QMap<int, ModuleDescriptor> m_rows;
};
