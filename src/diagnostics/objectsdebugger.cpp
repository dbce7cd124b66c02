/*
 * Keeps a record with a log for each tracked object and writes all of them as text into a dump
 * file. The registry owns the records and hands out plain pointers; an object logs through its
 * record and deactivates it at the end, and a periodic cleanup deletes the older inactive ones.
 * One recursive mutex guards the registry, as its functions call each other while holding it, and
 * each record has a mutex for its own data. Where both are needed, the registry's is taken first;
 * the opposite order could deadlock.
 */
#include "diagnostics/objectsdebugger.h"

#include "base/programclock.h"
#include "diagnostics/diagnosticslog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QSharedPointer>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

// Limit for each record, not for all together; beyond it the oldest entries go first.
constexpr int kMaxLogs = 1000;

struct Registry
{
    QRecursiveMutex mutex;
    QList<QSharedPointer<ObjectDebugData>> records;
    // Raised before use, so the first record gets 1, and an id is not given out again after its
    // record is deleted.
    qint64 lastId = 0;
    quint64 logNumber = 0;
    bool on = false;
    bool debugScripts = false;
    // Both counts are brought up to date by the cleanup alone, so between two runs they describe
    // the last one; debugsCount() reads the list itself.
    int activeCount = 0;
    int deletedCount = 0;
    QTimer *cleanupTimer = nullptr; // made by loadSettings, in the main thread
    QStringList secrets;
    ObjectsDebugger::DebugFilePathMaker pathMaker;
};

// Never destroyed: objects living in threads that are not joined at exit may still report.
Registry &registry()
{
    static auto *r = new Registry;
    return *r;
}

qint64 nowMs()
{
    return programTimerElapsed();
}

const QString kOnKey = QStringLiteral("ObjectsDebugger::_on");
const QString kDebugScriptsKey = QStringLiteral("ObjectsDebugger::_debugScripts");
const QString kEol = QStringLiteral("\r\n");
const QString kSeparator = QStringLiteral("-----------------------------\r\n");

QString line(const QString &text)
{
    return text + kEol;
}

// The address serves only as a number to tell threads apart and is not followed, so the thread may
// have ended by the time this is written.
QString threadAddress(const QThread *thread)
{
    return QString::number(static_cast<qint64>(reinterpret_cast<quintptr>(thread)));
}

void storeSwitch(const QString &key, bool value)
{
    QSettings settings;
    settings.setValue(key, value);
}

} // namespace

// The texts are looked up by position, so they must stand in the order of the enum's values. A
// value beyond the table gives an empty string.
QString objectDebugTypeText(ObjectDebugType type)
{
    static const char *const texts[] = {"Engine",         "Python",         "pyAction",        "pythonActions",
                                        "ActManager",     "TcpServer",      "TcpSocket",       "ExtMsgController",
                                        "CommanExecutor", "OutsideManager", "OutsideExecutor", "TrajectoryManager"};
    const int i = static_cast<int>(type);
    if (i < 0 || i >= static_cast<int>(sizeof texts / sizeof texts[0]))
        return QString();
    return QString::fromLatin1(texts[i]);
}

// Takes the registry's mutex several times, for the replacements and for the number, so it must
// not be called with a record's mutex held. The number runs across all records, which lets entries
// of different objects be put in one order.
ObjectDebugLog ObjectDebugLog::make(const QString &method, const QString &indicator, const QString &info)
{
    ObjectDebugLog entry;
    entry.time = nowMs();
    entry.timestamp = QDateTime::currentSecsSinceEpoch();
    entry.indicator = ObjectsDebugger::withoutSecrets(indicator);
    entry.info = ObjectsDebugger::withoutSecrets(info);
    entry.method = ObjectsDebugger::withoutSecrets(method);
    entry.thread = QThread::currentThread();
    entry.logNumber = ObjectsDebugger::nextLogNumber();
    return entry;
}

