/*
 * Keeps a ring of recent values per timer and counter line and exchanges it with an XML dump.
 * Names are registered first, which creates the lines; sample then fills the current column of
 * every line and advance moves on to the next, wrapping at the ring's length. Saving unrolls the
 * ring from the current column and writes only the values that changed noticeably; loading fills
 * the gaps again and replaces everything held. Both go through a small tree of nodes, so reading
 * the XML is kept apart from checking what it means.
 */
#include "diagnostics/diaggraphvalues.h"

#include "base/boundedfile.h"
#include "diagnostics/diagnosticslog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

const char *const DiagGraphValues::FilePrefix = "Dbg_CntTim_";

DiagGraphValues::DiagGraphValues(int interval) : m_interval(interval) { }

// Adds only the timers beyond those already known, so existing lines keep their position and their
// history. A timer renamed later keeps its first name here.
void DiagGraphValues::updateTimerNames(const DiagValues<double> &timers)
{
    for (int i = m_timers; i < timers.count(); ++i) {
        ++m_timers;
        m_names.append(timers.getName(unsigned(i)));
        m_isTimer.append(true);
        // The index within the timers, not the line number. Two timers, one counter and then a
        // third timer give lines with the indices 0, 1, 0, 2.
        m_ind.append(i);
    }
}

void DiagGraphValues::updateCounterNames(const DiagValues<unsigned int> &counters)
{
    for (int i = m_counters; i < counters.count(); ++i) {
        ++m_counters;
        m_names.append(counters.getName(unsigned(i)));
        m_isTimer.append(false);
        m_ind.append(i);
    }
}

// Writes the current column without moving on, so a second call before advance overwrites the
// first.
void DiagGraphValues::sample(const DiagValues<double> &timers, const DiagValues<unsigned int> &counters)
{
    const int n = lineCount();
    // A line that joins late starts with zeros, so its columns before that moment read as 0.
    while (m_values.size() < n)
        m_values.append(QVector<double>(Columns, 0.0));
    m_values.resize(n);
    if (m_index < 0 || m_index >= Columns)
        return;
    for (int g = 0; g < n; ++g) {
        const unsigned int at = unsigned(m_ind.at(g));
        m_values[g][m_index] = m_isTimer.at(g) ? timers.getValue(at) : double(counters.getValue(at));
    }
}

void DiagGraphValues::advance()
{
    // With a ring of 400, column 399 is followed by column 0, and the oldest values are
    // overwritten from then on.
    ++m_index;
    if (m_index >= m_maxIndex)
        m_index = 0;
}

void DiagGraphValues::clear()
{
    // Back to the full width, since a loaded dump may have shortened the ring. The interval is
    // left as it is.
    m_maxIndex = Columns;
    m_index = 0;
    m_timers = 0;
    m_counters = 0;
    m_isTimer.clear();
    m_ind.clear();
    m_names.clear();
    m_values.clear();
}

QString DiagGraphValues::getName(unsigned int nr) const
{
    if (nr < unsigned(m_names.size()))
        return m_names.at(int(nr));
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "nr > _names.size()";
    return QString();
}

// With duplicate names the first line wins; -1 means that no line has the name.
int DiagGraphValues::indexOf(const QString &name) const
{
    for (int i = 0; i < lineCount() && i < m_names.size(); ++i)
        if (m_names.at(i) == name)
            return i;
    return -1;
}

namespace {

// The dump's tree: an element per node, a node's value the text of an element without child
// elements (the profile file's form).
struct Node
{
    QString name;
    QString value;
    std::vector<std::unique_ptr<Node>> children;

