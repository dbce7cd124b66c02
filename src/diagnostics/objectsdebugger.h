#pragma once

#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

// Kind of an object that records its life in the object-lifetime debugger.
enum ObjectDebugType : int {
    ObjectDebugEngine = 0,
    ObjectDebugPython = 1,
    ObjectDebugPyAction = 2,
    ObjectDebugPythonActions = 3,
    ObjectDebugActManager = 4,
    ObjectDebugTcpServer = 5,
    ObjectDebugTcpSocket = 6,
    ObjectDebugExtMsgController = 7,
    ObjectDebugCommandExecutor = 8,
    ObjectDebugOutsideManager = 9,
    ObjectDebugOutsideExecutor = 10,
    ObjectDebugTrajectoryManager = 11,
};

struct ObjectDebugLog
{
    qint64 time = 0;
    qint64 timestamp = 0;
    QString indicator;
    QString info;
    QString method;
    QThread *thread = nullptr;
    quint64 logNumber = 0;

    // Stamps the entry now, in the calling thread, with the next program-wide log number.
    static ObjectDebugLog make(const QString &method, const QString &indicator, const QString &info);
    // The entry's lines of the objects debug file, each ending in CR LF.
    QStringList toStringList() const;
};

// Display text of a kind; empty for a value outside the enumeration.
QString objectDebugTypeText(ObjectDebugType type);

// One tracked object's record: its name, parent and a bounded log of events. The registry owns
// it; the tracked object keeps the plain pointer and deactivates the record when it goes.
class ObjectDebugData
{
public:
    ObjectDebugData(qint64 id, ObjectDebugType type, const QString &name);

    // Adds an entry while the record is active (callers log only while debugging is on). Every
    // text registered with ObjectsDebugger::addSecret is replaced before the entry is kept.
    void log(const QString &method, const QString &indicator = QString(), const QString &info = QString());
    void deactivate();
    void setParent(const QString &parentName, qint64 parentId, const QString &createdInMethod);
    QString getName() const { return m_name; }
    qint64 getId() const { return m_id; }
    ObjectDebugType getType() const { return m_type; }
    bool isActive() const { return m_active.load(); }
    QString getParentName() const;
    qint64 getParentId() const;
    QList<ObjectDebugLog> getLogs() const;
    QMap<QString, int> getLogsCounter() const;
    // Stores an entry: at most the newest 1000 stay, the per-key count keeps every one.
    void addLog(const ObjectDebugLog &entry);
    // The record's block of the objects debug file, each line ending in CR LF.
    QStringList toStringList() const;

private:
    mutable QRecursiveMutex m_mutex;
    const qint64 m_id;
    const ObjectDebugType m_type;
    const QString m_name;
    qint64 m_parentId = -1;
    QString m_parentName = QStringLiteral("not set");
    QThread *m_createdInThread = nullptr;
    QString m_createdInMethod;
    std::atomic<bool> m_active{true};
    qint64 m_createTime = 0;
    qint64 m_deactivateTime = -1;
    qint64 m_createTimestamp = 0;
    qint64 m_deactivateTimestamp = -1;
    QList<ObjectDebugLog> m_logs;
    QMap<QString, int> m_logsCounter;
};

// The program-wide registry of tracked objects. Static operations only, callable from any
// thread. Records go only through the cleanup, which the main window starts with loadSettings:
// while debugging is on the newest 1000 inactive records stay for the debug file, while it is
// off every inactive record goes at the next tick.
class ObjectsDebugger
{
public:
    static constexpr int kCleanupIntervalMs = 5000;
    static constexpr int kKeptInactive = 1000;

    static ObjectDebugData *createDebugData(const QString &name, ObjectDebugType type);
    static bool isOn();
    static void setOn(bool on);
    static bool isDebugScripts();
    static void setDebugScripts(bool on);
    static quint64 nextLogNumber();
    static int debugsCount();
    // A text that no record may hold (a password, an access code): log entries, parent names and
    // methods show "<hidden>" in its place. Empty texts are ignored; a text is kept once.
    static void addSecret(const QString &secret);
    static QString withoutSecrets(const QString &text);
    static int activeDebugsCount();
    static int deletedDebugsCount();
    static qint64 lastId();

    // Reads both switches from the user settings (writing them back) and starts the cleanup
    // timer in the calling thread, which must be the main thread. Called once at start-up.
    static void loadSettings();
    static bool isCleanupTimerRunning();
    static void deleteInactiveDebugs();
    // The debug file's content, in pieces written one after the other.
    static QStringList makeDebugStringList(bool withInactive);
    // Where the debug file goes: the path for a file name prefix (the profile's debug folder,
    // the program's version and the time; the engine sets it). Without one no file is written.
    using DebugFilePathMaker = std::function<QString(const QString &prefix)>;
    static void setDebugFilePathMaker(DebugFilePathMaker maker);
    // Writes the debug file, creating its folder; the result is a message for the user naming
    // the file written or the one that could not be opened.
    static QString makeDebugFile(bool all);
};

// Appends an entry to an object-debugger record while object debugging is on; the texts are
// only built then.
#define KESTRIN_TRACE(record, indicator, info) \
    do { \
        if ((record) && ObjectsDebugger::isOn()) \
            (record)->log(QString::fromUtf8(Q_FUNC_INFO), (indicator), (info)); \
    } while (0)
