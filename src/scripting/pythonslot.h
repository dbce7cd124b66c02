#pragma once

#include "base/act.h"
#include "base/ipport.h"
#include "engine/scripthost.h"

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

class ExtMsgController;
class ObjectDebugData;
class QProcess;

// One script slot: runs user scripts one at a time, each in its own process of the external
// Python interpreter, in a thread of its own ("pythonThread" and the slot number). A run starts
// the interpreter with the profile's start module, waits for the script to connect back with
// the slot's number, waits for the process to end and for the script's end message, and reports
// the end with a stop source that says why the run ended.
class Python : public QObject, public EngineScriptSlot
{
    Q_OBJECT
public:
    // Time a started script has to connect back, and to send its end message after its
    // process has ended.
    static constexpr int kStartWaitMs = 10000;
    static constexpr int kEndMessageWaitMs = 3000;

    // The slot uses the program-wide connection controller unless it is given one.
    explicit Python(int nr, QObject *parent = nullptr, ExtMsgController *controller = nullptr);
    ~Python() override;

    QObject *asObject() override { return this; }
    int getNr() const override { return m_nr; }
    // The slot's record in the object-lifetime debugger names its owner.
    ObjectDebugData *getDebugData() const override { return m_debug; }
    // True while the slot holds no interpreter process. Callable from any thread.
    bool isReady() const override { return !m_hasProcess.load(); }
    // Stop request, from the owner's thread.
    void stop(const StopActSource &stopSource) override;
    // Emits runScript_SIG: the run starts in the slot's thread.
    void runScript(const ActSource &source, const QString &path) override;
    QMetaObject::Connection onScriptFinished(QObject *context,
                                             std::function<void(int, StopActSource, bool)> ended) override;

    // The fixed 17-character marker that tells a start by the program from any other start of a
    // script; it grants nothing.
    static QString accessCode();

    // Test hook: called in a slot's thread with its number when its run has ended, after its
    // state is back to Idle and before it reports the end (scriptFinished_SIG). A test holds the
    // thread there to see what the program shows in that moment. Empty (the default) calls
    // nothing.
    static void setRunEndHook(std::function<void(int slotNr)> hook);

Q_SIGNALS:
    void pyStateChanged_SIG(int state, int appNr);
    void actionFinished_SIG();
    void stopWaitingForScriptStart_SIG();
    void runScript_SIG(ActSource src, QString scriptName);
    void scriptFinished_SIG();
    void scriptFinished_SIG(int appNr, StopActSource stopSrc, bool success);

public Q_SLOTS:
    int runScript_SLOT(ActSource src, QString scriptName);

private Q_SLOTS:
    void scripterDoesNotRun_SLOT();
    void connectionEstablished_SLOT(int appNr, IpPort ipport);
    void scriptFinished_SLOT(IpPort ipport, bool success);

private:
    void closeProcess();
    void createProcessDebugConnections();
    void scriptFinishedWithoutEndMessage();
    void stopScriptsForAllConnectedIpports(const StopActSource &stopSource);
    void setState(PYTHON_STATE state);
    ActSource startSource() const;
    StopActSource runStopSource(int exitState) const;

    const int m_nr;
    QThread m_thread;
    QProcess *m_process = nullptr;
    std::atomic<bool> m_hasProcess{false};
    QList<QMetaObject::Connection> m_processConnections;
    ExtMsgController *m_controller = nullptr;
    mutable QMutex m_connectionsMutex;
    QList<IpPort> m_connections;
    bool m_scripterRun = false;
    bool m_endMessageReceived = false;
    // The script's first connection has been heard from. Its connection request and the other
    // connections' reach the program through threads of their own, so another connection may
    // be known and have ended while the first one is still on its way. Slot's thread only.
    bool m_mainConnectionSeen = false;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_forceClose{false};
    std::atomic<int> m_state{int(PYTHON_STATE::Idle)};
    int m_exitState = -1;
    // Written by the slot's thread at a start, read by the owner's thread at the end.
    mutable QMutex m_startSourceMutex;
    ActSource m_startSource;
    qint64 m_startTime = 0;
    ObjectDebugData *m_debug = nullptr;
};
