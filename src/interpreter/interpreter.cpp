// The interpreter front end: loads, closes, the actual line, MDI lines and the configuration.
// The build pass and the start from a line are in interpreterbuild.cpp.
#include "interpreter/interpreter.h"

#include "base/boundedfile.h"
#include "base/heaptrim.h"
#include "base/sleepineventloop.h"
#include "base/threadpriority.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "interpreter/gcodeinterpreter.h"
#include "interpreter/interpreterlog.h"
#include "lasercam/caminterpreter.h"
#include "params/params.h"
#include "segments/pathoptymalizator.h"
#include "segments/pathsegment.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

void registerInterpreterMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerVectorMetaTypes();
        qRegisterMetaType<QSharedPointer<CoordTranslationParams>>("QSharedPointer<CoordTranslationParams>");
        qRegisterMetaType<QList<double>>("QList<double>");
        qRegisterMetaType<ConfigList *>("ConfigList*");
    });
}

Interpreter::Interpreter(Params *params, PathSegmentList *programSegments, PathSegmentList *motionSegments,
                         QList<int> *lineFirstSegment, QObject *parent)
    : QObjectConf(parent), m_params(params), m_programSegments(programSegments), m_motionSegments(motionSegments),
      m_lineFirstSegment(lineFirstSegment)
{
    registerInterpreterMetaTypes();
    setDefaultConfigName();
    setObjectName(m_configName);
    resetExtents();
    m_optymalizator = new PathOptymalizator(params);
    m_optymalizator->setParent(this);
    m_camInterpreter = new CamInterpreter(programSegments, &m_camProgramText, this);
    m_gcodeInterpreter = new GCodeInterpreter(this);
    // The loader clears its own stop request as it starts; the front end's is cleared only when
    // a load is asked for, so a stop that came before the loader started ends it too.
    m_gcodeInterpreter->setOuterStop(&m_stopRequested);

    connect(m_gcodeInterpreter, &GCodeInterpreter::gCodeError_SIG, this, &Interpreter::gCodeError_SLOT);
    connect(m_gcodeInterpreter, &GCodeInterpreter::loadingGCodeProgress_SIG, this,
            &Interpreter::loadingGCodeProgress_SIG);
    connect(m_camInterpreter, &CamInterpreter::changeAxesDirs_SIG, this, &Interpreter::changeAxesDirs_SIG,
            Qt::UniqueConnection);
    connect(m_camInterpreter, &CamInterpreter::changeCoordTrans_SIG, this, &Interpreter::changeCoordTrans_SIG,
            Qt::UniqueConnection);
    connect(m_camInterpreter, &CamInterpreter::grindInSafeArea_SIG, this, &Interpreter::grindInSafeArea_SIG);
    connect(m_optymalizator, &PathOptymalizator::optymalizationProgress_SIG, this,
            &Interpreter::optymalizationProgress_SIG, Qt::UniqueConnection);
    connect(this, &Interpreter::loadCamFile_SIG, this, &Interpreter::loadCamFile_SLOT, Qt::UniqueConnection);
    connect(&m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &Interpreter::fileChanged_SIG,
            Qt::UniqueConnection);
}

Interpreter::~Interpreter()
{
    // A release of the previous program may still run on the pool and uses this object.
    while (m_releasePending)
        QThread::msleep(5);
}

void Interpreter::setDefaultConfigName()
{
    m_configName = QStringLiteral("interpreter");
}

ConfigList *Interpreter::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_optymalizator->getConfig());
    node->addChild(m_camInterpreter->getConfig());
    return node;
}

void Interpreter::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    m_optymalizator->setConfig(node);
    m_camInterpreter->setConfig(node);
}

// ---------------------------------------------------------------- loading

bool Interpreter::loadFile(const QString &path)
{
    beginLoad();
    return runLoad(path, nullptr);
}

bool Interpreter::loadProgramText(const QString &path, const QByteArray &text)
{
    beginLoad();
    return runLoad(path, &text);
}

void Interpreter::beginLoad()
{
    m_busy = true;
    m_stopRequested = false;
}

bool Interpreter::runLoad(const QString &path, const QByteArray *text)
{
    // Stopped before it began: it touches nothing, so the program loaded before stays (and
    // without one, no name of one does).
    if (m_stopRequested) {
        if (!m_loaded)
            setFileName(QString());
        m_busy = false;
        return false;
    }
    return loadFileOrText(path, text);
}

