/*
 * Passes binding, unbinding, pin queries and configuration through a tree of signals and nested
 * containers. Each operation handles the container's own signals first and then recurses into the
 * nested containers. initialize() fills both lists through the virtual hooks and then connects the
 * change signals, so that a change deep in the tree reaches the outermost container.
 */
#include "machine/iosignalscontainer.h"
#include "machine/machinelog.h"

#include "config/configlist.h"

#include <QDebug>

IOSignalsContainer::IOSignalsContainer(QObject *parent) : QObjectConf(parent)
{
    if (!parent)
        qCWarning(lcMachine) << Q_FUNC_INFO << "parent is nullptr!";
}

IOSignalsContainer::~IOSignalsContainer()
{
    // Signals and nested containers belong to their Qt parent; the lists only forget them.
    for (IOSignal *s : qAsConst(m_ioSignals)) {
        // This runs before the QObject base destructor deletes the children, so a listed child can
        // still be asked for its parent unless it was deleted earlier.
        if (s && !s->parent())
            qCWarning(lcMachine) << Q_FUNC_INFO << "signal has no parent!";
    }
    for (IOSignalsContainer *c : qAsConst(m_signalsContainers)) {
        if (c && !c->parent())
            qCWarning(lcMachine) << Q_FUNC_INFO << "signals container has no parent!";
    }
    m_ioSignals.clear();
    m_signalsContainers.clear();
}

void IOSignalsContainer::addSignal(IOSignal *signal)
{
    m_ioSignals.append(signal);
}

void IOSignalsContainer::addSignalsContainer(IOSignalsContainer *container)
{
    m_signalsContainers.append(container);
}

void IOSignalsContainer::initialize()
{
    // The order matters: objects must exist before they are added, and connectSignals() relays
    // only what is in the lists by then. A second call would run the hooks and connect everything
    // again.
    createSignals();
    addSignals();
    createSignalsContainers();
    addSignalsContainers();
    connectSignals();
}

void IOSignalsContainer::connectSignals()
{
    for (IOSignal *s : qAsConst(m_ioSignals))
        relayIOSignalChanges(s, this);
    for (IOSignalsContainer *c : qAsConst(m_signalsContainers))
        relayIOSignalChanges(c, this);
}

void IOSignalsContainer::setIOSignal(const IOSignalDescriptor &descriptor, const IOPinDescriptor &pin, bool inverted)
{
    // The request goes to all signals, with no search for the matching one here; the descriptor
    // travels along for them to compare.
    for (IOSignal *s : qAsConst(m_ioSignals))
        s->setIOSignal(descriptor, pin, inverted);
    for (IOSignalsContainer *c : qAsConst(m_signalsContainers))
        c->setIOSignal(descriptor, pin, inverted);
}

void IOSignalsContainer::resetIOSignal(const IOSignalDescriptor &descriptor)
{
    for (IOSignal *s : qAsConst(m_ioSignals))
        s->resetIOSignal(descriptor);
    for (IOSignalsContainer *c : qAsConst(m_signalsContainers))
        c->resetIOSignal(descriptor);
}

bool IOSignalsContainer::isIOPinInUse(const IOPinDescriptor *pin) const
{
    for (IOSignal *s : m_ioSignals) {
        if (s->isSetTo(pin))
            return true;
    }
    for (IOSignalsContainer *c : m_signalsContainers) {
        if (c->isIOPinInUse(pin))
            return true;
    }
    return false;
}

QList<IOSignal *> IOSignalsContainer::getAllSignals() const
{
    // Own signals come before those of nested containers. The pointers stay owned by their Qt
    // parents.
    QList<IOSignal *> all = m_ioSignals;
    for (IOSignalsContainer *c : m_signalsContainers)
        all += c->getAllSignals();
    return all;
}

ConfigList *IOSignalsContainer::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    for (IOSignal *s : qAsConst(m_ioSignals))
        node->addChild(s->getConfig());
    for (IOSignalsContainer *c : qAsConst(m_signalsContainers))
        node->addChild(c->getConfig());
    return node;
}

void IOSignalsContainer::setConfig(ConfigList *config)
{
    if (!config)
        return;
    // The children get this container's node, not the outer one, which mirrors the nesting built
    // by getConfig(). A missing node leaves the present bindings untouched.
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    for (IOSignal *s : qAsConst(m_ioSignals))
        s->setConfig(node);
    for (IOSignalsContainer *c : qAsConst(m_signalsContainers))
        c->setConfig(node);
}
