#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>

class ConfigList;

// A setting of a configuration file that the program did not take as the file wrote it.
struct ConfigValueNote
{
    QString path;    // the node names below the root, joined by '/'
    QString written; // the file's text
    QString inUse;   // the value in force afterwards, as the program writes it; empty when the
                     // program holds no such setting
    int order = 0;   // the leaf's place in the file, for listing the notes in file order
};

// Notes alike, for telling the operator: the same setting under nodes that differ only in their
// numbers (every tool, every kit), with the same text written and the same value in use.
struct ConfigValueGroup
{
    QString path; // the notes' path, each number of a node above the setting as '#' when count > 1
    QString written;
    QString inUse;
    int count = 0;
};

// The numbers of a profile's configuration file, checked against what the machine can use.
//
// Which settings are numbers is not known from the file: a setting counts as a number when the
// program's own tree (the reference, what it would write itself) holds a finite number at the same
// place (the same names from the root, the same occurrence among siblings of one name). Text
// settings, and what the program does not hold at all, are never looked at.
//
// Before a file's tree is applied, `takeUnusable` takes out the numbers no component can use, so
// every such setting keeps its value: a text that reads as NaN, an infinity or a number beyond the
// range of a double, anywhere; and below the machine's nodes (those the controller receives in
// 32-bit floating-point fields, and which the simulator computes with in that width) a magnitude
// beyond the largest such float, which would arrive as an infinity; and a text that does not read
// as a number at all ("1,5", "100mm", "0x10", "Infinity", nothing), which the components would
// pass over without a word ("true" and "false" excepted: switches written as 0 and 1 read them). What the components' own rules then refuse or limit (the ranges their
// setters keep) shows after the tree was applied: `compareApplied` notes every number of the file
// that the program does not hold as written.
//
// Lists (the recent files, the MDI history) are not looked at: their count is no setting, and an
// entry the component drops by its own rule (a file that no longer exists) is no refusal.
class ConfigValueCheck
{
public:
    // The largest magnitude a machine setting may have.
    static constexpr double kMaxMachineMagnitude = double(std::numeric_limits<float>::max());

    // checkedNodes: the children of the root that are looked at (those the program applies);
    // machineNodes: those among them whose numbers reach the controller; listNodes: those among
    // them that hold a list with its count, not settings.
    ConfigValueCheck(const QStringList &checkedNodes, const QStringList &machineNodes,
                     const QStringList &listNodes = QStringList());

    // Takes the unusable numbers out of the file's tree (see above), noting each.
    void takeUnusable(ConfigList *file, const ConfigList *reference);
    // Notes each number of the file (after takeUnusable) that the applied tree holds otherwise,
    // and fills the value in use of the numbers taken out.
    void compareApplied(const ConfigList *file, const ConfigList *applied);

    // In file order.
    QList<ConfigValueNote> notes() const;
    // The notes in groups: those below the given children of the root first, in the order given,
    // then the rest; each part in file order.
    static QList<ConfigValueGroup> group(const QList<ConfigValueNote> &notes, const QStringList &firstNodes);

    // How a configuration text reads as a number, as the components read it.
    enum class Reading { NotANumber, Finite, NonFinite };
    static Reading read(const QString &text, double *value = nullptr);
    // Whether two numbers are the same setting, allowing for the six significant digits some
    // settings are written with.
    static bool sameNumber(double a, double b);

private:
    // Where a leaf stands: each step a child's name and its occurrence among siblings of that name.
    using Locator = QVector<QPair<QString, int>>;

    void screenNode(ConfigList *file, const ConfigList *reference, const QString &path, const Locator &at,
                    bool machine);
    void compareNode(const ConfigList *file, const ConfigList *applied, const QString &path);

    QStringList m_checked;
    QStringList m_machine;
    QStringList m_lists;
    QList<ConfigValueNote> m_taken;
    QList<Locator> m_takenAt;
    QList<ConfigValueNote> m_differing;
    // The place in the file of every leaf that stayed, numbered before anything was taken out.
    QHash<const ConfigList *, int> m_order;
    int m_nextOrder = 0;
};