bool Interpreter::loadFileOrText(const QString &path, const QByteArray *programText)
{
    setFileName(path);
    if (programText
        || QFileInfo(path).suffix().compare(m_camInterpreter->getCamFileSuffix(), Qt::CaseInsensitive) != 0) {
        // A load runs as a pool task whose result the engine takes in an event handler: nothing
        // may leave it. The loader reports its own failures; this catches what the build pass and
        // the optimiser meet beyond theirs (memory running out).
        try {
            return loadGCodeFile(path, programText);
        } catch (...) {
            QString text = QStringLiteral("Not enough memory to load the program");
            try {
                throw;
            } catch (const std::bad_alloc &) {
            } catch (...) {
                text = QStringLiteral("The program could not be loaded");
            }
            qCWarning(lcInterpreter).noquote() << text << path;
            m_programSegments->clear();
            m_motionSegments->clear();
            m_lineFirstSegment->clear();
            m_segmentLines.clear();
            setLines(QStringList());
            m_loaded = false;
            setFileName(QString());
            resetExtents();
            m_hasMotion = false;
            m_busy = false;
            Q_EMIT gCodeError_SIG(text + QLatin1Char('\n') + path);
            return false;
        }
    }
    m_busy = false;
    if (m_stopRequested) {
        // Stopped before its settings were asked for: as a stopped load, no program stays.
        if (m_loaded)
            closeGCodeFile();
        setFileName(QString());
        return false;
    }
    // A cam file is read once its settings are confirmed; one the rule of outside files refuses
    // without opening it (a folder, a pipe, a device) is refused now, before its settings are
    // asked for.
    const boundedfile::Status camFile = boundedfile::check(path);
    if (camFile != boundedfile::Status::Ok) {
        const QString reason
                = CamInterpreter::fileRefusalText(path, boundedfile::reasonText(camFile, kMaxCamFileBytes));
        qCWarning(lcInterpreter).noquote() << reason;
        Q_EMIT gCodeError_SIG(reason);
        setFileName(QString());
        return false;
    }
    m_camInterpreter->setCamFilePath(path);
    m_camInterpreter->setStartPosition(m_params->getProgPosition());
    Q_EMIT configCamInterpreter_SIG(m_camInterpreter->getConfig());
    return true;
}

bool Interpreter::stopChecked()
{
    if (!m_stopRequested)
        return false;
    // A stopped load leaves no program, and so no name of one.
    setFileName(QString());
    m_busy = false;
    return true;
}

bool Interpreter::loadGCodeFile(const QString &path, const QByteArray *text)
{
    if (m_loaded)
        closeGCodeFile();
    setFileName(path);
    // The stop request was cleared when the load was asked for (beginLoad): a stop that came
    // since, before this task began too, ends the load here.
    m_busy = true;
    setLines(QStringList());
    if (stopChecked())
        return false;
    clearSegments();
    m_programClearedHold.pass();
    // The lines are read while they load; they are published whole once read (a failed read
    // publishes what it read, for the error's line text).
    QStringList lines;
    const bool read = text ? m_gcodeInterpreter->loadGCodeText(m_programSegments, path, *text, lines)
                           : m_gcodeInterpreter->loadGCode(m_programSegments, path, lines);
    setLines(std::move(lines));
    if (!read) {
        m_busy = false;
        setFileName(QString());
        return false;
    }
    setExtraInfo(-1, SegmentExtraInfo());
    if (!buildSegments(0, m_programSegments->size())) {
        m_busy = false;
        setFileName(QString());
        return false;
    }
    computeMinMax();
    if (m_stopRequested) {
        m_busy = false;
        setFileName(QString());
        return false;
    }
    qCInfo(lcInterpreter) << "path optimize start";
    QElapsedTimer timer;
    timer.start();
    // The passes over the whole list that the marking does not depend on run while it marks.
    m_optymalizator->setToConnect(*m_programSegments, [this] {
        storeStartPositions();
        renumberSegments();
        rebuildLineIndex();
    });
    qCInfo(lcInterpreter).noquote() << QStringLiteral("path optimize end (time : %1)").arg(timer.elapsed());
    if (stopChecked())
        return false;
    Q_EMIT minMaxPositionsChanged_SIG(m_minPositions, m_maxPositions);
    if (stopChecked())
        return false;
    m_loaded = true;
    setActualGCodeLine(0);
    m_busy = false;
    watchFile(path);
    if (path == laserGCodePath())
        Q_EMIT showLaserImage_SIG();
    return true;
}

bool Interpreter::loadCamFile_SLOT()
{
    m_stopRequested = false;
    setLines(QStringList());
    m_loaded = false;
    const bool loaded = m_camInterpreter->loadCamFile();
    // A file the rule did not read is said to the operator, as a program file's is.
    if (!loaded && !m_camInterpreter->fileRefusal().isEmpty())
        Q_EMIT gCodeError_SIG(m_camInterpreter->fileRefusal());
    setLines(m_camProgramText);
    if (loaded) {
        m_minPositions = m_camInterpreter->getMinPosition();
        m_maxPositions = m_camInterpreter->getMaxPosition();
        m_loaded = true;
    } else {
        resetExtents();
    }
    if (m_stopRequested)
        return false;
    m_optymalizator->setToConnect(*m_programSegments);
    if (m_stopRequested)
        return false;
    renumberSegments();
    rebuildLineIndex();
    if (m_stopRequested)
        return false;
    Q_EMIT minMaxPositionsChanged_SIG(m_minPositions, m_maxPositions);
    setActualGCodeLine(0);
    return true;
}

