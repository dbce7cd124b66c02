/*
 * Works out how one configuration tree differs from another and replays the differences on a
 * third. between starts compare at the root; compare goes down both trees together and records an
 * edit for each difference, holding a locator and its own copy of the new node, or null for a
 * removal. applyTo then follows each locator by name and occurrence, so it does not depend on
 * child positions being equal. Edits are replayed in the order recorded, which is what lets
 * appended ones override earlier ones.
 */
#include "config/configedits.h"

#include "config/configlist.h"

#include <QHash>

namespace {

// The index among the parent's children of its k-th child of that name, or -1.
int indexOfNthChild(const ConfigList *parent, const QString &name, int k)
{
    // A null parent gives -1. k drops only on a name match, since && skips the decrement
    // otherwise: for children A, B, A and k = 1, the first A lowers k to 0 and the second returns
    // index 2.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->getChild(i)->getName() == name && k-- == 0)
            return i;
    }
    return -1;
}

int countChildrenNamed(const ConfigList *parent, const QString &name)
{
    int n = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        n += parent->getChild(i)->getName() == name ? 1 : 0;
    return n;
}

// Drops the occurrence numbers, so a left-out path covers every sibling of that name. It is a
// template because the Locator type is private to ConfigEdits and cannot be named here.
template<typename Locator>
QStringList locatorNames(const Locator &at)
{
    QStringList names;
    for (const auto &step : at)
        names << step.first;
    return names;
}

// Whether the place is left out, or holds a left-out place below it.
bool isLeftOutPlace(const QStringList &names, const QList<QStringList> &leftOut)
{
    // True for a left-out path itself and for anything under it: with A/B left out, A/B/C matches
    // and A does not.
    for (const QStringList &out : leftOut) {
        if (names.size() >= out.size() && names.mid(0, out.size()) == out)
            return true;
    }
    return false;
}

// The opposite direction, and strictly above: with A/B left out, A matches but A/B does not.
bool holdsLeftOutPlace(const QStringList &names, const QList<QStringList> &leftOut)
{
    for (const QStringList &out : leftOut) {
        if (out.size() > names.size() && out.mid(0, names.size()) == names)
            return true;
    }
    return false;
}

// The names of the node's children in order, those left out passed over.
QStringList comparedChildNames(const ConfigList &node, const QStringList &names, const QList<QStringList> &leftOut)
{
    QStringList children;
    for (int i = 0; i < node.childCount(); ++i) {
        const QString name = node.getChild(i)->getName();
        if (!isLeftOutPlace(names + QStringList{name}, leftOut))
            children << name;
    }
    return children;
}

} // namespace

ConfigEdits ConfigEdits::between(const ConfigList &before, const ConfigList &after, const QList<QStringList> &leftOut)
{
    ConfigEdits edits;
    edits.compare(before, after, Locator(), leftOut);
    return edits;
}

