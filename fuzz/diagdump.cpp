// Timers and counters dump files: untrusted bytes are loaded as a dump. A load either fails and
// leaves the history empty, or gives lines of 400 samples within a ring of at most 400 columns
// with the position inside it; a loaded history is written again and must read back the same.
//
// Input: the file's bytes.
#include "diagnostics/diaggraphvalues.h"
#include "support/fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static QTemporaryDir dir(fuzz::scratchTemplate());
    fuzz::check(dir.isValid(), "temporary folder");
    const QString input = dir.filePath(QStringLiteral("dump.xml"));
    {
        QFile file(input);
        fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "open the input file");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    DiagGraphValues g(5);
    if (g.load(input)) {
        fuzz::check(g.lineCount() == 0 && g.values().isEmpty() && g.maxIndex() == 400, "a failed load left data");
        return 0;
    }
    fuzz::check(g.maxIndex() >= 1 && g.maxIndex() <= DiagGraphValues::Columns, "ring longer than its rows");
    fuzz::check(g.index() >= 0 && g.index() < g.maxIndex(), "position outside the ring");
    fuzz::check(g.values().size() == g.lineCount(), "a line without its row");
    for (const auto &row : g.values())
        fuzz::check(row.size() == DiagGraphValues::Columns, "a row of the wrong width");

    const QString again = dir.filePath(QStringLiteral("again.xml"));
    QFile::remove(again);
    if (g.saveTo(again, QStringLiteral("fuzz"))) {
        DiagGraphValues back(5);
        fuzz::check(!back.load(again), "a written dump does not read back");
        fuzz::check(back.lineCount() == g.lineCount(), "a written dump reads back other lines");
    }
    return 0;
}
