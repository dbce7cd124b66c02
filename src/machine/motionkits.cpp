#include "machine/motionkits.h"
#include "machine/machinelog.h"

#include "config/configlist.h"
#include "machine/machinelimits.h"

#include <QDebug>

MotionKits::MotionKits(const ModuleDescriptor &module, int count, QObject *parent)
    : QObjectConf(parent), m_module(module)
{
    m_configName = QStringLiteral("motionKits");
    setObjectName(m_configName);
    const int n = capReportedCount(count, kMaxMotionKitsPerModule, "motion kits");
    for (int i = 0; i < n; ++i) {
        const MotionKitDescriptor d(module, i);
        auto *kit = new MotionKit(d, this);
        m_kits.insert(d, kit);
        relayMotionKitSignals(kit, this);
    }
}

MotionKits::~MotionKits()
{
    for (MotionKit *kit : qAsConst(m_kits))
        delete kit;
    m_kits.clear();
}

// ---------------------------------------------------------------- per-kit forwarders

#define KESTRIN_KITS_GETTER(Type, Name) \
    Type MotionKits::get##Name(const MotionKitDescriptor &kit) const \
    { \
        MotionKit *k = getMotionKit(kit); \
        return k ? k->get##Name() : Type(); \
    }
#define KESTRIN_KITS_SETTER(Type, Name) \
    void MotionKits::set##Name(const MotionKitDescriptor &kit, Type value) \
    { \
        if (MotionKit *k = getMotionKit(kit)) \
            k->set##Name(value); \
    }
#include "machine/motionkitaccessors.inc"
#undef KESTRIN_KITS_GETTER
#undef KESTRIN_KITS_SETTER

PIDRegSettings MotionKits::getPidSettings(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k ? k->getPidSettings() : PIDRegSettings();
}

FeedbackType MotionKits::getFeedbackType(const MotionKitDescriptor &kit) const
{
    if (MotionKit *k = getMotionKit(kit))
        return k->getFeedbackType();
    qCWarning(lcMachine) << Q_FUNC_INFO << "getFeedbackType returned, but motionkit not found!";
    return FeedbackType(0);
}

IOSignal *MotionKits::getHomeIOSignal(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k ? k->getHomeIOSignal() : nullptr;
}

IOSignal *MotionKits::getIndexIOSignal(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k ? k->getIndexIOSignal() : nullptr;
}

IOSignal *MotionKits::getLimitPlusIOSignal(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k ? k->getLimitPlusIOSignal() : nullptr;
}

IOSignal *MotionKits::getLimitMinusIOSignal(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k ? k->getLimitMinusIOSignal() : nullptr;
}

void MotionKits::setPidSettings(const MotionKitDescriptor &kit, const PIDRegSettings &pid)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setPidSettings(pid);
}

void MotionKits::setAutotunedPid(const MotionKitDescriptor &kit, double kp, double ki, double kff0, double kff1,
                                 int alarmTh)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setAutotunedPid(kp, ki, kff0, kff1, alarmTh);
}

void MotionKits::setFeedbackType(const MotionKitDescriptor &kit, FeedbackType type)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setFeedbackType(type);
}

void MotionKits::setMaxOutFreq(const MotionKitDescriptor &kit, uint32_t freq)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setMaxOutFreq(freq);
}

void MotionKits::setTestMode(const MotionKitDescriptor &kit, bool mode)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setTestMode(mode);
}

void MotionKits::setTestOutput(const MotionKitDescriptor &kit, float value)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setTestOutput(value);
}

// ---------------------------------------------------------------- simulation

void MotionKits::startTimer(const MotionKitDescriptor &kit)
{
    if (MotionKit *k = getMotionKit(kit))
        k->startUpdateTimer();
}

void MotionKits::stopTimer(const MotionKitDescriptor &kit)
{
    if (MotionKit *k = getMotionKit(kit))
        k->stopUpdateTimer();
}

void MotionKits::jog(const MotionKitDescriptor &kit, float velocity)
{
    if (MotionKit *k = getMotionKit(kit))
        k->jog(velocity);
}

void MotionKits::moveTo(const MotionKitDescriptor &kit, float position, float velocity)
{
    if (MotionKit *k = getMotionKit(kit))
        k->moveTo(position, velocity);
}

bool MotionKits::isMoveFinished(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k && k->isMoveFinished();
}

bool MotionKits::isIdle(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k && k->isIdle();
}

int MotionKits::isExternalMode(const MotionKitDescriptor &kit) const
{
    MotionKit *k = getMotionKit(kit);
    return k ? k->getExtRefMode() : 1;
}

void MotionKits::setState(const MotionKitDescriptor &kit, int mode)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setState(mode);
}

void MotionKits::setMotionPosition(const MotionKitDescriptor &kit, float position)
{
    if (MotionKit *k = getMotionKit(kit))
        k->setMotionPosition(position);
}

// ---------------------------------------------------------------- all kits

QList<const MotionKitDescriptor *> MotionKits::getMotionKitsDescriptors() const
{
    QList<const MotionKitDescriptor *> list;
    for (auto it = m_kits.cbegin(); it != m_kits.cend(); ++it)
        list.append(&it.key());
    return list;
}

QList<IOSignal *> MotionKits::getIOSignals() const
{
    QList<IOSignal *> list;
    for (MotionKit *k : m_kits)
        list += k->getIOSignals();
    return list;
}

bool MotionKits::isIOPinInUse(const IOPinDescriptor &pin) const
{
    for (MotionKit *k : m_kits) {
        if (k->isIOPinInUse(pin))
            return true;
    }
    return false;
}

void MotionKits::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    // Only signals owned by a kit of this module are taken.
    const auto &owner = signal.owner;
    if (!owner || owner->getKind() != Descriptor::KindMotionKit)
        return;
    for (MotionKit *k : qAsConst(m_kits)) {
        if (k->getDescriptor() == *owner) {
            k->setIOSignal(signal, pin, inverted);
            return;
        }
    }
}

void MotionKits::resetIOSignal(const IOSignalDescriptor &signal)
{
    for (MotionKit *k : qAsConst(m_kits))
        k->resetIOSignal(signal);
}

// ---------------------------------------------------------------- configuration

void MotionKits::emitAllValues()
{
    for (MotionKit *k : qAsConst(m_kits))
        k->emitAllValues();
}

ConfigList *MotionKits::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    for (MotionKit *k : qAsConst(m_kits))
        node->addChild(k->getConfig());
    return node;
}

void MotionKits::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    const QString prefix = QStringLiteral("motionKit_");
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *child = node->getChild(i);
        const QString name = child->getName();
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok, 10);
        if (!ok)
            continue;
        if (MotionKit *k = getMotionKit(MotionKitDescriptor(m_module, n)))
            k->setConfig(child);
    }
}