void ConfigEdits::compare(const ConfigList &before, const ConfigList &after, const Locator &at,
                          const QList<QStringList> &leftOut)
{
    const QStringList names = locatorNames(at);
    if (isLeftOutPlace(names, leftOut))
        return;
    // Two leaves differ by value or by encrypted flag. The root is not recorded, as applyTo
    // ignores an empty locator.
    if (before.childCount() == 0 && after.childCount() == 0) {
        if (!at.isEmpty() && (before.getValue() != after.getValue() || before.isEncrypted() != after.isEncrypted()))
            m_edits.append({at, std::shared_ptr<const ConfigList>(after.copy())});
        return;
    }
    // The lists are compared in order, so entries that merely swapped places also count as
    // changed.
    const bool sameChildren = comparedChildNames(before, names, leftOut) == comparedChildNames(after, names, leftOut);
    // The root, or a node above a left-out place, is not replaced whole, because the copy would
    // carry the left-out part along; its children are handled one by one instead.
    if (!sameChildren && !at.isEmpty() && !holdsLeftOutPlace(names, leftOut)) {
        // A list whose entries changed: the node as it stands now.
        m_edits.append({at, std::shared_ptr<const ConfigList>(after.copy())});
        return;
    }
    // Child by child, each found by its name and its occurrence among siblings of that name.
    QHash<QString, int> seen;
    for (int i = 0; i < after.childCount(); ++i) {
        const ConfigList *child = after.getChild(i);
        Locator childAt = at;
        // The counter starts at 0 for a new name, so two children named A become (A, 0) and (A,
        // 1).
        childAt.append({child->getName(), seen[child->getName()]++});
        const int counterpart = indexOfNthChild(&before, childAt.last().first, childAt.last().second);
        if (counterpart >= 0)
            compare(*before.getChild(counterpart), *child, childAt, leftOut);
        else if (!isLeftOutPlace(locatorNames(childAt), leftOut))
            m_edits.append({childAt, std::shared_ptr<const ConfigList>(child->copy())});
    }
    // Second pass, for children that only the old tree has: with A, A before and A after,
    // occurrence 1 finds no partner and is recorded as removed. When the compared names are equal
    // it adds nothing.
    QHash<QString, int> seenBefore;
    for (int i = 0; i < before.childCount(); ++i) {
        const QString name = before.getChild(i)->getName();
        const int k = seenBefore[name]++;
        Locator childAt = at;
        childAt.append({name, k});
        if (indexOfNthChild(&after, name, k) < 0 && !isLeftOutPlace(locatorNames(childAt), leftOut))
            m_edits.append({childAt, nullptr});
    }
}

QStringList ConfigEdits::paths() const
{
    QStringList all;
    for (const Edit &e : m_edits) {
        QStringList steps;
        for (const auto &step : e.at)
            steps << (step.second > 0 ? QStringLiteral("%1[%2]").arg(step.first).arg(step.second) : step.first);
        all << steps.join(QLatin1Char('/')) + (e.node ? QString() : QStringLiteral(" (removed)"));
    }
    return all;
}

// Nothing is merged, so a setting changed twice counts twice in count() and paths().
void ConfigEdits::append(const ConfigEdits &later)
{
    m_edits += later.m_edits;
}

void ConfigEdits::applyTo(ConfigList *tree) const
{
    if (!tree)
        return;
    for (const Edit &e : m_edits) {
        if (e.at.isEmpty())
            continue;
        ConfigList *parent = tree;
        for (int s = 0; s + 1 < e.at.size(); ++s) {
            const QString &name = e.at.at(s).first;
            // Adds empty siblings until the wanted occurrence exists, so the lookup after it finds
            // one. For occurrence 1 with none present, two are added.
            while (countChildrenNamed(parent, name) <= e.at.at(s).second)
                parent->addChild(new ConfigList(name, QString()));
            parent = parent->getChild(indexOfNthChild(parent, name, e.at.at(s).second));
        }
        const QString &name = e.at.last().first;
        const int index = indexOfNthChild(parent, name, e.at.last().second);
        if (!e.node) {
            parent->removeChild(index);
            continue;
        }
        ConfigList *target = nullptr;
        if (index >= 0) {
            // An existing node is refilled rather than replaced, so it keeps its place among its
            // siblings.
            target = parent->getChild(index);
        } else {
            while (countChildrenNamed(parent, name) <= e.at.last().second)
                parent->addChild(new ConfigList(name, QString()));
            target = parent->getChild(indexOfNthChild(parent, name, e.at.last().second));
        }
        target->setValue(e.node->getValue());
        target->setEncrypted(e.node->isEncrypted());
        // The old children go first, or the recorded ones would be added beside them. Copies are
        // added because the edit keeps its node and can be applied again.
        target->clearChildren();
        for (int i = 0; i < e.node->childCount(); ++i)
            target->addChild(e.node->getChild(i)->copy());
    }
}
