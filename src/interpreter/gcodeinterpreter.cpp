#include "interpreter/gcodeinterpreter.h"
#include "interpreter/errortext.h"

#include "base/boundedfile.h"
#include "base/usablecores.h"
#include "config/datapaths.h"
#include "interpreter/gcodeparser.h"
#include "interpreter/interpreterlog.h"
#include "segments/pathsegment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace {

constexpr int kTickLines = 128;

} // namespace

GCodeInterpreter::GCodeInterpreter(QObject *parent) : QObject(parent), m_segmMaker(new SegmMaker)
{
    connect(this, &GCodeInterpreter::lineParsed_SIG, this, &GCodeInterpreter::lineParsed_SLOT);
    connect(this, &GCodeInterpreter::segmentBuilt_SIG, this, &GCodeInterpreter::segmentBuilt_SLOT);
}

GCodeInterpreter::~GCodeInterpreter()
{
    delete m_segmMaker;
}

void GCodeInterpreter::stop()
{
    m_stopRequested = true;
}

QString GCodeInterpreter::displayLine(int index, const QString &text)
{
    // Sized once: the index, ":", the text and one blank per digit followed by a letter.
    const int n = text.size();
    const QChar *t = text.constData();
    int blanks = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (t[i].isDigit() && t[i + 1].isLetter())
            ++blanks;
    }
    char digits[16];
    int d = 0;
    unsigned v = index < 0 ? 0u - unsigned(index) : unsigned(index);
    do {
        digits[d++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const int prefix = d + (index < 0 ? 1 : 0) + 1;
    QString out(prefix + n + blanks, Qt::Uninitialized);
    QChar *o = out.data();
    if (index < 0)
        *o++ = QLatin1Char('-');
    while (d > 0)
        *o++ = QLatin1Char(digits[--d]);
    *o++ = QLatin1Char(':');
    for (int i = 0; i < n; ++i) {
        *o++ = t[i];
        if (i + 1 < n && t[i].isDigit() && t[i + 1].isLetter())
            *o++ = QLatin1Char(' ');
    }
    return out;
}

bool GCodeInterpreter::processLine(GCodeWords &words, int lineIndex, const QString &text)
{
    try {
        m_segmMaker->processLine(words, lineIndex);
        return true;
    } catch (...) {
        // Block-rule texts, evaluation errors and anything else alike: one report with the line.
        Q_EMIT gCodeError_SIG(interpreterErrorText(std::current_exception()), lineIndex, text);
        return false;
    }
}

// One program line during a load: where its bytes lie in the file, its display form and its
// words. Filled by the parse worker that owns the line. Outside the anonymous namespace, as the
// load state (a member type of the interpreter) holds a vector of them.
struct LoadLine
{
    int start = 0;
    int length = 0;
    QString display;
    GCodeWords words;
};

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool startsWithByteOrderMark(const char *bytes, int length)
{
    return length >= 3 && std::memcmp(bytes, kByteOrderMark, 3) == 0;
}

// The text of one line of the file's UTF-8 bytes, as decoding the whole file and cutting it at
// its line ends gives it (a line end byte is never part of a longer sequence): a byte order mark
// inside the file stays a character, where the decoder would drop one at the start of each line.
// A pure ASCII line, the common case, is widened into `out` without an allocation.
void decodeLine(const char *bytes, int length, QString &out)
{
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        out.resize(length);
        QChar *o = out.data();
        for (int i = 0; i < length; ++i)
            o[i] = QLatin1Char(bytes[i]);
        return;
    }
    QString text;
    while (startsWithByteOrderMark(bytes, length)) {
        text += QChar(0xFEFF);
        bytes += 3;
        length -= 3;
    }
    text += QString::fromUtf8(bytes, length);
    out = text;
}

} // namespace

struct GCodeInterpreter::LoadState
{
    QByteArray bytes; // the whole file
    QVector<LoadLine> lines;

    QString lineText(const LoadLine &line) const
    {
        QString text;
        decodeLine(bytes.constData() + line.start, line.length, text);
        return text;
    }
};

