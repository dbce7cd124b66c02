#pragma once

#include "base/act.h"
#include "base/ipport.h"
#include "scripting/enginewrapper.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QRecursiveMutex>
#include <QSharedPointer>

#include <atomic>
#include <functional>

class Engine;
class ObjectDebugData;

// A command handler: takes the command's argument text (which it may consume) and the engine
// adapter, and writes the executor's reply text. It is bound to the executor that owns the
// table, and runs on a pool thread.
using CommandHandler = std::function<void(QString &rest, EngineWrapper<Engine> &wrapper)>;
using CommandHash = QHash<QString, CommandHandler>;

// Serves one accepted script connection: runs each command of the connection on the global
// thread pool, one at a time, passes console text on at once, and stands for the connection's
// work as one act of the engine's act model. Its work ends with finished_SIG, when the script
// reports that it has finished or when the executor is stopped; the reply of a command that was
// running then is always emitted before finished_SIG.
class CommandExecutor : public QObject
{
    Q_OBJECT
public:
    CommandExecutor(int commInstance, int appNr, IpPort connection, ActSource startSource, QObject *parent = nullptr);
    ~CommandExecutor() override;

    void runAct();
    // Takes one received message in the executor's thread; returns at once.
    void executeCommandInSeparateThread(QString message);
    QPair<IpPort, ActSource> execFuncSource() const;
    bool isExecutingCommand() const;
    void setExecutingCommand(bool executing);
    void requestStop(const StopActSource &stopSource);
    // The socket is gone. The executor stops when it is an independent connection (app number
    // 0 or comm instance above 1), or when evenIfMain says that its slot's run is over.
    void stopAsDisconnected(bool evenIfMain = false);
    // Stops the executor once: releases the running command's wait and emits finished_SIG after
    // that command's reply. Callable from the executor's thread and from the command's own; it
    // never waits and never needs a pool thread.
    void stopExecutingCommand(const StopActSource &stopSource);

    int getNumber() const { return m_number; }
    int getAppNr() const { return m_appNr; }
    int getCommInstance() const { return m_commInstance; }
    IpPort getConnection() const { return m_connection; }
    QSharedPointer<Act> getAct() const { return m_act; }
    ObjectDebugData *debugData() const { return m_debug; }

    // The plug of the command families: inserts (or replaces) the handler of an order.
    void addCommand(const QString &order, const CommandHandler &handler);
    bool hasCommand(const QString &order) const { return m_commands.contains(order); }
    QStringList commandOrders() const { return m_commands.keys(); }

    // Reply text of the running command: the whole text, or "commandExecuted:" + body.
    void setReplyText(const QString &text);
    void reply(const QString &body) { setReplyText(QStringLiteral("commandExecuted:") + body); }

    // Reply of a command whose handler wrote none (an argument that names nothing it knows).
    static QString noReplyText();

Q_SIGNALS:
    void result_SIG(QString result);
    void pyConsoleChanged_SIG(QString txt);
    void finished_SIG(StopActSource stopSrc, bool success);
    void messageHandlingFinished_SIG();
    void actStateChanged_SIG(ActId id, ActState state);
    void actStartSourceChanged_SIG(ActId id, ActSource startSrc);
    void actExecCntChanged_SIG(ActId id, int execCnt);

private:
    void populateCommandHash();
    void executeCommand(const QString &order, QString &rest);
    void emitResult();
    // Runs in the executor's thread; waits for the running command's reply when there is one.
    void emitFinished(const StopActSource &stopSource);
    void defaultCommand(const QString &order, QString &rest);
    StopActSource ownStopSource(ActSourceType emitter, ActStopReason reason) const;

    mutable QRecursiveMutex m_mutex;
    const int m_number;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_scriptFinished{false};
    bool m_executingCommand = false;
    const int m_commInstance;
    const int m_appNr;
    const IpPort m_connection;
    QSharedPointer<Act> m_act;
    QString m_replyText;
    QFutureWatcher<void> m_watcher;
    CommandHash m_commands;

    // Executor's thread only: a command is between its start and its reply.
    bool m_commandRunning = false;
    QString m_runningOrder;
    // Executor's thread only: the finish waits for the running command's reply.
    bool m_finishPending = false;
    StopActSource m_pendingFinish;
    bool m_finishEmitted = false;
    // Future of the running command, guarded by m_mutex.
    QFuture<void> m_commandFuture;
    ObjectDebugData *m_debug = nullptr;
};