QStringList ObjectDebugLog::toStringList() const
{
    return {line(QStringLiteral("logs counter: ") + QString::number(logNumber)),
            line(QStringLiteral("time: ") + QString::number(time)),
            line(QStringLiteral("timestamp: ") + QString::number(timestamp)),
            line(QStringLiteral("thread: ") + threadAddress(thread)),
            line(QStringLiteral("method: ") + method),
            line(QStringLiteral("indicator: ") + indicator),
            line(QStringLiteral("info: ") + info)};
}

ObjectDebugData::ObjectDebugData(qint64 id, ObjectDebugType type, const QString &name)
    : m_id(id), m_type(type), m_name(name), m_createdInThread(QThread::currentThread()), m_createTime(nowMs()),
      m_createTimestamp(QDateTime::currentSecsSinceEpoch())
{ }

void ObjectDebugData::log(const QString &method, const QString &indicator, const QString &info)
{
    if (!isActive())
        return;
    // The log number takes the registry's mutex; it is taken before, never under, this record's.
    addLog(ObjectDebugLog::make(method, indicator, info));
}

void ObjectDebugData::addLog(const ObjectDebugLog &entry)
{
    QMutexLocker lock(&m_mutex);
    m_logs.append(entry);
    while (m_logs.size() > kMaxLogs)
        m_logs.removeFirst();
    // The tally goes on when old entries are dropped: after 1200 logs with the same method and
    // indicator, 1000 entries remain and the count reads 1200.
    ++m_logsCounter[entry.method + QStringLiteral(" : ") + entry.indicator];
}

QMap<QString, int> ObjectDebugData::getLogsCounter() const
{
    QMutexLocker lock(&m_mutex);
    return m_logsCounter;
}

// Holds the record's mutex throughout, so tally and entries match. It takes no registry lock
// itself, which lets makeDebugStringList() call it with that one held.
QStringList ObjectDebugData::toStringList() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    out << kSeparator << line(QStringLiteral("ObjectDebugData")) << kSeparator;
    out << line(QStringLiteral("id: ") + QString::number(m_id));
    out << line(QStringLiteral("type: ") + objectDebugTypeText(m_type));
    out << line(QStringLiteral("name: ") + m_name);
    out << line(QStringLiteral("parent name: ") + m_parentName);
    out << line(QStringLiteral("parent id: ") + QString::number(m_parentId));
    out << line(QStringLiteral("created in thread: ") + threadAddress(m_createdInThread));
    out << line(QStringLiteral("created in method: ") + m_createdInMethod);
    out << line(QStringLiteral("active: ") + (isActive() ? QStringLiteral("true") : QStringLiteral("false")));
    out << line(QStringLiteral("create time: ") + QString::number(m_createTime));
    out << line(QStringLiteral("deactive time: ") + QString::number(m_deactivateTime));
    out << line(QStringLiteral("create timestamp: ") + QString::number(m_createTimestamp));
    out << line(QStringLiteral("deactive timestamp: ") + QString::number(m_deactivateTimestamp));
    out << kSeparator << kEol << line(QStringLiteral("logs counter")) << kSeparator;
    // A QMap iterates in key order, so the tallies come out sorted by method and indicator, not by
    // time.
    for (auto it = m_logsCounter.cbegin(); it != m_logsCounter.cend(); ++it)
        out << line(QString::number(it.value()) + QStringLiteral(": ") + it.key());
    out << kSeparator << kEol;
    out << QStringLiteral("logs"); // the separator written next continues this line
    out << kSeparator;
    for (int i = 0; i < m_logs.size(); ++i) {
        out << line(QStringLiteral("Log ") + QString::number(i + 1));
        out << m_logs.at(i).toStringList();
        out << kEol;
    }
    return out;
}