bool GCodeInterpreter::loadGCode(PathSegmentList *segments, const QString &path, QStringList &lines)
{
    return loadGuarded(segments, path, nullptr, lines);
}

bool GCodeInterpreter::loadGCodeText(PathSegmentList *segments, const QString &path, const QByteArray &text,
                                     QStringList &lines)
{
    return loadGuarded(segments, path, &text, lines);
}

bool GCodeInterpreter::loadGuarded(PathSegmentList *segments, const QString &path, const QByteArray *programText,
                                   QStringList &lines)
{
    try {
        return loadProgram(segments, path, programText, lines);
    } catch (...) {
        // Out of memory in the read, the line table, the parse or the display lines. The load's
        // own memory is gone by now; what it handed out goes too, so nothing half-loaded stays.
        const std::exception_ptr error = std::current_exception();
        lines.clear();
        if (segments)
            segments->clear();
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc &) {
            text = QStringLiteral("Not enough memory to load the program");
        } catch (...) {
            text = QStringLiteral("The program could not be loaded: ") + interpreterErrorText(error);
        }
        return refuseFile(text, path);
    }
}

bool GCodeInterpreter::refuseFile(const QString &text, const QString &path)
{
    qCWarning(lcInterpreter).noquote() << text << path;
    Q_EMIT gCodeError_SIG(text, -1, path);
    return false;
}

bool GCodeInterpreter::readProgramFile(QFile &file, const QString &path, QByteArray &bytes)
{
    QString error;
    switch (boundedfile::readOpened(file, kMaxProgramFileBytes, bytes, &error)) {
    case boundedfile::Status::Ok:
        return true;
    case boundedfile::Status::TooLarge:
        return refuseFile(QStringLiteral("The program file is larger than the limit of %1 bytes (%2 MiB)")
                                  .arg(kMaxProgramFileBytes)
                                  .arg(kMaxProgramFileBytes >> 20),
                          path);
    case boundedfile::Status::ReadFailed:
        return refuseFile(QStringLiteral("The program file could not be read: ") + error, path);
    default:
        return refuseFile(QStringLiteral("The program file is not a regular file"), path);
    }
}

