#include "config/configmanager.h"
#include "config/configlog.h"

#include "base/sleepineventloop.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/enginesink.h"
#include "config/textexception.h"

#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace {

// Runs the file work on the global pool and waits for it in a local event loop, so the calling
// thread keeps processing its events meanwhile. The work's future is handed out before the wait,
// so that a call nested in the wait can wait for the work to end.
bool runOnPool(const QString &callerSignature, const std::function<bool()> &work, QFuture<bool> *running)
{
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    checkFreeThreads(callerSignature);
    QFuture<bool> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    *running = future;
    watcher.setFuture(future);
    if (!watcher.isFinished())
        loop.exec();
    future.waitForFinished();
    return future.result();
}

// The current profile's file, empty while there is none (no profile, or a name that forms no path).
QString currentConfigFile()
{
    if (currentProfileName().isEmpty())
        return QString();
    try {
        return profileConfigPath();
    } catch (const TextException &) {
        return QString();
    }
}

} // namespace

// Runs the work on the profile's configuration file through runOnPool; a profile whose file
// path cannot be formed is warned about and fails without starting any work. So does the lack of
// a current profile: its path would be "profiles/config.xml", a configuration beside the profiles
// that no profile owns.
bool ConfigManager::runOnProfileFile(const QString &callerSignature, const std::function<bool(const QString &)> &work)
{
    if (currentProfileName().isEmpty()) {
        qCWarning(lcConfig).noquote() << callerSignature
                                      << "no profile is current: the configuration file is neither read nor written";
        return false;
    }
    QString path;
    try {
        path = profileConfigPath();
    } catch (const TextException &e) {
        qCWarning(lcConfig) << e.text();
        return false;
    }
    return runOnPool(
            callerSignature, [work, path] { return work(path); }, &m_fileWork);
}

bool ConfigManager::waitForFileWork()
{
    if (m_fileWork.isFinished())
        return true;
    // The work runs on the pool and needs nothing of this thread: it ends while this thread
    // handles its events. Bounded, so a stalled disk never holds the engine's thread for good.
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(kFileWorkWaitMs);
    watcher.setFuture(m_fileWork);
    if (!watcher.isFinished())
        loop.exec();
    if (m_fileWork.isFinished())
        return true;
    qCWarning(lcConfig) << "the configuration file's work did not end within" << kFileWorkWaitMs << "ms";
    return false;
}

ConfigManager::ConfigManager(ConfigProvider *provider, QObject *parent)
    : QObject(parent), m_provider(provider), m_writeTimer(this)
{
    setObjectName(QStringLiteral("ConfigManager"));
    m_writeTimer.setObjectName(QStringLiteral("writeTimer"));
    m_writeTimer.setSingleShot(true);
    // Precise, so the time left never reads more than was asked for.
    m_writeTimer.setTimerType(Qt::PreciseTimer);
    m_writesBlocked = true;
    m_writePending = false;
    m_readPending = false;
    m_configLoaded = false;
    connect(&m_writeTimer, &QTimer::timeout, this, &ConfigManager::writeConfig_SLOT, Qt::UniqueConnection);
    connect(this, &ConfigManager::scheduleWriteConfig_SIG, this, &ConfigManager::scheduleWriteConfig_SLOT);
}

ConfigManager::~ConfigManager()
{
    qCDebug(lcConfig) << "~~" << objectName();
}

void ConfigManager::scheduleWriteConfig_SLOT(int ms)
{
    // A later request never postpones an earlier deadline.
    if (!m_writeTimer.isActive() || ms < m_writeTimer.remainingTime())
        m_writeTimer.start(ms);
}

bool ConfigManager::readConfig()
{
    m_readPending = false;
    m_configLoaded = false;
    m_readRefusal.clear();
    if (m_state == Reading)
        return false;
    if (m_state == Writing) {
        m_readPending = true;
        return false;
    }

    m_state = Reading;
    // Taken before the read replaces the values in force: the operator's changes that no write
    // has taken into the file yet.
    ConfigEdits carried = changesToCarry();
    auto *tree = new ConfigList(QStringLiteral("Engine"), QString());
    const bool ok = readInSeparateThread(tree);
    if (ok) {
        if (!carried.isEmpty()) {
            qCInfo(lcConfig).noquote() << "changes not in the file yet, kept over its values:"
                                       << carried.paths().join(QStringLiteral(", "));
            carried.applyTo(tree);
        }
        m_provider->applyConfig(tree);
        if (m_provider->isConnected())
            m_configLoaded = true;
        m_sinceFile.reset(m_provider->getConfig());
        m_sinceFilePath = currentConfigFile();
        m_sinceFileTurn = ++m_fileTurns;
        m_unwritten = carried;
        // The first write the rules allow takes them into the file: this one, when connected.
        if (!m_unwritten.isEmpty() && m_configLoaded)
            m_writePending = true;
    }
    delete tree;
    m_state = Inactive;

    if (m_writePending) {
        m_writePending = false;
        stopWriteTimer();
        if (m_provider->isConnected() && m_configLoaded && !m_writesBlocked)
            runWrite();
    }
    return ok;
}