void ObjectDebugData::deactivate()
{
    // The registry deletes inactive records under its own lock, in whatever thread its cleanup
    // runs: holding that lock keeps this record alive until its deactivation is complete.
    Registry &r = registry();
    QMutexLocker registryLock(&r.mutex);
    // Declared second, hence released first: the record's mutex is free again before the cleanup
    // can get the registry's and delete the record with its mutex.
    QMutexLocker lock(&m_mutex);
    m_active = false;
    m_deactivateTime = nowMs();
    m_deactivateTimestamp = QDateTime::currentSecsSinceEpoch();
}

void ObjectDebugData::setParent(const QString &parentName, qint64 parentId, const QString &createdInMethod)
{
    // The replacements need the registry's mutex, so they are done before this record's is taken.
    const QString name = ObjectsDebugger::withoutSecrets(parentName);
    const QString method = ObjectsDebugger::withoutSecrets(createdInMethod);
    QMutexLocker lock(&m_mutex);
    m_parentName = name;
    m_parentId = parentId;
    m_createdInMethod = method;
}

QString ObjectDebugData::getParentName() const
{
    QMutexLocker lock(&m_mutex);
    return m_parentName;
}

qint64 ObjectDebugData::getParentId() const
{
    QMutexLocker lock(&m_mutex);
    return m_parentId;
}

QList<ObjectDebugLog> ObjectDebugData::getLogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_logs;
}

// The registry keeps ownership. The pointer stays valid while the record is active; after
// deactivate() a cleanup may delete the record at any time, so the caller must not use it from
// then on. A record is made whether or not the switch is on.
ObjectDebugData *ObjectsDebugger::createDebugData(const QString &name, ObjectDebugType type)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto record = QSharedPointer<ObjectDebugData>::create(++r.lastId, type, name);
    r.records.append(record);
    return record.data();
}

bool ObjectsDebugger::isOn()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.on;
}

// Switching off also switches script debugging off, in memory and in the settings; switching on
// leaves that one as it was.
void ObjectsDebugger::setOn(bool on)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.on = on;
    storeSwitch(kOnKey, on);
    if (!on)
        setDebugScripts(false);
}

bool ObjectsDebugger::isDebugScripts()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.debugScripts;
}

void ObjectsDebugger::setDebugScripts(bool on)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.debugScripts = on;
    storeSwitch(kDebugScriptsKey, on);
}

quint64 ObjectsDebugger::nextLogNumber()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return ++r.logNumber;
}

int ObjectsDebugger::debugsCount()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.records.size();
}

void ObjectsDebugger::addSecret(const QString &secret)
{
    // An empty search text matches at every position, so withoutSecrets() would fill each text
    // with the placeholder.
    if (secret.isEmpty())
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (!r.secrets.contains(secret))
        r.secrets.append(secret);
}

QString ObjectsDebugger::withoutSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    QString out = text;
    // Works on the text passed in only: entries stored before a secret was added are not gone
    // through again, so it has to be added before it can turn up in a log.
    for (const QString &secret : qAsConst(r.secrets))
        out.replace(secret, QStringLiteral("<hidden>"));
    return out;
}

int ObjectsDebugger::activeDebugsCount()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.activeCount;
}

int ObjectsDebugger::deletedDebugsCount()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.deletedCount;
}

qint64 ObjectsDebugger::lastId()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.lastId;
}

void ObjectsDebugger::loadSettings()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    {
        QSettings settings;
        // Both values are read before either is applied, because the setters write to the same
        // settings. A key not stored yet leaves the current value.
        const bool scripts = settings.value(kDebugScriptsKey, r.debugScripts).toBool();
        const bool on = settings.value(kOnKey, r.on).toBool();
        // Scripts go first so that setOn() has the last word: a stored "off" with scripts "on"
        // ends with both off. The other way round scripts would stay on.
        setDebugScripts(scripts);
        setOn(on);
    }
    // A second call only reloads the switches; the timer exists once.
    if (r.cleanupTimer)
        return;
    // No parent: it lives as long as the program, in the thread that loads the settings.
    r.cleanupTimer = new QTimer;
    // With the timer as context object the cleanup runs in the timer's thread, so that thread
    // needs a running event loop.
    QObject::connect(
            r.cleanupTimer, &QTimer::timeout, r.cleanupTimer, [] { ObjectsDebugger::deleteInactiveDebugs(); },
            Qt::QueuedConnection);
    r.cleanupTimer->start(kCleanupIntervalMs);
}

