/*
 * Builds the simulator's configuration as nested tabs: general settings beside the modules, then a
 * tab per accepted module, and within it a form per motion kit. The tabs are created in the
 * constructors from the engine's module list and kit counts at that moment. In each form, values
 * are read through the device facade and edits go back to it as requests, while change reports
 * come from the device object. Where no engine is passed, the global instance is used.
 */
#include "settings/simulatormodulespage.h"

#include "device/device.h"
#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "settings/modulespage.h"
#include "settings/settingsnumber.h"
#include "settings/simulatorpage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

// Builds the three switch position fields of one motion kit. A table of member pointers pairs each
// field with its getter, request signal and change report, so one loop wires all rows; the three
// pointers in a row must concern the same switch.
VirtMkConfWidget::VirtMkConfWidget(const MotionKitDescriptor &kit, QWidget *parent, Engine *engine)
    : QWidget(parent), m_kit(kit)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VirtMkConfWidget"));
    resize(277, 103);
    setWindowTitle(tr("Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    Engine *e = engine ? engine : Engine::getInstance();
    DeviceDelegat *d = e->getDeviceDelegat();
    // The facade does not relay the virtual switches' reports; the device object carries them.
    Device *device = e->getDevice();
    using Read = double (DeviceDelegat::*)(const MotionKitDescriptor &) const;
    using Request = void (DeviceDelegat::*)(MotionKitDescriptor, double);
    using Notice = void (Device::*)(MotionKitDescriptor, double);
    const struct
    {
        int row;
        const char *label;
        QString text;
        const char *edit;
        const char *unit;
        Read read;
        Request request;
        Notice notice;
    } rows[] = {
            {0, "label", tr("Home Switch Position"), "homeSwPos", "homeUnit", &DeviceDelegat::getMotionKitVirtHomeSwPos,
             &DeviceDelegat::setMotionKitVirtHomeSwPos_SIG, &Device::motionKitVirtHomeSwPosChanged_SIG},
            {2, "label_3", tr("+ Limit switch Position"), "limitPlusSwPos", "limitPlusUnit",
             &DeviceDelegat::getMotionKitVirtLimitPlusSwPos, &DeviceDelegat::setMotionKitVirtLimitPlusSwPos_SIG,
             &Device::motionKitVirtLimitPlusSwPosChanged_SIG},
            {3, "label_4", tr("- Limit switch Position"), "limitMinusSwPos", "limitMinusUnit",
             &DeviceDelegat::getMotionKitVirtLimitMinusSwPos, &DeviceDelegat::setMotionKitVirtLimitMinusSwPos_SIG,
             &Device::motionKitVirtLimitMinusSwPosChanged_SIG},
    };
    for (const auto &r : rows) {
        auto *label = new QLabel(r.text, this);
        label->setObjectName(QLatin1String(r.label));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(r.edit));
        auto *unit = new QLabel(tr("mm"), this);
        unit->setObjectName(QLatin1String(r.unit));
        grid->addWidget(label, r.row, 0);
        grid->addWidget(edit, r.row, 1);
        grid->addWidget(unit, r.row, 2);
        // The handlers outlive this constructor, so they capture copies of the kit and of the
        // member pointers rather than references into the local table.
        const MotionKitDescriptor k = m_kit;
        // Without a device object the field still shows its value and sends edits, but does not
        // follow later changes. The report goes to the form of every kit, hence the comparison
        // inside; with the field as context, the connection ends when the field is destroyed.
        if (device)
            connect(device, r.notice, edit, [edit, k](MotionKitDescriptor kitNotified, double v) {
                if (kitNotified == k)
                    showFieldText(edit, QString::number(v, 'g', 6));
            });
        const Read read = r.read;
        const Request request = r.request;
        // Any finite number is sent, zero and negative ones included. Unreadable text returns
        // false, and the revert function shows the stored value again. Fields show six significant
        // digits, so 123.4567 appears as 123.457; that rounded text is not sent back unless the
        // operator changes it.
        bindOperatorEdit(
                edit,
                [d, k, request](const QString &t) {
                    const auto v = parseSettingsNumber(t);
                    if (v)
                        Q_EMIT(d->*request)(k, *v);
                    return bool(v);
                },
                [edit, d, k, read] { showFieldText(edit, QString::number((d->*read)(k), 'g', 6)); });
        showFieldText(edit, QString::number((d->*read)(k), 'g', 6));
    }
}

// Makes one tab per kit, numbered from 0 as in the kit descriptors. The tab title is looked up
// under the translation context of VirtMkConfWidget, so its translation must be kept there.
VirtMksConfWidget::VirtMksConfWidget(const ModuleDescriptor &module, int kitsCount, QWidget *parent, Engine *engine)
    : QWidget(parent), m_tabs(new QTabWidget)
{
    for (int i = 0; i < kitsCount; ++i)
        m_tabs->addTab(new VirtMkConfWidget(MotionKitDescriptor(module, i), this, engine),
                       QCoreApplication::translate("VirtMkConfWidget", "MotionKit ") + QString::number(i));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

// A module without motion kits gets no kit tab, which leaves its tab widget empty.
VirtModuleConfWidget::VirtModuleConfWidget(const ModuleDescriptor &module, QWidget *parent, Engine *engine)
    : QWidget(parent), m_tabs(new QTabWidget)
{
    Engine *e = engine ? engine : Engine::getInstance();
    const int kits = e->getDeviceDelegat()->getModuleMotionKitsNr(module);
    if (kits > 0)
        m_tabs->addTab(new VirtMksConfWidget(module, kits, nullptr, e), tr("Motion Kits"));
    resize(700, 850);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

// Shows only modules of the two accepted types, in the order of the engine's list; others are
// skipped. The types are compared as int, matching the list's element type.
VirtModulesConfWidget::VirtModulesConfWidget(QWidget *parent, Engine *engine) : QWidget(parent), m_tabs(new QTabWidget)
{
    Engine *e = engine ? engine : Engine::getInstance();
    const QList<int> accepted = {SysModuleIP, SysModuleENC};
    for (const ModuleDescriptor &module : e->getModuleList()) {
        if (accepted.contains(int(module.moduleType)))
            m_tabs->addTab(new VirtModuleConfWidget(module, this, e), moduleKindName(module.moduleType));
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

// The two pages are created without a parent; addTab takes ownership of them, and the layout does
// the same for the tab widget.
VirtConfigWidget::VirtConfigWidget(QWidget *parent, Engine *engine) : QWidget(parent), m_tabs(new QTabWidget)
{
    setObjectName(QStringLiteral("VirtConfigWidget"));
    Engine *e = engine ? engine : Engine::getInstance();
    m_tabs->addTab(new SimulatorConfigWidget(nullptr, e), tr("General"));
    m_tabs->addTab(new VirtModulesConfWidget(nullptr, e), tr("Modules"));
    resize(minimumSizeHint());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}
