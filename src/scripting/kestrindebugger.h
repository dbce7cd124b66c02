#pragma once

#include "engine/scripthost.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <memory>

class ConfigList;
class RemoteDebugger;

namespace Kestrin {

// The logging hub: decides where the program's log messages go (console, log file in the
// program's folder, remote support link), keeps the logging switches of the profile, passes
// script console text on, and serves the support link (connects it while wanted, applies the log
// mask, relays the general-frame request, exports the profile folder when the operator allows
// it). Log text is UTF-8 throughout.
class Debugger : public QObject, public EngineLogHub
{
    Q_OBJECT
public:
    Debugger();
    ~Debugger() override;

    // Ends the hub's thread, bounded by waitMs (false when a wait expired): the hub comes home to
    // the calling thread first, so what reaches it later runs there. Called by the owner's
    // orderly stop; the destructor ends a thread still running.
    bool stop(int waitMs) override;
    QThread *getThread() { return &m_thread; }

    // The program-wide Qt message handler. Safe in any thread: appends to the log file are
    // serialised, and a message logged while the handler runs in the same thread (by Qt itself,
    // from inside the handler) goes to the standard error output instead of back into it.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Installs messageHandler as the program's Qt message handler (once; a second call changes
    // nothing) and keeps the handler it replaces.
    static void installMessageHandler();
    // Puts the replaced handler back, unless another handler was installed over this one since.
    static void uninstallMessageHandler();
    static bool isMessageHandlerInstalled();
    // Makes a new emitter instance whose records reach target's debug_SLOT.
    static void createInstance(Debugger *target);
    // Deletes the emitter instance if its records go to target; the handler then makes no records.
    static void releaseInstance(Debugger *target);
    static bool hasInstance();
    static void setLogFilePath(const QString &path);
    static QString logFilePath();

    // Program-wide switches, readable from any thread.
    static bool isDebugInConsole();
    static bool isDebugToFile();
    static bool isDebugByTcp();
    // Whether messages of the type become records for the hub (set by the log mask).
    static bool isTypeForwarded(QtMsgType type);

    void setConfig(ConfigList *config) override;
    ConfigList *getConfig() const override;
    void emitAllValues() override;
    void setDebugInConsole(bool on) override;
    void setDebugToFile(bool on) override;
    void setDebugByTcp(bool on) override;
    bool debugInConsole() const override { return isDebugInConsole(); }
    bool debugToFile() const override { return isDebugToFile(); }
    bool debugByTcp() const override { return isDebugByTcp(); }
    QObject *asObject() override { return this; }
    // Emits pythonDebug_SIG.
    void pythonDebug(const QString &text) override;
    // createInstance(this) and the log file's path.
    void feedProgramLog(const QString &logFilePath) override;
    // releaseInstance(this).
    void releaseProgramLog() override;
    // The support server's host (no built-in value) and whether the profile folder may be
    // exported to it. Stored in the profile with the switches.
    void setSupportHost(const QString &host);
    QString supportHost() const;
    void setProfileExportAllowed(bool allowed);
    bool isProfileExportAllowed() const;
    void setInfoValue(const QString &key, const QString &value) override;
    void setGeneralValue(const QString &key, const QString &value) override;

    RemoteDebugger *remoteDebugger() const { return m_link.get(); }
    bool isLinkConnected() const { return m_linkConnected.load(); }
    // Whether the engine reported a controller connection (the support link may run only then).
    bool isDeviceConnected() const { return m_deviceConnected.load(); }

    // The folder as a JSON tree: sub-folders by base name, files by name with their content in
    // Base64. Hidden entries and links are left out, and the enciphered sections of
    // configuration (XML) files are removed from the copy.
    static QJsonObject directoryToJson(const QString &path);

Q_SIGNALS:
    void debug_SIG(QString text);
    void pythonDebug_SIG(QString text);
    void showInConsoleTextField_SIG(QString text);
    void debugInConsoleChanged_SIG(bool enable);
    void debugToFileChanged_SIG(bool enable);
    void debugByTcpChanged_SIG(bool enable);
    void deviceConnected_SIG(bool enable);
    void generalFrameRequest_SIG();
    void sendGeneralFrame_SIG();
    void connect_SIG();
    void disconnect_SIG();
    void getProfileDirectory_SIG();

private Q_SLOTS:
    void debug_SLOT(QString text);
    void pythonDebug_SLOT(QString text);

public Q_SLOTS:
    void remoteDebuggerConnected_SLOT();
    void remoteDebuggerDisconnected_SLOT();
    void setDeviceConnected_SLOT(bool enable);
    void sendGeneralFrame_SLOT();
    void sendLogMask_SLOT(uchar mask);
    void getProfileDirectory_SLOT(QString directory);

private:
    void updateLinkWanted();

    std::atomic<bool> m_deviceConnected{false};
    std::atomic<bool> m_linkConnected{false};
    std::atomic<bool> m_profileExportAllowed{false};
    QThread m_thread;
    std::unique_ptr<RemoteDebugger> m_link;
};

} // namespace Kestrin
