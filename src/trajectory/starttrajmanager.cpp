#include "trajectory/starttrajmanager.h"
#include "config/confignumber.h"

#include "config/configlist.h"
#include "trajectory/trajectorylog.h"

#include <cmath>

namespace {

ConfigList *valueNode(const QString &name, const QString &value)
{
    return new ConfigList(name, value);
}

// The direct child of that name (the node's own name is not a key of its subtree).
ConfigList *keyOf(const ConfigList *node, const QString &name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        ConfigList *c = node->getChild(i);
        if (c && c->getName() == name)
            return c;
    }
    return nullptr;
}

} // namespace

void registerStartTrajMetaTypes()
{
    qRegisterMetaType<StartTrajMode>("StartTrajMode");
    qRegisterMetaType<AccessMode>("AccessMode");
    qRegisterMetaType<SpindleReact>("SpindleReact");
}

StartTrajManager::StartTrajManager(QObject *parent) : QObjectConf(parent)
{
    m_configName = QStringLiteral("startTrajManager");
}

StartTrajManager::~StartTrajManager() = default;

QString StartTrajManager::modeText(StartTrajMode mode)
{
    return mode == StartTrajMode::Exact ? QStringLiteral("exac") : QStringLiteral("access");
}

QString StartTrajManager::accessText(AccessMode access)
{
    return access == AccessMode::Straight ? QStringLiteral("direct") : QStringLiteral("safeZPos");
}

QString StartTrajManager::spindleText(SpindleReact react)
{
    switch (react) {
    case SpindleReact::CW:
        return QStringLiteral("cwOn");
    case SpindleReact::CCW:
        return QStringLiteral("ccwOn");
    default:
        return QStringLiteral("none");
    }
}

ConfigList *StartTrajManager::getConfig()
{
    auto *node = new ConfigList(QStringLiteral("startTrajManager"), QString());
    node->addChild(valueNode(QStringLiteral("mode"), modeText(getMode())));
    node->addChild(valueNode(QStringLiteral("access"), accessText(getAccess())));
    node->addChild(valueNode(QStringLiteral("showWindow"), configBoolText(getShowWindow())));
    node->addChild(valueNode(QStringLiteral("flootOn"), configBoolText(getFloodOn())));
    node->addChild(valueNode(QStringLiteral("mistOn"), configBoolText(getMistOn())));
    node->addChild(valueNode(QStringLiteral("showPrevView"), configBoolText(getShowPrevView())));
    node->addChild(valueNode(QStringLiteral("safeZPos"), QString::number(getSafeZPos(), 'g', 6)));
    node->addChild(valueNode(QStringLiteral("spindleOn"), spindleText(getSpindleOn())));
    node->addChild(valueNode(QStringLiteral("spindleOff"), configBoolText(getSpindleOff())));
    node->addChild(valueNode(QStringLiteral("coolOff"), configBoolText(getCoolOff())));
    return node;
}

void StartTrajManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(QStringLiteral("startTrajManager"));
    if (!node)
        return;
    const auto isTrue = [](const ConfigList *c) {
        return c->getValue() == QLatin1String("true");
    };
    if (const ConfigList *c = keyOf(node, QStringLiteral("mode")))
        setMode_SLOT(c->getValue().toLower() == QLatin1String("exac") ? StartTrajMode::Exact : StartTrajMode::Access);
    if (const ConfigList *c = keyOf(node, QStringLiteral("access")))
        setAccess_SLOT(c->getValue().toLower() == QLatin1String("direct") ? AccessMode::Straight : AccessMode::SafeZ);
    if (const ConfigList *c = keyOf(node, QStringLiteral("showWindow")))
        setShowWindow_SLOT(isTrue(c));
    if (const ConfigList *c = keyOf(node, QStringLiteral("spindleOn"))) {
        const QString v = c->getValue();
        setSpindleOn_SLOT(v == QLatin1String("cwOn")    ? SpindleReact::CW
                          : v == QLatin1String("ccwOn") ? SpindleReact::CCW
                                                        : SpindleReact::None);
    }
    if (const ConfigList *c = keyOf(node, QStringLiteral("flootOn")))
        setFloodOn_SLOT(isTrue(c));
    if (const ConfigList *c = keyOf(node, QStringLiteral("mistOn")))
        setMistOn_SLOT(isTrue(c));
    if (const ConfigList *c = keyOf(node, QStringLiteral("showPrevView")))
        setShowPrevView_SLOT(isTrue(c));
    if (const ConfigList *c = keyOf(node, QStringLiteral("safeZPos"))) {
        bool ok = false;
        const double z = c->getValue().toDouble(&ok);
        if (ok && std::isfinite(z))
            setSafeZPos_SLOT(z);
    }
    if (const ConfigList *c = keyOf(node, QStringLiteral("spindleOff")))
        setSpindleOff_SLOT(isTrue(c));
    if (const ConfigList *c = keyOf(node, QStringLiteral("coolOff")))
        setCoolOff_SLOT(isTrue(c));
}

void StartTrajManager::emitAllValues()
{
    Q_EMIT modeChanged_SIG(getMode());
    Q_EMIT accessChanged_SIG(getAccess());
    Q_EMIT showWindowChanged_SIG(getShowWindow());
    Q_EMIT spindleOnChanged_SIG(getSpindleOn());
    Q_EMIT floodOnChanged_SIG(getFloodOn());
    Q_EMIT mistOnChanged_SIG(getMistOn());
    Q_EMIT safeZPosChanged_SIG(getSafeZPos());
    Q_EMIT spindleOffChanged_SIG(getSpindleOff());
    Q_EMIT coolOffChanged_SIG(getCoolOff());
    Q_EMIT showPrevViewChanged_SIG(getShowPrevView());
}

void StartTrajManager::setMode_SLOT(StartTrajMode mode)
{
    m_mode.store(mode);
    Q_EMIT modeChanged_SIG(mode);
}

void StartTrajManager::setAccess_SLOT(AccessMode access)
{
    m_access.store(access);
    Q_EMIT accessChanged_SIG(access);
}

void StartTrajManager::setShowWindow_SLOT(bool show)
{
    m_showWindow.store(show);
    Q_EMIT showWindowChanged_SIG(show);
}

void StartTrajManager::setSpindleOn_SLOT(SpindleReact react)
{
    m_spindleOn.store(react);
    Q_EMIT spindleOnChanged_SIG(react);
}

void StartTrajManager::setFloodOn_SLOT(bool on)
{
    m_floodOn.store(on);
    Q_EMIT floodOnChanged_SIG(on);
}

void StartTrajManager::setMistOn_SLOT(bool on)
{
    m_mistOn.store(on);
    Q_EMIT mistOnChanged_SIG(on);
}

void StartTrajManager::setSafeZPos_SLOT(double z)
{
    // A height that is not a number would send the access moves anywhere.
    if (!std::isfinite(z)) {
        qCWarning(lcTrajectory) << "StartTrajManager: safe Z" << z << "refused";
        return;
    }
    m_safeZPos.store(z);
    Q_EMIT safeZPosChanged_SIG(z);
}

void StartTrajManager::setCoolOff_SLOT(bool on)
{
    m_coolOff.store(on);
    Q_EMIT coolOffChanged_SIG(on);
}

void StartTrajManager::setSpindleOff_SLOT(bool on)
{
    m_spindleOff.store(on);
    Q_EMIT spindleOffChanged_SIG(on);
}

void StartTrajManager::setShowPrevView_SLOT(bool show)
{
    m_showPrevView.store(show);
    Q_EMIT showPrevViewChanged_SIG(show);
}
