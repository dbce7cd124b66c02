/*
 * Keeps key sequences per window, group and function, and moves them between the profile's config
 * tree and a keyboard layer, when one has joined. Without a layer, setConfig checks the tree and
 * stores it here. With one, setConfig sends the tree through applyOnHost to the layer's thread,
 * and the stored groups change when the layer calls publishKeyNode. One non-recursive mutex guards
 * the groups and the host pointers, so it must be free whenever the layer or another locking
 * method is called.
 */
#include "engine/keyeventsmanager.h"
#include "engine/enginelog.h"

#include "config/configlist.h"

#include <QKeySequence>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

namespace {
const QString kKeyEventsConfigName = QStringLiteral("KeyEventsManager");
const QString kSequencesName = QStringLiteral("KeySequencesManager");

// A key group's stored functions: name and sequence text, in file order.
using Functions = QList<QPair<QString, QString>>;

// A sequence text Qt reads whole: every chord names a key it knows.
bool isReadableSequence(const QString &text)
{
    // Each element combines a key with its modifiers, so the modifiers are masked off before the
    // key is tested: "Ctrl+S" leaves Key_S and passes. A chord with modifiers but no key leaves 0
    // and fails.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return false;
    for (int i = 0; i < sequence.count(); ++i) {
        const int key = sequence[uint(i)] & ~int(Qt::KeyboardModifierMask);
        if (key == 0 || key == Qt::Key_unknown)
            return false;
    }
    return true;
}
// How long a stored node waits for the keyboard layer's thread to apply it.
constexpr int kApplyWaitMs = 10000;

// Compares name, value and children recursively. Child order counts, so the same functions in
// another order make a different tree and are applied again.
bool sameTree(const ConfigList &a, const ConfigList &b)
{
    if (a.getName() != b.getName() || a.getValue() != b.getValue() || a.childCount() != b.childCount())
        return false;
    for (int i = 0; i < a.childCount(); ++i) {
        if (!sameTree(*a.getChild(i), *b.getChild(i)))
            return false;
    }
    return true;
}

// Searches direct children only and returns the first match, or null. The node itself must not be
// null.
const ConfigList *childNamed(const ConfigList *node, const QString &name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == name)
            return node->getChild(i);
    }
    return nullptr;
}
} // namespace

// Lists rather than maps, so that the order and any repeated names survive a round trip through
// the profile.
struct KeyEventsManager::Window
{
    QString name;
    // Key groups in file order, each with its functions.
    QList<QPair<QString, Functions>> groups;
};

KeyEventsManager *KeyEventsManager::instance()
{
    static KeyEventsManager manager;
    return &manager;
}

KeyEventsManager::KeyEventsManager(QObject *parent) : QObjectConf(parent)
{
    KeyEventsManager::setDefaultConfigName();
    setObjectName(kKeyEventsConfigName);
    // The windows are created here once. Afterwards only their groups change.
    for (const QString &name : windowNames()) {
        auto window = std::make_unique<Window>();
        window->name = name;
        m_windows.push_back(std::move(window));
    }
}

KeyEventsManager::~KeyEventsManager() = default;

void KeyEventsManager::setDefaultConfigName()
{
    m_configName = kKeyEventsConfigName;
}

QStringList KeyEventsManager::windowNames()
{
    return {QStringLiteral("Main window"), QStringLiteral("GUI editor")};
}

QString KeyEventsManager::getKeySequence(const QString &window, const QString &group, const QString &function) const
{
    // The window is matched by its plain name, as windowNames gives it. Group and function are
    // normalised first, because they are stored under their config node names. With repeated names
    // the first match wins.
    QMutexLocker lock(&m_mutex);
    for (const auto &w : m_windows) {
        if (w->name != window)
            continue;
        for (const auto &g : w->groups) {
            if (g.first != normaliseConfigName(group))
                continue;
            for (const auto &f : g.second) {
                if (f.first == normaliseConfigName(function))
                    return f.second;
            }
        }
    }
    return QString();
}

// The caller owns the returned tree. The method locks the mutex itself, so it must not be called
// with the mutex held.
ConfigList *KeyEventsManager::getConfig()
{
    auto *root = new ConfigList(m_configName, QString());
    QMutexLocker lock(&m_mutex);
    for (const auto &w : m_windows) {
        auto *window = new ConfigList(w->name, QString());
        // Written even for a window without groups. Read back by setConfig, an empty node clears
        // the window's groups, while a missing one leaves them as they were.
        auto *sequences = new ConfigList(kSequencesName, QString());
        for (const auto &g : w->groups) {
            auto *group = new ConfigList(g.first, QString());
            for (const auto &f : g.second)
                group->addChild(new ConfigList(f.first, f.second));
            sequences->addChild(group);
        }
        window->addChild(sequences);
        root->addChild(window);
    }
    return root;
}

void KeyEventsManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // The lock is released before anything else here, since getConfig, applyOnHost and the
        // layer's publishKeyNode each take it again.
        if (m_host) {
            // The keyboard layer reads the node function by function; it then hands back
            // what it holds.
            lock.unlock();
            // What the layer handed back last, applied again, changes nothing: no wait for the
            // GUI thread (which may be the one waiting for this thread).
            const std::unique_ptr<ConfigList> held(getConfig());
            if (sameTree(*held, *node))
                return;
            const std::unique_ptr<ConfigList> copy(node->copy());
            applyOnHost(*copy);
            return;
        }
    }
    // The window list and its names are fixed after construction, so this loop reads them without
    // the lock and takes it only to replace a window's groups.
    for (const auto &w : m_windows) {
        // Not findChild on the window node itself: its own name is not the one looked for.
        const ConfigList *window = nullptr;
        // Node names are stored normalised: "Main window" is looked up as "Main_window".
        const QString windowName = normaliseConfigName(w->name);
        for (int i = 0; i < node->childCount() && !window; ++i) {
            if (node->getChild(i)->getName() == windowName)
                window = node->getChild(i);
        }
        if (!window)
            continue;
        const ConfigList *sequences = nullptr;
        for (int i = 0; i < window->childCount() && !sequences; ++i) {
            if (window->getChild(i)->getName() == kSequencesName)
                sequences = window->getChild(i);
        }
        if (!sequences) {
            qCWarning(lcEngine) << "key sequences of" << w->name << "missing; the window keeps its own";
            continue;
        }
        // The groups are built aside and assigned only after every function has passed, so one bad
        // sequence leaves the whole window unchanged. The flag ends both loops at the first bad
        // function.
        QList<QPair<QString, Functions>> groups;
        bool damaged = false;
        for (int g = 0; g < sequences->childCount() && !damaged; ++g) {
            const ConfigList *group = sequences->getChild(g);
            Functions functions;
            for (int f = 0; f < group->childCount() && !damaged; ++f) {
                const ConfigList *function = group->getChild(f);
                const QString text = function->getValue().trimmed();
                // An empty sequence unbinds the function; any other text must be one Qt reads.
                damaged = function->childCount() > 0 || (!text.isEmpty() && !isReadableSequence(text));
                functions.append({function->getName(), text});
            }
            groups.append({group->getName(), functions});
        }
        if (damaged) {
            qCWarning(lcEngine) << "key sequences of" << w->name << "damaged; the window keeps its own";
            continue;
        }
        QMutexLocker lock(&m_mutex);
        w->groups = groups;
    }
}

// Hands the node to the layer, directly or through a queued call. It must be entered with the
// mutex free.
void KeyEventsManager::applyOnHost(const ConfigList &node)
{
    // Both pointers are copied in one locked step, so they belong to the same registration.
    QMutexLocker lock(&m_mutex);
    QObject *context = m_hostContext;
    KeyNodeHost *host = m_host;
    lock.unlock();
    if (!host || !context)
        return;
    // On the layer's own thread a queued call could not run while this method waits for it, so the
    // layer is called directly.
    if (QThread::currentThread() == context->thread()) {
        host->applyKeyNode(node);
        return;
    }
    // A blocking call to the layer's thread, bounded: a wait that expires leaves the call
    // queued, so the node is still applied once that thread runs again.
    auto copy = std::shared_ptr<ConfigList>(node.copy());
    // The semaphore and the copied tree are shared with the queued call, because that call may run
    // after this method has timed out and returned.
    auto done = std::make_shared<QSemaphore>();
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
            context,
            [this, guard, host, copy, done] {
                // The layer may have left or been replaced between queueing and running. The node
                // is applied only if the context still exists and the same host is registered.
                bool current = false;
                {
                    QMutexLocker l(&m_mutex);
                    current = guard && m_host == host;
                }
                if (current)
                    host->applyKeyNode(*copy);
                // Released even when the node was not applied, so that the waiting thread does not
                // sit out the full ten seconds.
                done->release();
            },
            Qt::QueuedConnection);
    if (!done->tryAcquire(1, kApplyWaitMs))
        qCWarning(lcEngine) << "key sequences not applied in time; they follow when the GUI thread is free";
}

void KeyEventsManager::setKeyNodeHost(QObject *context, KeyNodeHost *host)
{
    bool stored = false;
    {
        QMutexLocker lock(&m_mutex);
        // If either argument is null, both pointers become null, so a host is never kept without
        // its context.
        m_hostContext = host ? context : nullptr;
        m_host = context ? host : nullptr;
        // True once a window holds a group. With nothing stored, the layer is not sent an empty
        // node and keeps its own sequences.
        for (const auto &w : m_windows)
            stored = stored || !w->groups.isEmpty();
    }
    if (m_host && stored) {
        const std::unique_ptr<ConfigList> node(getConfig());
        applyOnHost(*node);
    }
}

void KeyEventsManager::publishKeyNode(const ConfigList &node)
{
    // Accepts the manager's node itself or a parent that has it as a direct child.
    const ConfigList *root = node.getName() == m_configName ? &node : childNamed(&node, m_configName);
    if (!root)
        return;
    // Held for the whole loop, so getConfig cannot write a mix of old and new windows.
    QMutexLocker lock(&m_mutex);
    // Unlike setConfig, this takes texts as they are and empties a window that the node does not
    // contain: what the layer hands back is the full state.
    for (const auto &w : m_windows) {
        const ConfigList *window = childNamed(root, normaliseConfigName(w->name));
        const ConfigList *sequences = window ? childNamed(window, kSequencesName) : nullptr;
        QList<QPair<QString, Functions>> groups;
        for (int g = 0; sequences && g < sequences->childCount(); ++g) {
            const ConfigList *group = sequences->getChild(g);
            Functions functions;
            for (int f = 0; f < group->childCount(); ++f)
                functions.append({group->getChild(f)->getName(), group->getChild(f)->getValue()});
            groups.append({group->getName(), functions});
        }
        w->groups = groups;
    }
}