void Interpreter::clearSegments()
{
    if (m_programSegments->isEmpty() && m_motionSegments->isEmpty())
        return;
    // The old program is freed on the pool, not on the way of the new one: a program of a million
    // lines takes a second to free, while the new load already reads and reports its progress.
    // At most one release is pending: wait for the previous one first.
    while (m_releasePending)
        sleepInEventLoop(50);
    {
        QMutexLocker lock(&m_discardMutex);
        m_discardedProgram.swap(*m_programSegments);
        m_discardedSegments.swap(*m_motionSegments);
        m_releasePending = true;
    }
    // On the pool of lowered work, below the window's thread. The load that asks for it is lowered
    // itself: a thread it made in the global pool would keep that priority for the pool's next task.
    checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO), backgroundThreadPool());
    runLowered([this] { freeDiscardedSegments(); });
}

void Interpreter::freeDiscardedSegments()
{
    PathSegmentList program;
    PathSegmentList motion;
    {
        QMutexLocker lock(&m_discardMutex);
        program.swap(m_discardedProgram);
        motion.swap(m_discardedSegments);
    }
    program.clear();
    motion.clear();
    // What the old program held goes back to the system, not only to the heap.
    heaptrim::request();
    m_releasePending = false;
}

void Interpreter::watchFile(const QString &path)
{
    QMetaObject::invokeMethod(
            this, [this, path] { m_fileWatcher.addPath(path); }, Qt::AutoConnection);
}

void Interpreter::unwatchAll()
{
    auto work = [this] {
        const QStringList files = m_fileWatcher.files();
        if (files.isEmpty())
            return;
        const QStringList failed = m_fileWatcher.removePaths(files);
        for (const QString &p : failed)
            qCWarning(lcInterpreter) << "_fileWatcher failed to remove path:" << p;
        if (failed.isEmpty())
            qCDebug(lcInterpreter) << "_fileWatcher cleared.";
    };
    QMetaObject::invokeMethod(this, work, Qt::AutoConnection);
}

QStringList Interpreter::watchedFiles() const
{
    return m_fileWatcher.files();
}

QString Interpreter::getFileName() const
{
    const QMutexLocker lock(&m_fileNameMutex);
    return m_fileName;
}

// The load task names the program while scripts and windows ask for its name from their threads.
void Interpreter::setFileName(const QString &name)
{
    const QMutexLocker lock(&m_fileNameMutex);
    m_fileName = name;
}

void Interpreter::closeGCodeFile()
{
    // A closed program leaves no name behind: the engine's program path is empty with no program.
    setFileName(QString());
    clearSegments();
    rebuildLineIndex();
    m_loaded = false;
    resetExtents();
    m_hasMotion = false;
    setLines(QStringList());
    resetActualGCodeLine();
    unwatchAll();
    Q_EMIT minMaxPositionsChanged_SIG(m_minPositions, m_maxPositions);
    Q_EMIT gcodeFileClosed_SIG(true);
}

void Interpreter::resetGCode()
{
    m_loaded = false;
    resetExtents();
    setLines(QStringList());
    resetActualGCodeLine();
}

void Interpreter::requestStop()
{
    m_stopRequested = true;
    m_gcodeInterpreter->stop();
    m_camInterpreter->stop();
    m_optymalizator->stop();
}

void Interpreter::stop_SLOT()
{
    requestStop();
    sleepInEventLoop(100);
}

void Interpreter::gCodeError_SLOT(const QString &error, int line, const QString &lineText)
{
    qCDebug(lcInterpreter) << error;
    const QString prefix
            = line >= 0 ? QStringLiteral("in line ") + QString::number(line) + QStringLiteral(" : ") : QString();
    Q_EMIT gCodeError_SIG(error + QLatin1Char('\n') + prefix + lineText);
}

void Interpreter::emitMinMaxPositionsChanged_SLOT()
{
    Q_EMIT minMaxPositionsChanged_SIG(m_minPositions, m_maxPositions);
}

// ---------------------------------------------------------------- extents and bookkeeping

void Interpreter::resetExtents()
{
    m_minPositions = Vector6(0, 0, 0, 0, 0, 0);
    m_maxPositions = Vector6(100, 100, 100, 100, 100, 100);
}

