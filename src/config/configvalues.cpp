#include "config/configvalues.h"

#include "config/configlist.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The k-th child of that name, or null.
const ConfigList *nthChild(const ConfigList *parent, const QString &name, int k)
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        const ConfigList *c = parent->getChild(i);
        if (c->getName() == name && k-- == 0)
            return c;
    }
    return nullptr;
}

// A node's children by name, in order: a file may hold a great many children under one node, and
// each finds its counterpart without a walk over the others.
class Counterparts
{
public:
    explicit Counterparts(const ConfigList *node)
    {
        for (int i = 0; node && i < node->childCount(); ++i)
            m_byName[node->getChild(i)->getName()].append(node->getChild(i));
    }
    // The counterpart of the next child of that name of the other node (counted per name).
    const ConfigList *next(const QString &name)
    {
        const int k = m_seen[name]++;
        const auto found = m_byName.constFind(name);
        return found != m_byName.constEnd() && k < found->size() ? found->at(k) : nullptr;
    }
    int seen(const QString &name) const { return m_seen.value(name) - 1; }

private:
    QHash<QString, QVector<const ConfigList *>> m_byName;
    QHash<QString, int> m_seen;
};

QString joined(const QString &path, const QString &name)
{
    return path.isEmpty() ? name : path + QLatin1Char('/') + name;
}

bool holdsFiniteNumber(const ConfigList *node)
{
    return node && node->childCount() == 0
           && ConfigValueCheck::read(node->getValue()) == ConfigValueCheck::Reading::Finite;
}

// A switch the program writes as 0 or 1 and its components read as true or false as well (the
// built-in defaults write some such so).
bool isTruthWord(const QString &text)
{
    const QString t = text.trimmed();
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

} // namespace

ConfigValueCheck::ConfigValueCheck(const QStringList &checkedNodes, const QStringList &machineNodes,
                                   const QStringList &listNodes)
    : m_checked(checkedNodes), m_machine(machineNodes), m_lists(listNodes)
{ }

ConfigValueCheck::Reading ConfigValueCheck::read(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (value)
        *value = v;
    if (ok)
        return std::isfinite(v) ? Reading::Finite : Reading::NonFinite;
    // A number beyond the range of a double does not convert, and reads as an infinity.
    return std::isinf(v) ? Reading::NonFinite : Reading::NotANumber;
}

