#pragma once

#include "base/holdpoint.h"
#include "config/configedits.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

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
//
// What the operator changed while writes were refused (before the first connection, between
// connections) is not lost to the next read: each read first takes the changes in force since the
// file was last read or written (the provider's tree then and now, config/configedits.h, but for
// the provider's uncarried nodes) and makes them over the file's values before it applies them.
// A read while connected that carried changes writes the file at once, as the rules then allow;
// until a write has, they are carried through every read. A profile change forgets them.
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
    // Whether settings in force differ from the profile's file (changed since it was last read or
    // written, or carried through a read but not written yet).
    bool hasUnsavedChanges();
    // Forgets the changes not written yet and what the file was last read or written as: the
    // next read takes the file as it is (a profile change, a restored backup).
    void forgetUnsavedChanges();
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
    // The changes the next read carries over the file's values: those carried before and not
    // written yet, then those made since the file was last read or written.
    ConfigEdits changesToCarry();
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
    // The provider's tree when the current profile's file was last read (as applied) or written,
    // and that file; null before the first read and after a profile change.
    std::unique_ptr<ConfigList> m_sinceFile;
    QString m_sinceFilePath;
    // Reads and writes numbered as they begin, and the number of the one m_sinceFile is from.
    quint64 m_fileTurns = 0;
    quint64 m_sinceFileTurn = 0;
    // Changes a read carried over the file's values that no write has taken into it yet.
    ConfigEdits m_unwritten;
};
