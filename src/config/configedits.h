#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class ConfigList;

// The settings that changed between two configuration trees of the program (the tree in force
// when the profile's file was last read or written, and the tree in force now), as edits that
// can be made to a third tree: the file's, as a later read finds it. So the operator's changes
// survive a read of the file that would otherwise replace them with the file's values.
//
// A setting is found by where it stands: the names from the root and, at each step, the
// occurrence among siblings of that name. A node whose children changed in name or number (an
// entry of a list added or removed) changes as a whole; elsewhere single values change. The
// parts of the tree given as left out (paths of node names below the root) are never looked at.
class ConfigEdits
{
public:
    // The edits that make `before` into `after` (trees of one program, roots alike).
    static ConfigEdits between(const ConfigList &before, const ConfigList &after, const QList<QStringList> &leftOut);

    bool isEmpty() const { return m_edits.isEmpty(); }
    int count() const { return int(m_edits.size()); }
    // The changed settings' places, '/'-joined, for the log.
    QStringList paths() const;
    // `later`'s edits after these: where both change a setting, the later one's stands.
    void append(const ConfigEdits &later);
    // Makes the edits in the tree, in order: a setting missing there is added where it stands.
    void applyTo(ConfigList *tree) const;
    void clear() { m_edits.clear(); }

private:
    // Each step a child's name and its occurrence among siblings of that name.
    using Locator = QVector<QPair<QString, int>>;
    struct Edit
    {
        Locator at;
        // The node as it stands after the change (a value, or a whole node); null: removed.
        std::shared_ptr<const ConfigList> node;
    };

    void compare(const ConfigList &before, const ConfigList &after, const Locator &at,
                 const QList<QStringList> &leftOut);

    QVector<Edit> m_edits;
};
