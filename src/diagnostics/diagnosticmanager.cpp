/*
 * Samples the diagnostic registry on a timer and turns the collected history into dump files on
 * request. The manager and its timer both live in m_thread, so sampling, saving and the cleanup
 * slot take turns in one event loop. Other threads reach it by emitting the _SIG signals, which
 * queue the matching slots there. Only the path maker and the last dump's path are shared directly
 * between threads, under m_pathMutex.
 */
#include "diagnostics/diagnosticmanager.h"

#include "diagnostics/diagnosticslog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

DiagnosticManager::DiagnosticManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DiagnosticManager"));
    m_thread.setObjectName(QStringLiteral("DiagnosticManagerThread"));
    connect(this, &DiagnosticManager::saveFile_SIG, this, &DiagnosticManager::saveFile_SLOT);
    connect(this, &DiagnosticManager::cleanup_SIG, this, &DiagnosticManager::cleanup_SLOT);
    connect(&m_timer, &QTimer::timeout, this, &DiagnosticManager::update);
    m_timer.setInterval(m_graphValues.getInterval());
    m_thread.start(QThread::LowPriority);
    // The timer is a member without a parent, so moving the manager does not take it along; it
    // needs a move of its own.
    m_timer.moveToThread(&m_thread);
    moveToThread(&m_thread);
    // The timer starts in its own thread.
    QMetaObject::invokeMethod(&m_timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

DiagnosticManager::~DiagnosticManager()
{
    // A timer is stopped in the thread it lives in.
    if (m_thread.isRunning() && m_timer.thread() == &m_thread && QThread::currentThread() != &m_thread)
        QMetaObject::invokeMethod(&m_timer, &QTimer::stop, Qt::BlockingQueuedConnection);
    else if (m_timer.thread() == QThread::currentThread())
        m_timer.stop();
    // quit() ends the event loop and wait() blocks until the thread has ended, because a QThread
    // must not be destroyed while it still runs.
    m_thread.quit();
    m_thread.wait();
}

void DiagnosticManager::update()
{
    const DiagValues<double> timers = diagTimersSnapshot(1);
    const DiagValues<unsigned int> counters = diagCountersSnapshot(1);
    // Names come first so that sample() finds a line for every entry; all three calls use the same
    // snapshots, so a name registered meanwhile waits for the next tick.
    m_graphValues.updateTimerNames(timers);
    m_graphValues.updateCounterNames(counters);
    m_graphValues.sample(timers, counters);
    diagTimersReset(1);
    diagCountersReset(1);
    m_graphValues.advance();
}

QString DiagnosticManager::lastDumpPath() const
{
    QMutexLocker lock(&m_pathMutex);
    return m_lastDump;
}

const QStringList &DiagnosticManager::dumpPrefixes()
{
    static const QStringList prefixes{QString::fromLatin1(DiagGraphValues::FilePrefix), QStringLiteral("Dbg_Pt_"),
                                      QStringLiteral("Dbg_SegExec_"), QStringLiteral("Dbg_Objects_")};
    return prefixes;
}

void DiagnosticManager::setDumpPathMaker(DumpPathMaker maker)
{
    QMutexLocker lock(&m_pathMutex);
    m_pathMaker = std::move(maker);
}

void DiagnosticManager::saveFile_SLOT(QString comment)
{
    m_comment = comment;
    DumpPathMaker maker;
    {
        // The maker is copied under the lock and called without it, so lastDumpPath() does not
        // have to wait for a maker at work.
        QMutexLocker lock(&m_pathMutex);
        maker = m_pathMaker;
    }
    const QString target = maker ? maker(QString::fromLatin1(DiagGraphValues::FilePrefix)) : QString();
    const QString folder = target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const QString path = m_graphValues.save(target, comment);
    // An empty target has no folder: the path maker has said why.
    if (path.isEmpty() && !target.isEmpty())
        qCWarning(lcDiagnostics) << Q_FUNC_INFO << "timers and counters dump not written:" << target;
    {
        QMutexLocker lock(&m_pathMutex);
        m_lastDump = path;
    }
    if (!folder.isEmpty())
        removeOldDbgFiles(folder, QDateTime::currentDateTime());
}

void DiagnosticManager::removeOldDbgFiles(const QString &folder, const QDateTime &now)
{
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const QFileInfo &f = *it;
        // Only the program's own dumps, only real files: a link is never followed or removed.
        if (f.isSymLink() || !f.isFile())
            continue;
        bool ours = false;
        for (const QString &prefix : dumpPrefixes())
            ours = ours || f.fileName().startsWith(prefix);
        if (!ours)
            continue;
        // daysTo() counts the midnights passed, not periods of 24 hours: a file changed on 1 March
        // at 23:00 gives 31 on 1 April and stays, and 32 on 2 April, when it goes.
        if (f.lastModified().daysTo(now) > 31)
            QFile::remove(f.absoluteFilePath());
    }
}

// Must run in m_thread: a timer can be stopped, and an object moved to another thread, only from
// the thread it lives in.
void DiagnosticManager::cleanup_SLOT()
{
    m_timer.stop();
    // The timer goes with the manager: once the thread's loop has quit, the destructor could
    // no longer reach a timer left behind in it (a blocking call there would never return).
    m_timer.moveToThread(QCoreApplication::instance()->thread());
    moveToThread(QCoreApplication::instance()->thread());
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "DiagnosticManager - thread changed to main thread";
    m_thread.quit();
}
