#pragma once

#include "base/holdpoint.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

class ConfigList;
class ConfigProvider;

// Reads and writes the current profile's config.xml for its configuration provider (the
// engine, config/enginesink.h), on the provider's thread.
//
// The file work (XML and cipher) runs on a thread of the global pool while the engine's thread
// waits in a local event loop and keeps handling its events; calls that arrive during such a
// wait are resolved by the state and the pending flags, not by locks: a write asked for during
// a read (or a read during a write) is carried out when the running operation ends, a read
// during a read is dropped, and a write during a write waits for that write's file work and then
// writes the values in force. Blocking the writes (a disconnection, a profile change, the
// program's stop) waits for the file work that runs, so none lands after it.
//
// The profile's file is protected twice: nothing is written before a read of it has succeeded
// while a controller was connected (so a file that failed to read is never overwritten with
// values that did not come from it), and writing can be blocked altogether. While no profile is
// current there is no file: a read or a write fails at once and the log says why.
class ConfigManager : public QObject
{
    Q_OBJECT
public:
    enum State { Inactive = 0, Reading = 1, Writing = 2 };
    // The longest wait for a running read's or write's file work.
    static constexpr int kFileWorkWaitMs = 60000;

    explicit ConfigManager(ConfigProvider *provider, QObject *parent = nullptr);
    ~ConfigManager() override;

    // Reads the file and applies it through the provider; false when the file could not be read
    // or another operation was running.
    bool readConfig();
    // Why the last read refused the file before parsing it (not a regular file, larger than the
    // limit), for the operator; empty after a read that got past that point or did not run.
    QString lastReadRefusal() const { return m_readRefusal; }
    void setWritesBlocked(bool blocked);
    // Waits until no file work runs (from another thread, until the running operation has
    // ended; on the manager's thread, until the file work of an operation further down its stack
    // has ended), then blocks writes and clears the pending and loaded flags.
    void blockWrites();
    // Reading, writing, or a write scheduled on the timer.
    bool isBusy() const;
    void stopWriteTimer();
    bool isConfigLoaded() const { return m_configLoaded; }
    bool isWritesBlocked() const { return m_writesBlocked; }
    int getState() const { return m_state.load(); }

    bool readInSeparateThread(ConfigList *tree);
    bool writeInSeparateThread(ConfigList *tree);

    // Passed on the pool thread before a write's file work: a test holds the write there.
    static HoldPoint &writeHoldPoint();

public Q_SLOTS:
    // Starts the write timer unless it already runs with less time left.
    void scheduleWriteConfig_SLOT(int ms);
    bool writeConfig_SLOT();

Q_SIGNALS:
    void scheduleWriteConfig_SIG(int ms);
    // A read asked for during a write has run at the write's end; ok is its result.
    void pendingReadFinished_SIG(bool ok);

private:
    bool runWrite();
    bool runOnProfileFile(const QString &callerSignature, const std::function<bool(const QString &)> &work);
    // On the manager's thread: processes its events until the last file work started has ended
    // (at most kFileWorkWaitMs); false when it still runs.
    bool waitForFileWork();

    ConfigProvider *m_provider;
    std::atomic<int> m_state{Inactive};
    bool m_writesBlocked = true;
    bool m_writePending = false;
    bool m_readPending = false;
    bool m_configLoaded = false;
    QTimer m_writeTimer;
    QString m_readRefusal;
    // The file work started last (the manager's thread alone).
    QFuture<bool> m_fileWork;
};