bool GCodeInterpreter::loadProgram(PathSegmentList *segments, const QString &path, const QByteArray *text,
                                   QStringList &lines)
{
    QElapsedTimer total;
    total.start();
    m_segmMaker->setSegmentsList(segments);
    m_stopRequested = false;
    lines.clear();
    m_segmMaker->clearSegmentsList();
    m_segmMaker->resetMotionMode();

    // Opened by the rule of outside files: opening a pipe for reading waits for a writer, so
    // anything but a regular file is refused before it is opened, and the opening never waits. A
    // text given with the path is the program itself: the file is not opened.
    QFile file;
    if (!text) {
        QString error;
        switch (boundedfile::open(file, path, &error)) {
        case boundedfile::Status::Ok:
            break;
        case boundedfile::Status::NotRegular:
            return refuseFile(QStringLiteral("The program file is not a regular file"), path);
        default:
            qCWarning(lcInterpreter) << "Can't open gcode file:" << path << error;
            return false;
        }
    }

    // The file is read whole; the lines are cut at "\n" (a "\r" before it goes too), as a text
    // stream reads them, and each worker decodes its own lines. A byte order mark at the start
    // goes, and a second one too (the whole file's decoding would drop the first, the loader the
    // second).
    QElapsedTimer timer;
    timer.start();
    m_lineCount = 0;
    m_parsedCount = 0;
    m_lastPercent = 0;
    LoadState load;
    if (text) {
        if (text->size() > kMaxProgramFileBytes)
            return refuseFile(
                    QStringLiteral("The program is larger than the limit of %1 bytes").arg(kMaxProgramFileBytes), path);
        load.bytes = *text;
    } else if (!readProgramFile(file, path, load.bytes)) {
        return false;
    }
    {
        const char *data = load.bytes.constData();
        const int size = load.bytes.size();
        int first = 0;
        for (int mark = 0; mark < 2 && startsWithByteOrderMark(data + first, size - first); ++mark)
            first += 3;
        int count = 0;
        for (const char *p = data + first;
             (p = static_cast<const char *>(std::memchr(p, '\n', size_t(data + size - p)))); ++p)
            ++count;
        if (size > first && data[size - 1] != '\n')
            ++count;
        load.lines.resize(count);
        int begin = first;
        for (LoadLine &line : load.lines) {
            const void *found = std::memchr(data + begin, '\n', size_t(size - begin));
            const int end = found ? int(static_cast<const char *>(found) - data) : size;
            line.start = begin;
            line.length = end - begin;
            if (end < size && line.length > 0 && data[end - 1] == '\r')
                --line.length;
            begin = end + 1;
        }
    }
    m_lineCount = load.lines.size();
    qCDebug(lcInterpreter) << "read file time:" << timer.elapsed() << "ms";

    // Parse phase on a pool of this load's own, so the global pool stays free for the engine.
    timer.restart();
    const int workers = usableCoreCount();
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    qCDebug(lcInterpreter) << "parsing gcode file using" << workers << "threads";
    m_workerCount = workers;
    m_workerFailed.reset(new std::atomic<bool>[workers]);
    for (int i = 0; i < workers; ++i)
        m_workerFailed[i] = false;
    m_workerErrorLine = QVector<QPair<int, QString>>(workers, qMakePair(-1, QString()));
    const int n = load.lines.size();
    const int q = n / workers;
    const int r = n % workers;
    QVector<QFuture<bool>> futures;
    futures.reserve(workers);
    for (int i = 0; i < workers; ++i) {
        const int start = i * q + std::min(i, r);
        const int count = (i == workers - 1) ? n - start : (i < r ? q + 1 : q);
        checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO));
        futures.append(QtConcurrent::run(
                &pool, [this, &load, start, count, i] { return parseLoadLines(load, start, count, i); }));
    }
    bool parsed = true;
    for (QFuture<bool> &f : futures) {
        f.waitForFinished();
        if (parsed && !f.result())
            parsed = false;
    }
    qCDebug(lcInterpreter) << "multi-thread parse time:" << timer.elapsed() << "ms";
    // A stopped load leaves no program, and so no lines to show: the lines the workers left when
    // the stop came are not decoded for display here, on one thread (a million lines' worth of
    // decoding at the load's lowered priority, which held a program's end long after its close).
    if (stopRequested()) {
        qCDebug(lcInterpreter) << "the load was stopped during the parse";
        return false;
    }

    // Display lines of every line, also of those a worker gave up on.
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        LoadLine &line = load.lines[i];
        if (line.display.isNull())
            line.display = displayLine(i, load.lineText(line));
        // Swapped in: a copy would touch every line's text twice (count up here, down when the
        // load's lines go).
        lines.append(QString());
        lines.last().swap(line.display);
    }

    if (parsed) {
        m_builtCount = 0;
        segments->reserve(segments->size() + n);
        for (int k = 0; k < n; ++k) {
            if (stopRequested())
                break;
            LoadLine &line = load.lines[k];
            try {
                m_segmMaker->processLine(line.words, k);
            } catch (...) {
                // As processLine reports it; the line's text is cut out only here.
                Q_EMIT gCodeError_SIG(interpreterErrorText(std::current_exception()), k, load.lineText(line));
                return false;
            }
            if (k % kTickLines == 0)
                Q_EMIT segmentBuilt_SIG();
        }
        file.close();
        if (!stopRequested())
            Q_EMIT loadingGCodeProgress_SIG(100);
    } else {
        for (int i = 0; i < workers; ++i) {
            if (m_workerFailed[i]) {
                Q_EMIT gCodeError_SIG(QStringLiteral("Syntax error"), m_workerErrorLine.at(i).first,
                                      m_workerErrorLine.at(i).second);
                break;
            }
        }
    }
    qCDebug(lcInterpreter) << "gcode segments create time:" << total.elapsed() << "ms";
    return parsed;
}