    // The parent owns the new node. The returned pointer stays valid while more children are
    // added, because the vector moves the owning pointers and not the nodes; readTree's stack
    // relies on this.
    Node *add(const QString &n, const QString &v = QString())
    {
        children.push_back(std::make_unique<Node>());
        children.back()->name = n;
        children.back()->value = v;
        return children.back().get();
    }
    Node *find(const QString &n) const
    {
        for (const auto &c : children)
            if (c->name == n)
                return c.get();
        return nullptr;
    }
};

void writeNode(QXmlStreamWriter &w, const Node &n)
{
    w.writeStartElement(n.name);
    // Text is written for leaves only, as the reader drops the text of an element that has
    // children.
    if (n.children.empty())
        w.writeCharacters(n.value);
    for (const auto &c : n.children)
        writeNode(w, *c);
    w.writeEndElement();
}

// The nesting a dump has: TimersCounters, graphs, graph_, values, value_.
constexpr int kMaxDepth = 8;
// Far above the largest dump the program writes (a few megabytes for a thousand lines).
constexpr qint64 kMaxFileSize = 256ll * 1024 * 1024;

bool readTree(const QString &fileName, Node *root)
{
    // The operator chooses the file: by the rule of outside files, never a pipe opened nor a device
    // read.
    QFile file;
    if (boundedfile::open(file, fileName) != boundedfile::Status::Ok || file.size() > kMaxFileSize)
        return false;
    QXmlStreamReader r(&file);
    // The elements now open, the innermost last. The pointers are borrowed from the tree under
    // root.
    std::vector<Node *> stack;
    bool rootSeen = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (stack.empty()) {
                if (rootSeen)
                    return false;
                rootSeen = true;
                root->name = r.name().toString();
                stack.push_back(root);
            } else {
                // The root counts as one level, so an element inside eight open ones is refused.
                // This also bounds the recursion when the tree is destroyed.
                if (int(stack.size()) >= kMaxDepth)
                    return false;
                stack.push_back(stack.back()->add(r.name().toString()));
            }
            break;
        case QXmlStreamReader::EndElement:
            if (stack.empty())
                return false;
            // Drops what was collected before the first child, usually the line break and
            // indentation of a formatted file.
            if (!stack.back()->children.empty())
                stack.back()->value.clear();
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // The reader may deliver one text in several pieces, so they are appended.
            if (!stack.empty() && stack.back()->children.empty())
                stack.back()->value += r.text();
            break;
        default:
            break;
        }
    }
    // A file cut off in the middle is refused here, even though part of the tree was built.
    return !r.hasError() && rootSeen && stack.empty();
}

} // namespace

bool DiagGraphValues::saveTo(const QString &filePath, const QString &comment) const
{
    Node root;
    root.name = QStringLiteral("TimersCounters");
    root.add(QStringLiteral("comment"), comment);
    root.add(QStringLiteral("interval"), QString::number(m_interval));
    root.add(QStringLiteral("timers"), QString::number(m_timers));
    root.add(QStringLiteral("counters"), QString::number(m_counters));
    // The values are written in unrolled order, so the oldest column becomes 0 and the dump's own
    // position is always 0.
    root.add(QStringLiteral("index"), QStringLiteral("0"));
    root.add(QStringLiteral("maxIndex"), QString::number(m_maxIndex));
    Node *graphs = root.add(QStringLiteral("graphs"));
    // The ring is maxIndex columns long (400 unless a shorter dump was loaded): a dump never
    // names a column a load would refuse.
    const int ring = std::clamp(m_maxIndex, 1, Columns);
    // Timer lines first, then counter lines, each in line order.
    for (const bool timerPass : {true, false}) {
        for (int g = 0; g < lineCount() && g < m_values.size(); ++g) {
            if (m_isTimer.at(g) != timerPass)
                continue;
            // Carries the line number, which need not rise by one in the file because the timers
            // come first. Loading goes by the order of the elements and ignores the number.
            Node *graph = graphs->add(QStringLiteral("graph_") + QString::number(g));
            graph->add(QStringLiteral("isTimer"), timerPass ? QStringLiteral("true") : QStringLiteral("false"));
            graph->add(QStringLiteral("ind"), QString::number(m_ind.at(g)));
            graph->add(QStringLiteral("name"), m_names.at(g));
            Node *values = graph->add(QStringLiteral("values"));
            double last = -1.0;
            const QVector<double> &row = m_values.at(g);
            for (int k = 0; k < ring; ++k) {
                // Starts at the column to be written next, the oldest once the ring is full. With
                // 400 columns and position 3, k = 0 reads column 3 and k = 397 reads column 0.
                const double v = row.at((m_index + k) % ring);
                // Compares with the last value written, not with the neighbour, so a slow drift is
                // still recorded. Of 5, 5.005 and 5.02 the first and third are written, the second
                // being only 0.005 away.
                if (k == 0 || std::fabs(v - last) > 0.01) {
                    values->add(QStringLiteral("value_") + QString::number(k), QString::number(v, 'g', 6));
                    last = v;
                }
            }
        }
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed save leaves
    // no half dump under the target name.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    writeNode(w, root);
    w.writeEndDocument();
    return !w.hasError() && file.commit();
}

// Returns the path really used, which may differ from the one asked for, or an empty string when
// nothing was saved.
QString DiagGraphValues::save(const QString &path, const QString &comment) const
{
    if (path.isEmpty())
        return QString();
    QString target = path;
    // The name carries the time to the second: a second dump within it gets a suffix.
    if (QFileInfo::exists(target)) {
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? path.left(dot) : path;
        const QString ext = dot > 0 ? path.mid(dot) : QString();
        // "dump.xml" becomes "dump_2.xml", then "dump_3.xml", up to 999. If all of these exist,
        // nothing is overwritten and the save is given up.
        for (int i = 2; i < 1000 && QFileInfo::exists(target); ++i)
            target = stem + QLatin1Char('_') + QString::number(i) + ext;
        if (QFileInfo::exists(target))
            return QString();
    }
    return saveTo(target, comment) ? target : QString();
}

namespace {

// An unsigned decimal number that fits an int; false for anything else.
bool parseCount(const QString &text, int *out)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 10);
    if (!ok || v > qulonglong(std::numeric_limits<int>::max()))
        return false;
    *out = int(v);
    return true;
}

} // namespace

