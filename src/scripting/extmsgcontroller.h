#pragma once

#include "base/act.h"
#include "base/holdpoint.h"
#include "base/ipport.h"
#include "config/qobjectconf.h"
#include "engine/scripthost.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QThread>
#include <QThreadPool>

class CommandExecutor;
class ConnectionRequestMessage;
class KestrinFinder;
class ObjectDebugData;
class QTimer;
class TcpServer;

// A connection request held back until the old executor of the same IpPort is gone.
struct MessageWaitingForExecutorRemove
{
    explicit MessageWaitingForExecutorRemove(const QString &text);
    ~MessageWaitingForExecutorRemove();
    MessageWaitingForExecutorRemove(const MessageWaitingForExecutorRemove &) = delete;
    MessageWaitingForExecutorRemove &operator=(const MessageWaitingForExecutorRemove &) = delete;

    QTimer *timer = nullptr;
    QString message;
};

// A connection request from another host whose password is being checked, and whatever its
// connection sent meanwhile (handled in order once the request is accepted).
struct PendingPasswordCheck
{
    quint64 serial = 0;
    QString requestText;
    ActSource startSource;
    bool afterWaiting = false;
    QStringList messages;
    qint64 queuedLength = 0;
};

// The one owner of the script side of the command protocol: takes every message that a script
// sends, authenticates the first one (the connection request), gives each accepted connection a
// CommandExecutor, relays the executors' replies and ends, and keeps the two settings that
// govern connections from other hosts.
//
// Peers on the local host (127.0.0.1, ::1, ::ffff:127.0.0.1) are accepted without a password.
// Any other peer is accepted only while external connections are enabled and a non-empty
// password is set, and only with that password. The password is kept only as a salted PBKDF2
// hash (in an enciphered configuration section) and is never handed out. That hash is checked
// on a thread of the controller's own, never on the thread that carries every connection's
// messages: the key derivation is slow on purpose, and refused peers must not slow local scripts.
class ExtMsgController : public QObjectConf, public EngineScriptConnections
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 60000;
    // Waiting time of a held-back connection request.
    static constexpr int kHoldBackMs = 3000;

    // The program-wide controller, created on first use. It listens on the port named by the
    // environment variable KESTRIN_SCRIPT_PORT when set (0: a free port), else on 60000.
    // It stops (its threads, its server's and its finder's end) when the application object
    // goes, before the application's own teardown, and stays an inert object after that.
    static ExtMsgController *getInstance();

    // A controller whose server listens on the TCP port and whose finder answers on the UDP port
    // of that number (0: free ports, for tests).
    explicit ExtMsgController(quint16 port = kDefaultPort, quint16 finderPort = kDefaultPort);
    ~ExtMsgController() override;
    // Ends the controller's, the server's and the finder's threads and closes their sockets.
    // Called from outside those threads; once stopped the controller answers nothing more.
    void shutdown();

    int getCommandExecutorsCount() const override;
    QList<QSharedPointer<Act>> getCommandExecutorsActs() const override;
    QObject *asObject() override { return this; }
    // Emits stopScript_SIG(index, stopSource): the executor stops in the controller's thread.
    void stopExternalProgram(int index, const StopActSource &stopSource) override;

    // Passed by the password-check thread before each check: a test holds the checks there.
    HoldPoint &passwordCheckHoldPoint() { return m_passwordCheckHold; }

    // The TCP port being listened on (0 until listening), the UDP port of the finder.
    quint16 tcpPort() const;
    quint16 finderPort() const;
    // The server listens on every interface (external connections on), not on loopback only.
    bool isListeningExternal() const;
    bool isPasswordSet() const override;
    // The password of connections from other hosts. It is hashed (salted) at once and only the
    // hash is kept; it travels in no signal and no log. An empty text clears it. Callable from
    // any thread; passwordChanged_SIG tells whether one is set.
    void setPassword(const QString &password) override;
    // Whether the candidate is the set password (false while none is set).
    bool verifyPassword(const QString &candidate) const override;
    bool isExtConnEnable() const override;

    // A script slot runs a script: connection requests that claim its number are accepted (from
    // the local host only), and their executors take the slot's start source.
    void scriptSlotStarted(int appNr, const ActSource &startSource);
    void scriptSlotEnded(int appNr);
    // The first connection (instance 1) of the slot's running script, recorded before its
    // connectionEstablished_SIG goes out; an empty address while it has not been accepted.
    // Callable from any thread.
    IpPort mainConnection(int appNr) const;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