bool GCodeInterpreter::parseOne(GCodeParser &parser, const QString &text, GCodeWords &words, int index, int workerIndex)
{
    bool ok = false;
    try {
        ok = parser.parse(text, words);
    } catch (...) {
        ok = false; // nothing leaves a pool task
    }
    const bool ownEntry = m_workerFailed && workerIndex >= 0 && workerIndex < m_workerCount;
    if (!ok) {
        if (ownEntry) {
            m_workerFailed[workerIndex] = true;
            // A deep copy: the worker's text may point into the file's text.
            m_workerErrorLine[workerIndex] = qMakePair(index, QString(text.constData(), text.size()));
        }
    } else if (index % kTickLines == 0) {
        Q_EMIT lineParsed_SIG();
    }
    // A worker gives up once a worker for an earlier part of the file (or itself) failed, so the
    // first error in file order is the one reported.
    if (ownEntry) {
        for (int w = 0; w <= workerIndex; ++w) {
            if (m_workerFailed[w])
                return false;
        }
    } else if (!ok) {
        return false;
    }
    return !stopRequested();
}

bool GCodeInterpreter::parseLoadLines(LoadState &load, int start, int count, int workerIndex)
{
    QThread::currentThread()->setPriority(QThread::LowPriority);
    GCodeParser parser;
    const int end = std::min(start + count, int(load.lines.size()));
    // One text buffer for the worker's lines: an ASCII line is decoded into it in place.
    QString text;
    for (int i = start; i < end; ++i) {
        LoadLine &line = load.lines[i];
        try {
            decodeLine(load.bytes.constData() + line.start, line.length, text);
            line.display = displayLine(i, text);
        } catch (...) {
            // Out of memory: the line counts as not parsed.
            text = QString();
        }
        if (!parseOne(parser, text, line.words, i, workerIndex))
            return false;
    }
    return true;
}

bool GCodeInterpreter::parseLines(LoadList &list, int start, int count, int workerIndex)
{
    QThread::currentThread()->setPriority(QThread::LowPriority);
    GCodeParser parser;
    const int end = std::min(start + count, int(list.size()));
    for (int i = start; i < end; ++i) {
        QPair<QString, GCodeWords> &entry = list[i];
        if (!parseOne(parser, entry.first, entry.second, i, workerIndex))
            return false;
    }
    return true;
}

bool GCodeInterpreter::interpretLines(PathSegmentList *segments, const QStringList &lines, int motionMode)
{
    m_segmMaker->setSegmentsList(segments);
    m_segmMaker->setMotionMode(motionMode);
    GCodeParser parser;
    for (const QString &line : lines) {
        GCodeWords words;
        if (!parser.parse(line, words)) {
            Q_EMIT gCodeError_SIG(QStringLiteral("Syntax error"), -1, line);
            return false;
        }
        if (!processLine(words, -1, line))
            return false;
    }
    return true;
}

void GCodeInterpreter::lineParsed_SLOT()
{
    m_parsedCount += kTickLines;
    if (m_lineCount <= 0)
        return;
    // The ticks count whole blocks of lines, so the count can pass the number of lines: the
    // phase never reports more than its share.
    const int p = std::min(66, int(std::floor(float(m_parsedCount) * 66.0f / float(m_lineCount))));
    if (p > m_lastPercent) {
        m_lastPercent = p;
        Q_EMIT loadingGCodeProgress_SIG(p);
    }
}

void GCodeInterpreter::segmentBuilt_SLOT()
{
    m_builtCount += kTickLines;
    if (m_lineCount <= 0)
        return;
    // 100 stays the load's own final report: a build tick never claims it.
    const int p = std::min(
            99, int(std::floor((float(m_builtCount) * 34.0f + float(m_parsedCount) * 66.0f) / float(m_lineCount))));
    if (p > m_lastPercent) {
        m_lastPercent = p;
        Q_EMIT loadingGCodeProgress_SIG(p);
    }
}