bool ConfigManager::writeConfig_SLOT()
{
    m_writePending = false;
    stopWriteTimer();
    // The running operation is looked at first: a read clears the loaded flag while it runs,
    // so checking the flags first would refuse every write asked for during a read instead of
    // carrying it out when the read ends. The read re-checks them before it writes.
    if (m_state == Reading) {
        m_writePending = true;
        return false;
    }
    // A write further down this thread's stack took the provider's values when it began: what
    // changed since (a disconnection's save, the last one of the profile) would be lost if this
    // write were dropped. That write's file work ends first, so two writes never share the file;
    // then this one writes what the provider holds now.
    if (m_state == Writing && !waitForFileWork())
        return false;
    if (!m_provider->isConnected() || !m_configLoaded || m_writesBlocked)
        return false;
    return runWrite();
}

ConfigEdits ConfigManager::changesToCarry()
{
    if (!m_sinceFile || m_sinceFilePath.isEmpty() || m_sinceFilePath != currentConfigFile()) {
        forgetUnsavedChanges();
        return ConfigEdits();
    }
    ConfigEdits changes = m_unwritten;
    const std::unique_ptr<ConfigList> now(m_provider->getConfig());
    if (now)
        changes.append(ConfigEdits::between(*m_sinceFile, *now, m_provider->uncarriedNodes()));
    return changes;
}

bool ConfigManager::hasUnsavedChanges()
{
    return !changesToCarry().isEmpty();
}

void ConfigManager::forgetUnsavedChanges()
{
    m_sinceFile.reset();
    m_sinceFilePath.clear();
    m_unwritten.clear();
}

bool ConfigManager::runWrite()
{
    m_state = Writing;
    std::unique_ptr<ConfigList> tree(m_provider->getConfig());
    const QString file = currentConfigFile();
    const quint64 turn = ++m_fileTurns;
    const bool ok = tree && writeInSeparateThread(tree.get());
    // What the file now holds, and every change carried before is in it; unless a write asked for
    // during this one's file work has since written the values in force after it.
    if (ok && file == currentConfigFile() && turn > m_sinceFileTurn) {
        m_sinceFile = std::move(tree);
        m_sinceFilePath = file;
        m_sinceFileTurn = turn;
        m_unwritten.clear();
    }
    tree.reset();
    m_state = Inactive;
    if (m_readPending)
        Q_EMIT pendingReadFinished_SIG(readConfig());
    return ok;
}

void ConfigManager::setWritesBlocked(bool blocked)
{
    m_writesBlocked = blocked;
}

void ConfigManager::blockWrites()
{
    // Called from another thread, this waits for the running file work. On the manager's own
    // thread a running read or write can only be further down this same call stack (waiting in
    // its local event loop), so waiting for that operation would never end: its file work, which
    // runs on the pool, is waited for (whoever blocks the writes, a disconnection, a profile
    // change or the program's stop, may have the profile's folder go next), the flags are set and
    // the operation finds them when it resumes.
    if (QThread::currentThread() != thread()) {
        while (m_state != Inactive)
            sleepInEventLoop(10);
    } else {
        waitForFileWork();
    }
    m_writesBlocked = true;
    m_writePending = false;
    m_readPending = false;
    m_configLoaded = false;
}

bool ConfigManager::isBusy() const
{
    return m_state != Inactive || m_writeTimer.isActive();
}

void ConfigManager::stopWriteTimer()
{
    if (m_writeTimer.isActive())
        m_writeTimer.stop();
}

bool ConfigManager::readInSeparateThread(ConfigList *tree)
{
    // The reason is written by the pool thread and read here after the wait for it has ended.
    QString refusal;
    const bool ok = runOnProfileFile(QString::fromUtf8(Q_FUNC_INFO),
                                     [tree, &refusal](const QString &path) { return tree->read(path, &refusal); });
    m_readRefusal = refusal;
    return ok;
}

bool ConfigManager::writeInSeparateThread(ConfigList *tree)
{
    return runOnProfileFile(QString::fromUtf8(Q_FUNC_INFO), [tree](const QString &path) {
        writeHoldPoint().pass();
        return tree->write(path);
    });
}

HoldPoint &ConfigManager::writeHoldPoint()
{
    static HoldPoint point;
    return point;
}