// Returns true on failure and false on success. The lines held before are gone in either case, and
// a refused file leaves the object empty rather than partly filled.
bool DiagGraphValues::load(const QString &fileName)
{
    clear();
    auto fail = [this] {
        clear();
        return true;
    };
    Node root;
    if (!readTree(fileName, &root) || root.name != QStringLiteral("TimersCounters"))
        return fail();
    const struct
    {
        const char *name;
        int *field;
    } header[] = {{"timers", &m_timers}, {"counters", &m_counters}, {"index", &m_index}, {"maxIndex", &m_maxIndex}};
    for (const auto &h : header) {
        // A missing header element is accepted and keeps the value from clear: 0 for the counts
        // and the position, the full width for the ring.
        if (Node *node = root.find(QString::fromLatin1(h.name))) {
            if (!parseCount(node->value, h.field))
                return fail();
        }
    }
    // The rows are 400 wide: a longer ring, or a position outside it, is not a dump of ours.
    if (m_maxIndex > Columns || m_maxIndex < 1 || m_index < 0 || m_index >= m_maxIndex)
        return fail();
    Node *graphs = root.find(QStringLiteral("graphs"));
    if (!graphs)
        return fail();
    // Added in 64 bits, since two counts that each fit an int may overflow one together.
    const qint64 lines = qint64(m_timers) + qint64(m_counters);
    if (lines == 0)
        return false;
    // Checked before the loop, which takes the children by position. Further children beyond the
    // announced lines are ignored.
    if (lines > qint64(graphs->children.size()))
        return fail();
    for (int t = 0; t < lines; ++t) {
        const Node *graph = graphs->children.at(size_t(t)).get();
        if (!graph->name.startsWith(QStringLiteral("graph_")))
            return fail();
        const Node *isTimer = graph->find(QStringLiteral("isTimer"));
        const Node *indNode = graph->find(QStringLiteral("ind"));
        const Node *name = graph->find(QStringLiteral("name"));
        const Node *values = graph->find(QStringLiteral("values"));
        int ind = 0;
        if (!isTimer || !indNode || !parseCount(indNode->value, &ind) || !name || !values)
            return fail();
        m_isTimer.append(isTimer->value == QStringLiteral("true"));
        m_ind.append(ind);
        m_names.append(name->value);
        QVector<double> row(Columns, 0.0);
        int next = 0;
        bool any = false;
        double last = 0.0;
        for (const auto &node : values->children) {
            const QString &nodeName = node->name;
            if (!nodeName.startsWith(QStringLiteral("value_")))
                continue;
            int k = 0;
            bool ok = false;
            const double v = node->value.toDouble(&ok);
            // Column numbers must rise strictly and stay inside the ring, so a duplicate or a step
            // back refuses the file, as does a value that is not a finite number.
            if (!parseCount(nodeName.mid(6), &k) || k < next || !ok || !std::isfinite(v) || k >= m_maxIndex)
                return fail();
            // A gap repeats the value before it, as saving left it out for being nearly equal. In
            // a ring of 5, value_0 = 5 and value_3 = 7 give 5, 5, 5, 7, 7. Columns before a first
            // value take that first value.
            const double fill = any ? last : v;
            for (; next < k; ++next)
                row[next] = fill;
            row[k] = v;
            next = k + 1;
            last = v;
            any = true;
        }
        // The last value holds to the end of the ring. A line without values stays at 0, and so do
        // the columns beyond a shorter ring.
        for (; next < m_maxIndex; ++next)
            row[next] = last;
        m_values.append(row);
    }
    return false;
}