void Interpreter::computeMinMax()
{
    if (m_programSegments->isEmpty() && m_motionSegments->isEmpty()) {
        resetExtents();
        m_hasMotion = false;
        return;
    }
    const double big = std::numeric_limits<double>::max();
    Vector6 lo(big, big, big, big, big, big);
    Vector6 hi(-big, -big, -big, -big, -big, -big);
    bool found = false;
    for (const QSharedPointer<PathSegment> &s : qAsConst(*m_motionSegments)) {
        const int type = s->getType();
        if (type != TP_STRAIGHT_TRAVERSE && type != TP_STRAIGHT_FEED && type != TP_ARC_FEED)
            continue;
        found = true;
        const Vector6 a = s->getStartPos();
        const Vector6 b = s->getEndPos();
        for (int i = 0; i < 6; ++i) {
            lo.at(i) = std::min({lo.value(i), a.value(i), b.value(i)});
            hi.at(i) = std::max({hi.value(i), a.value(i), b.value(i)});
        }
    }
    if (found) {
        m_minPositions = lo;
        m_maxPositions = hi;
        m_hasMotion = true;
    } else {
        resetExtents();
        m_hasMotion = false;
    }
}

void Interpreter::storeStartPositions()
{
    for (const QSharedPointer<PathSegment> &s : qAsConst(*m_programSegments))
        s->setMoveVector2(s->getStartPos());
}

void Interpreter::renumberSegments()
{
    for (int i = 0; i < m_programSegments->size(); ++i) {
        PathSegment &s = *m_programSegments->at(i);
        s.setCommNr(i);
        s.setOrigLine(s.getLine());
    }
}

void Interpreter::rebuildLineIndex()
{
    m_lineFirstSegment->clear();
    m_segmentLines.clear();
    m_segmentLines.reserve(m_programSegments->size());
    for (int i = 0; i < m_programSegments->size(); ++i) {
        const int line = m_programSegments->at(i)->getLine();
        while (m_lineFirstSegment->size() <= line)
            m_lineFirstSegment->append(i);
        m_segmentLines.append(line);
    }
}

// ---------------------------------------------------------------- lines

void Interpreter::setLines(QStringList lines)
{
    QMutexLocker lock(&m_linesMutex);
    m_gcodeLines.swap(lines);
}

QStringList Interpreter::getGCodeLines() const
{
    QMutexLocker lock(&m_linesMutex);
    return m_gcodeLines;
}

int Interpreter::getGCodeLinesCount() const
{
    QMutexLocker lock(&m_linesMutex);
    return m_gcodeLines.size();
}

QString Interpreter::getGCodeLineText(int i) const
{
    const QString line = displayLineOf(i);
    const int colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? line : line.mid(colon + 1);
}

QString Interpreter::displayLineOf(int line) const
{
    QMutexLocker lock(&m_linesMutex);
    return (line >= 0 && line < m_gcodeLines.size()) ? m_gcodeLines.at(line) : QString();
}

int Interpreter::getActualLineNr() const
{
    if (m_actualLine < 0 || m_actualLine >= m_lineFirstSegment->size())
        return 0;
    return m_lineFirstSegment->at(m_actualLine);
}

void Interpreter::setActualGCodeLine(int i)
{
    if (i < getGCodeLinesCount())
        m_actualLine = i;
    Q_EMIT actualGCodeLineChanged_SIG(m_actualLine);
}

void Interpreter::resetActualGCodeLine()
{
    if (getGCodeLinesCount() > 0)
        m_actualLine = 0;
    Q_EMIT actualGCodeLineChanged_SIG(m_actualLine);
}

void Interpreter::advanceActualLineToSegment(int segment)
{
    const int last = getGCodeLinesCount() - 1;
    int target = 0;
    if (segment < 0)
        target = 0;
    else if (segment >= m_segmentLines.size())
        target = last;
    else
        target = m_segmentLines.at(segment);
    while (m_actualLine < target && m_actualLine < last) {
        ++m_actualLine;
        Q_EMIT actualGCodeLineChanged_SIG(m_actualLine);
    }
}

void Interpreter::advanceActualLineToEnd()
{
    const int last = getGCodeLinesCount() - 1;
    while (m_actualLine < last) {
        ++m_actualLine;
        Q_EMIT actualGCodeLineChanged_SIG(m_actualLine);
    }
    m_actualLine = last;
    Q_EMIT actualGCodeLineChanged_SIG(m_actualLine);
}

// ---------------------------------------------------------------- MDI

bool Interpreter::interpretLines(const QStringList &lines, PathSegmentList *segments)
{
    const int motionMode = int(std::lround(m_params->getParamValue(4001)));
    const int first = segments->size();
    const bool interpreted = m_gcodeInterpreter->interpretLines(segments, lines, motionMode);
    PathSegmentList added = segments->mid(first);
    Params store(*m_params);
    const bool built = buildMdiSegments(added, store);
    return interpreted && built;
}