bool ObjectsDebugger::isCleanupTimerRunning()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.cleanupTimer && r.cleanupTimer->isActive();
}

// Walks from the newest record to the oldest, so the kKeptInactive latest inactive ones are kept
// for the dump and older ones go. With the switch off every inactive record goes. Active records
// are only counted.
void ObjectsDebugger::deleteInactiveDebugs()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    int active = 0;
    int inactive = 0;
    QList<int> doomed; // highest position first
    for (int i = r.records.size() - 1; i >= 0; --i) {
        if (r.records.at(i)->isActive()) {
            ++active;
            continue;
        }
        ++inactive;
        if (inactive > kKeptInactive || !r.on)
            doomed.append(i);
    }
    // Going down from the highest position, a removal shifts only records already dealt with.
    // Positions 3 and 1 of four: removing 3 leaves 1 in place, while removing 1 first would move
    // the other to 2.
    for (int i : doomed)
        r.records.removeAt(i);
    r.deletedCount += doomed.size();
    r.activeCount = active;
}

// The registry's mutex is held for the whole text. deactivate() needs it too, so no record can
// change sides between the two sections and appear twice or not at all; threads that log wait
// until the text is complete.
QStringList ObjectsDebugger::makeDebugStringList(bool withInactive)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList out;
    out << kSeparator << line(QStringLiteral("ObjectsDebugger")) << kSeparator;
    out << line(QStringLiteral("AppTimer: ") + QString::number(nowMs()));
    out << line(QStringLiteral("Timestamp: ") + QString::number(QDateTime::currentSecsSinceEpoch()));
    out << line(QStringLiteral("last debug id: ") + QString::number(r.lastId));
    out << line(QStringLiteral("active debugs count: ") + QString::number(r.activeCount));
    out << line(QStringLiteral("deleted debugs count: ") + QString::number(r.deletedCount));
    out << kSeparator << kEol << kEol << kEol;
    auto section = [&](const QString &title, bool active) {
        out << line(title) << kSeparator << kEol;
        for (const auto &record : qAsConst(r.records)) {
            if (record->isActive() != active)
                continue;
            out << record->toStringList();
            out << kSeparator << kEol << kEol;
        }
        out << kEol << kEol << kEol;
    };
    section(QStringLiteral("ACTIVE OBJECTS:"), true);
    if (withInactive)
        section(QStringLiteral("NOT ACTIVE OBJECTS:"), false);
    return out;
}

void ObjectsDebugger::setDebugFilePathMaker(DebugFilePathMaker maker)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.pathMaker = std::move(maker);
}

// Returns a message for the reader in both cases, so success shows only in its wording. The path
// maker runs with the registry's mutex held and must not wait for a thread that needs it. An
// existing file of the same path is overwritten.
QString ObjectsDebugger::makeDebugFile(bool all)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString path = r.pathMaker ? r.pathMaker(QStringLiteral("Dbg_Objects_")) : QString();
    QFile file(path);
    // The empty path is tested first, so without a maker no folder is made and no file opened.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcDiagnostics).noquote() << Q_FUNC_INFO << "Can't open dbg file:" << path;
        return QStringLiteral("Can't open file: ") + path;
    }
    QTextStream stream(&file);
    // The pieces bring their own "\r\n", and the file is opened without the Text flag, which on
    // Windows would turn each "\n" into another "\r\n".
    for (const QString &piece : makeDebugStringList(all))
        stream << piece;
    // The stream buffers its output, so it is flushed while the file is still open.
    stream.flush();
    file.close();
    return QStringLiteral("File created: ") + path;
}