bool ConfigValueCheck::sameNumber(double a, double b)
{
    // Written with six significant digits, a value is off by at most half a unit of the sixth.
    return a == b || std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

void ConfigValueCheck::takeUnusable(ConfigList *file, const ConfigList *reference)
{
    if (!file)
        return;
    Counterparts counterparts(reference);
    for (int i = 0; i < file->childCount(); ++i) {
        ConfigList *node = file->getChild(i);
        const QString name = node->getName();
        const ConfigList *counterpart = counterparts.next(name);
        if (m_checked.contains(name) && !m_lists.contains(name))
            screenNode(node, counterpart, name, Locator{{name, counterparts.seen(name)}}, m_machine.contains(name));
    }
}

void ConfigValueCheck::screenNode(ConfigList *file, const ConfigList *reference, const QString &path, const Locator &at,
                                  bool machine)
{
    QList<int> unusable;
    Counterparts counterparts(reference);
    for (int i = 0; i < file->childCount(); ++i) {
        ConfigList *node = file->getChild(i);
        const QString name = node->getName();
        const ConfigList *counterpart = counterparts.next(name);
        Locator childAt = at;
        childAt.append({name, counterparts.seen(name)});
        if (node->childCount() > 0) {
            screenNode(node, counterpart, joined(path, name), childAt, machine);
            continue;
        }
        // A second setting of one name has no counterpart of its own, but once an earlier one is
        // taken out it moves up into that one's place and is read in its stead: it is held to the
        // same rule.
        const ConfigList *rule = counterpart ? counterpart : (reference ? reference->findChild(name) : nullptr);
        const int order = m_nextOrder++;
        double v = 0.0;
        const Reading reading = read(node->getValue(), &v);
        const bool taken = holdsFiniteNumber(rule) && !isTruthWord(node->getValue())
                           && (reading != Reading::Finite || (machine && std::fabs(v) > kMaxMachineMagnitude));
        if (!taken) {
            m_order.insert(node, order);
            continue;
        }
        ConfigValueNote note;
        note.path = joined(path, name);
        note.written = node->getValue();
        note.order = order;
        m_taken.append(note);
        m_takenAt.append(childAt);
        unusable.append(i);
    }
    // Last first, so the indexes still hold.
    for (int n = unusable.size() - 1; n >= 0; --n)
        file->removeChild(unusable.at(n));
}

void ConfigValueCheck::compareApplied(const ConfigList *file, const ConfigList *applied)
{
    if (!file)
        return;
    Counterparts counterparts(applied);
    for (int i = 0; i < file->childCount(); ++i) {
        const ConfigList *node = file->getChild(i);
        const ConfigList *counterpart = counterparts.next(node->getName());
        if (m_checked.contains(node->getName()) && !m_lists.contains(node->getName()))
            compareNode(node, counterpart, node->getName());
    }
    for (int n = 0; n < m_taken.size(); ++n) {
        const ConfigList *at = applied;
        for (const auto &step : m_takenAt.at(n))
            at = nthChild(at, step.first, step.second);
        if (at && at->childCount() == 0)
            m_taken[n].inUse = at->getValue();
    }
}

void ConfigValueCheck::compareNode(const ConfigList *file, const ConfigList *applied, const QString &path)
{
    if (!applied)
        return;
    Counterparts counterparts(applied);
    for (int i = 0; i < file->childCount(); ++i) {
        const ConfigList *node = file->getChild(i);
        const ConfigList *counterpart = counterparts.next(node->getName());
        if (!counterpart)
            continue;
        if (node->childCount() > 0) {
            compareNode(node, counterpart, joined(path, node->getName()));
            continue;
        }
        double written = 0.0;
        double inUse = 0.0;
        if (read(node->getValue(), &written) != Reading::Finite || counterpart->childCount() > 0
            || read(counterpart->getValue(), &inUse) != Reading::Finite || sameNumber(written, inUse))
            continue;
        ConfigValueNote note;
        note.path = joined(path, node->getName());
        note.written = node->getValue();
        note.inUse = counterpart->getValue();
        note.order = m_order.value(node, -1);
        m_differing.append(note);
    }
}

QList<ConfigValueNote> ConfigValueCheck::notes() const
{
    QList<ConfigValueNote> all = m_taken + m_differing;
    std::stable_sort(all.begin(), all.end(),
                     [](const ConfigValueNote &a, const ConfigValueNote &b) { return a.order < b.order; });
    return all;
}

QList<ConfigValueGroup> ConfigValueCheck::group(const QList<ConfigValueNote> &notes, const QStringList &firstNodes)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const auto rank = [&firstNodes](const ConfigValueNote &n) {
        const int at = firstNodes.indexOf(n.path.section(QLatin1Char('/'), 0, 0));
        return at < 0 ? firstNodes.size() : at;
    };
    QList<ConfigValueNote> ordered = notes;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const ConfigValueNote &a, const ConfigValueNote &b) {
        const int ra = rank(a);
        const int rb = rank(b);
        return ra != rb ? ra < rb : a.order < b.order;
    });
    QList<ConfigValueGroup> groups;
    QHash<QString, int> byKey;
    for (const ConfigValueNote &n : qAsConst(ordered)) {
        // The setting's own name keeps its digits (the axes of an offset are settings of their own).
        QStringList parts = n.path.split(QLatin1Char('/'));
        for (int i = 0; i + 1 < parts.size(); ++i)
            parts[i].replace(digits, QStringLiteral("#"));
        const QString pattern = parts.join(QLatin1Char('/'));
        const QString key = pattern + QLatin1Char('\n') + n.written + QLatin1Char('\n') + n.inUse;
        const auto found = byKey.constFind(key);
        if (found != byKey.constEnd()) {
            ConfigValueGroup &g = groups[found.value()];
            g.path = pattern;
            ++g.count;
            continue;
        }
        byKey.insert(key, groups.size());
        groups.append(ConfigValueGroup{n.path, n.written, n.inUse, 1});
    }
    return groups;
}