Q_SIGNALS:
    void setExtConnEnable_SIG(bool v);
    // Whether a password is set; the password itself never leaves the controller.
    void passwordChanged_SIG(bool passwordSet);
    void extConnEnableChanged_SIG(bool v);
    void connectionEstablished_SIG(int appNr, IpPort ipPort);
    void scriptFinished_SIG(IpPort ipport, bool success);
    void scriptFinished_SIG(StopActSource stopSrc, bool success);
    void pyConsoleChanged_SIG(QString txt);
    void stopScript_SIG(IpPort ipport, StopActSource stopSrc);
    void stopScript_SIG(int id, StopActSource stopSrc);
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource startSrc);
    void actExecCntChanged_SIG(ActId id, int execCnt);
    void scriptFinishedWithoutEndMessage_SIG(IpPort ipport);
    void commandExecutorsCountChanged(int executorsCount);

private Q_SLOTS:
    void disconnected_SLOT(IpPort ipport);
    void messageReceivedOnPort(QString txt, IpPort ipport);
    void stopScript_SLOT(IpPort ipport, StopActSource stopSrc);
    void stopScript_SLOT(int id, StopActSource stopSrc);
    void setExtConnEnable_SLOT(bool v);
    void scriptFinishedWithoutEndMessage_SLOT(IpPort ipport);

private:
    void setupTcpServer(quint16 port);
    void handleMessageReceivedOnPort(const QString &text, const IpPort &ipPort, bool afterWaiting);
    void handleConnectionRequestMessage(const ConnectionRequestMessage &request, const IpPort &ipPort,
                                        bool afterWaiting);
    enum class Admission { Refused, Allowed, NeedsPassword };
    // Everything but the password; NeedsPassword names the hash to check the password against.
    Admission admission(const ConnectionRequestMessage &request, const IpPort &ipPort, ActSource *startSource,
                        QString *hash);
    void startPasswordCheck(const ConnectionRequestMessage &request, const ActSource &startSource, const QString &hash,
                            const IpPort &ipPort, bool afterWaiting);
    void passwordChecked(const IpPort &ipPort, quint64 serial, bool matches);
    // Keeps a message of a connection whose password is being checked; false when it was not
    // such a connection.
    bool holdWhilePasswordChecked(const QString &text, const IpPort &ipPort);
    void refuseConnection(const IpPort &ipPort);
    void handleOldCommandExecutorExists(const ConnectionRequestMessage &request, const ActSource &startSource,
                                        const IpPort &ipPort, bool afterWaiting);
    void addMessageWaitingForExecutorRemove(const QString &text, const IpPort &ipPort);
    void handleMessageWaitingForExecutorRemove(const IpPort &ipPort);
    void handleCommandMessage(const QString &text, const IpPort &ipPort);
    void commandExecutorResult(const QString &result, const IpPort &ipPort);
    void commandExecutorFinished(const StopActSource &stopSource, bool success, const IpPort &ipPort);
    void clear(const IpPort &ipPort);
    void removeCommandExecutor(const IpPort &ipPort);
    QSharedPointer<CommandExecutor> getCommandExecutor(const IpPort &ipPort) const;
    void sendResultOnPort(const QString &text, const IpPort &ipPort);
    void applyExtConnEnable(bool enable);
    void storePasswordHash(const QString &hash);

    QThread m_thread;
    TcpServer *m_tcpServer = nullptr;
    KestrinFinder *m_finder = nullptr;
    QMap<IpPort, QSharedPointer<CommandExecutor>> m_executors;
    QMap<IpPort, QSharedPointer<MessageWaitingForExecutorRemove>> m_waiting;
    QMap<int, IpPort> m_numbers;
    mutable QRecursiveMutex m_mutex;
    QList<IpPort> m_toRemove;
    // Connections whose socket has been reported closed while their executor still existed.
    QList<IpPort> m_socketGone;
    QMap<int, ActSource> m_runningSlots;
    QMap<int, IpPort> m_mainConnections;
    // Controller's thread only: connections whose password is being checked.
    QMap<IpPort, PendingPasswordCheck> m_passwordChecks;
    quint64 m_passwordCheckSerial = 0;
    // One thread for the password checks, one after the other.
    QThreadPool m_passwordCheckPool;
    HoldPoint m_passwordCheckHold;

    mutable QMutex m_settingsMutex;
    QString m_passwordHash;
    bool m_extConnEnable = false;
    ObjectDebugData *m_debug = nullptr;
};
