/*
 * Keeps two maps keyed by function, the current sequences and the defaults, and turns the first
 * into a settings tree and back. Functions have to be registered before setConfig runs, because it
 * looks in the tree just for groups and names already in the map. Sequences from the tree are
 * bound through setKeySequence, which asks findKeyFunction for the present holder and refuses a
 * sequence that another function has.
 */
#include "keys/keysequencesmanager.h"

#include "config/configlist.h"

namespace {
const QString kConfigName = QStringLiteral("KeySequencesManager");

// The first direct child of that (normalised) name.
const ConfigList *childNamed(const ConfigList *node, const QString &name)
{
    // Only the wanted name is normalised here; the node's own name is compared as it stands.
    const QString wanted = normaliseConfigName(name);
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->getChild(i)->getName() == wanted)
            return node->getChild(i);
    }
    return nullptr;
}
} // namespace

KeySequencesManager::KeySequencesManager(QObject *parent) : QObjectConf(parent)
{
    // The class is named because a virtual call in a constructor does not reach an override in a
    // derived class.
    KeySequencesManager::setDefaultConfigName();
}

void KeySequencesManager::setDefaultConfigName()
{
    m_configName = kConfigName;
}

bool KeySequencesManager::isReadableSequence(const QString &text)
{
    // Blank text means "no sequence" and counts as readable, so setConfig leaves such a function
    // unbound instead of giving it the default.
    if (text.trimmed().isEmpty())
        return true;
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::NativeText);
    if (sequence.isEmpty())
        return false;
    for (int i = 0; i < sequence.count(); ++i) {
        // An entry holds key and modifiers in one number. Ctrl+Z is 0x04000000 | 0x5A, and masking
        // the modifiers out leaves 0x5A, the key Z.
        const int key = sequence[uint(i)] & ~int(Qt::KeyboardModifierMask);
        if (key == Qt::Key_unknown)
            return false;
        // A modifier alone has key part 0 and is accepted: Shift is 0x02000000. Only an entry with
        // neither key nor modifier is refused.
        if (key == 0 && (sequence[uint(i)] & int(Qt::KeyboardModifierMask)) == 0)
            return false;
    }
    return true;
}

void KeySequencesManager::addKeyFunction(const KeyFunctionId &id, const QKeySequence &defaultSequence)
{
    // QMap::insert on an equal key replaces the value but keeps the old key object. Removing first
    // stores the new id itself, with whatever its comparison ignores. Registering an id again also
    // drops its current sequence.
    m_sequences.remove(id);
    m_sequences.insert(id, QKeySequence());
    m_defaults.insert(id, defaultSequence);
}

bool KeySequencesManager::setKeySequence(const KeyFunctionId &id, const QKeySequence &sequence)
{
    if (id.isEmpty())
        return false;
    // An empty sequence has no holder, so unbinding passes this check and several functions may be
    // unbound at once. Setting a function's own sequence again passes too.
    const KeyFunctionId holder = findKeyFunction(sequence);
    if (!holder.isEmpty() && holder != id)
        return false;
    // An id that was not registered is added here as well, without a default.
    m_sequences.insert(id, sequence);
    return true;
}

QKeySequence KeySequencesManager::getKeySequence(const KeyFunctionId &id) const
{
    // QMap's lookup compares with operator< only, so an id with another order misses.
    return m_sequences.value(id);
}

QKeySequence KeySequencesManager::getDefaultSequence(const KeyFunctionId &id) const
{
    // An unknown id gives an empty sequence, the same answer as a function registered without a
    // default.
    return m_defaults.value(id);
}

KeyFunctionId KeySequencesManager::findKeyFunction(const QKeySequence &sequence) const
{
    if (sequence.isEmpty())
        return KeyFunctionId();
    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        // The whole sequence must be equal: "Ctrl+K" does not find a function bound to "Ctrl+K,
        // Ctrl+C".
        if (it.value() == sequence)
            return it.key();
    }
    return KeyFunctionId();
}

QList<KeyFunctionId> KeySequencesManager::findKeyFunctions(const QList<QKeySequence> &sequences) const
{
    QList<KeyFunctionId> found;
    for (const QKeySequence &sequence : sequences) {
        const KeyFunctionId id = findKeyFunction(sequence);
        // Sequences without a holder leave no gap, so positions in the result need not match those
        // in the input.
        if (!id.isEmpty())
            found.append(id);
    }
    return found;
}

QStringList KeySequencesManager::getGroups() const
{
    QStringList groups;
    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        // Groups come in the order of their first function in the map. One whose functions are all
        // fixed is listed too, and getConfig then writes an empty element for it.
        if (!groups.contains(it.key().getGroup()))
            groups.append(it.key().getGroup());
    }
    return groups;
}

QList<KeyFunctionId> KeySequencesManager::getConfigurableKeyFunctions() const
{
    QList<KeyFunctionId> ids;
    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        if (it.key().isConfigurable())
            ids.append(it.key());
    }
    return ids;
}

QList<KeyFunctionId> KeySequencesManager::getConfigurableKeyFunctions(const QString &group) const
{
    QList<KeyFunctionId> ids;
    for (const KeyFunctionId &id : getConfigurableKeyFunctions()) {
        if (id.getGroup() == group)
            ids.append(id);
    }
    return ids;
}

ConfigList *KeySequencesManager::getConfig()
{
    auto *root = new ConfigList(m_configName, QString());
    for (const QString &group : getGroups()) {
        auto *groupNode = new ConfigList(group, QString());
        for (const KeyFunctionId &id : getConfigurableKeyFunctions(group))
            groupNode->addChild(new ConfigList(id.getName(), getKeySequence(id).toString(QKeySequence::PortableText)));
        root->addChild(groupNode);
    }
    return root;
}

void KeySequencesManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->getName() == m_configName ? config : childNamed(config, m_configName);
    if (!node)
        return;
    struct Stored
    {
        KeyFunctionId id;
        bool readable;
        QKeySequence sequence;
    };
    // The tree is read completely before the map changes, so the loops over groups and ids see a
    // stable map.
    QList<Stored> stored;
    for (const QString &group : getGroups()) {
        const ConfigList *groupNode = childNamed(node, group);
        if (!groupNode)
            continue;
        for (const KeyFunctionId &id : getConfigurableKeyFunctions(group)) {
            const ConfigList *element = childNamed(groupNode, id.getName());
            if (!element)
                continue;
            const QString text = element->getValue().trimmed();
            // An element with children is no plain value; it is handled like unreadable text and
            // leads to the default.
            const bool readable = element->childCount() == 0 && isReadableSequence(text);
            stored.append({id, readable,
                           readable ? QKeySequence::fromString(text, QKeySequence::NativeText) : QKeySequence()});
        }
    }
    // One set: what the set names is cleared first, so a set that swaps two sequences applies.
    for (const Stored &s : stored)
        m_sequences.insert(s.id, QKeySequence());
    // Readable sequences go before defaults. If A stores Ctrl+A and B's text is unreadable with
    // default Ctrl+A, A gets it and B stays unbound. A refused function keeps the empty sequence
    // it was cleared to.
    for (const Stored &s : stored) {
        if (s.readable)
            setKeySequence(s.id, s.sequence);
    }
    for (const Stored &s : stored) {
        if (!s.readable)
            setKeySequence(s.id, getDefaultSequence(s.id));
    }
}
