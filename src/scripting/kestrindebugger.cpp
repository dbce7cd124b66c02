#include "scripting/kestrindebugger.h"

#include "base/boundedfile.h"
#include "base/objectthread.h"
#include "config/configlist.h"
#include "scripting/remotedebugger.h"
#include "scripting/scriptinglog.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>

#include <cstdio>

namespace Kestrin {

namespace {

const QString kConfigName = QStringLiteral("debugger");
const QString kConsoleKey = QStringLiteral("debugInConsole");
const QString kFileKey = QStringLiteral("debugToFile");
const QString kTcpKey = QStringLiteral("debugByTcp");
const QString kHostKey = QStringLiteral("debugByTcpHost");
const QString kExportKey = QStringLiteral("debugByTcpProfileExport");

std::atomic<bool> g_debugInConsole{true};
std::atomic<bool> g_debugToFile{false};
// The support link is off until the profile switches it on.
std::atomic<bool> g_debugByTcp{false};
// Debug, info, warning, critical, fatal.
std::atomic<bool> g_typeOn[5] = {{false}, {false}, {true}, {true}, {true}};

struct Shared
{
    // Held while the emitter is used or replaced, so it is never deleted under a handler.
    QMutex mutex;
    QString logFilePath;
    QSharedPointer<Debugger> emitter;
    Debugger *emitterTarget = nullptr;
    // One append at a time: lines of several threads never mix in the file.
    QMutex fileMutex;
    QMutex installMutex;
    bool installed = false;
    QtMessageHandler replaced = nullptr;
};

Shared &shared()
{
    static Shared s;
    return s;
}

int typeIndex(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    return 0;
}

const char *typeText(QtMsgType type)
{
    static const char *const texts[] = {"Deb", "Inf", "War", "Cri", "Fat"};
    return texts[typeIndex(type)];
}

// Set while this thread runs the handler: what Qt logs from inside it must not come back in.
thread_local bool t_inHandler = false;

struct HandlerGuard
{
    HandlerGuard() { t_inHandler = true; }
    ~HandlerGuard() { t_inHandler = false; }
    HandlerGuard(const HandlerGuard &) = delete;
    HandlerGuard &operator=(const HandlerGuard &) = delete;
};

const char *colourOf(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "\x1b[33m";
    case QtCriticalMsg:
    case QtFatalMsg:
        return "\x1b[31m";
    default:
        return "\x1b[32m";
    }
}

QString flagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The configuration file without its enciphered sections; empty when the file is no XML.
QByteArray withoutEncipheredSections(const QByteArray &content, bool *ok)
{
    QDomDocument doc;
    *ok = doc.setContent(content, false);
    if (!*ok)
        return QByteArray();
    QList<QDomElement> enciphered;
    QList<QDomElement> pending{doc.documentElement()};
    while (!pending.isEmpty()) {
        const QDomElement element = pending.takeLast();
        if (element.attribute(QStringLiteral("encrypted")) == QLatin1String("true")) {
            enciphered.append(element);
            continue;
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            pending.append(child);
    }
    for (QDomElement &element : enciphered)
        element.parentNode().removeChild(element);
    return doc.toByteArray(1);
}

} // namespace

Debugger::Debugger() : QObject(nullptr), m_link(std::make_unique<RemoteDebugger>())
{
    setObjectName(kConfigName);
    connect(this, &Debugger::debug_SIG, this, &Debugger::debug_SLOT);
    connect(this, &Debugger::pythonDebug_SIG, this, &Debugger::pythonDebug_SLOT);
    // Named before it starts: the system takes the thread's name at its start.
    m_thread.setObjectName(QStringLiteral("DebuggerThread"));
    m_thread.start(QThread::InheritPriority);
    moveToThread(&m_thread);
    RemoteDebugger *link = m_link.get();
    connect(link, &RemoteDebugger::generalFrameRequest_SIG, this, &Debugger::generalFrameRequest_SIG);
    connect(this, &Debugger::connect_SIG, link, &RemoteDebugger::establishConnection_SLOT);
    connect(this, &Debugger::disconnect_SIG, link, &RemoteDebugger::disconnect_SLOT);
    connect(this, &Debugger::sendGeneralFrame_SIG, link, &RemoteDebugger::sendGeneralFrame_SLOT);
    connect(link, &RemoteDebugger::connected_SIG, this, &Debugger::remoteDebuggerConnected_SLOT);
    connect(link, &RemoteDebugger::disconnected_SIG, this, &Debugger::remoteDebuggerDisconnected_SLOT);
    connect(link, &RemoteDebugger::sendLogMask_SIG, this, &Debugger::sendLogMask_SLOT);
    // The server's request for the profile folder goes on only while the operator allows it.
    connect(link, &RemoteDebugger::getProfileDirectory_SIG, this, [this]() {
        if (m_profileExportAllowed)
            Q_EMIT getProfileDirectory_SIG();
    });
}

Debugger::~Debugger()
{
    m_thread.quit();
    m_thread.wait();
}

bool Debugger::stop(int waitMs)
{
    if (!m_thread.isRunning())
        return true;
    QThread *caller = QThread::currentThread();
    if (thread() == &m_thread
        && !runInObjectThread(
                this, [this, caller] { moveToThread(caller); }, waitMs)) {
        qCWarning(lcScripting) << Q_FUNC_INFO << "the logging hub did not leave its thread in time";
        return false;
    }
    m_thread.quit();
    if (!m_thread.wait(static_cast<unsigned long>(waitMs))) {
        qCWarning(lcScripting) << Q_FUNC_INFO << "\"DebuggerThread\" did not end in time";
        return false;
    }
    return true;
}

void Debugger::createInstance(Debugger *target)
{
    auto emitter = QSharedPointer<Debugger>::create();
    connect(emitter.data(), &Debugger::debug_SIG, target, &Debugger::debug_SLOT);
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    s.emitter.swap(emitter);
    s.emitterTarget = target;
    lock.unlock();
    // The earlier emitter (now in the local) ends its thread here, outside the lock: a message
    // logged meanwhile in another thread must not wait for it.
}

void Debugger::releaseInstance(Debugger *target)
{
    QSharedPointer<Debugger> released;
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    if (!s.emitter || s.emitterTarget != target)
        return;
    s.emitter.swap(released);
    s.emitterTarget = nullptr;
}

bool Debugger::hasInstance()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return !s.emitter.isNull();
}

void Debugger::setLogFilePath(const QString &path)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    s.logFilePath = path;
}

QString Debugger::logFilePath()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.logFilePath;
}

void Debugger::installMessageHandler()
{
    Shared &s = shared();
    QMutexLocker lock(&s.installMutex);
    if (s.installed)
        return;
    s.replaced = qInstallMessageHandler(&Debugger::messageHandler);
    s.installed = true;
}

void Debugger::uninstallMessageHandler()
{
    Shared &s = shared();
    QMutexLocker lock(&s.installMutex);
    if (!s.installed)
        return;
    const QtMessageHandler current = qInstallMessageHandler(s.replaced);
    // Someone installed a handler of their own over ours: theirs stays in place.
    if (current != &Debugger::messageHandler)
        qInstallMessageHandler(current);
    s.installed = false;
    s.replaced = nullptr;
}

bool Debugger::isMessageHandlerInstalled()
{
    Shared &s = shared();
    QMutexLocker lock(&s.installMutex);
    return s.installed;
}

bool Debugger::isDebugInConsole()
{
    return g_debugInConsole;
}

bool Debugger::isDebugToFile()
{
    return g_debugToFile;
}

bool Debugger::isDebugByTcp()
{
    return g_debugByTcp;
}

bool Debugger::isTypeForwarded(QtMsgType type)
{
    return g_typeOn[typeIndex(type)];
}

void Debugger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    if (t_inHandler) {
        // Logged by what the handler itself called: plain text to the error output, so it is
        // neither lost nor a loop.
        std::fprintf(stderr, "%s: %s\n", typeText(type), utf8.constData());
        return;
    }
    const HandlerGuard guard;
    if (g_debugInConsole) {
        std::fputs(colourOf(type), stdout);
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        std::fputs("\x1b[0m\n", stdout);
        std::fflush(stdout);
    }
    Shared &s = shared();
    QString path;
    {
        QMutexLocker lock(&s.mutex);
        path = s.logFilePath;
    }
    if (g_debugToFile && !path.isEmpty()) {
        // The time is taken under the file's lock: lines land in the order of their times, and the
        // C library's time-zone set-up, which reading the local time runs, is entered one thread at
        // a time.
        QMutexLocker lock(&s.fileMutex);
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::TextDate).toUtf8() + " : " + utf8 + "\r\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(line);
        file.close();
    }
    if (!g_typeOn[typeIndex(type)])
        return;
    QJsonObject record;
    record.insert(QStringLiteral("file"), QString::fromUtf8(context.file ? context.file : ""));
    record.insert(QStringLiteral("func"), QString::fromUtf8(context.function ? context.function : ""));
    record.insert(QStringLiteral("line"), QString::number(context.line));
    record.insert(QStringLiteral("msg"), message);
    record.insert(QStringLiteral("type"), QString::fromLatin1(typeText(type)));
    const QString text = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // Emitted under the lock: releaseInstance cannot delete the emitter meanwhile.
    QMutexLocker lock(&s.mutex);
    if (s.emitter)
        Q_EMIT s.emitter->debug_SIG(text);
}

void Debugger::debug_SLOT(QString text)
{
    if (!g_debugByTcp || !m_linkConnected)
        return;
    RemoteDebugger::enqueueFrame(text.toUtf8());
    Q_EMIT m_link->flush_SIG();
}

void Debugger::pythonDebug_SLOT(QString text)
{
    Q_EMIT showInConsoleTextField_SIG(text);
}

void Debugger::remoteDebuggerConnected_SLOT()
{
    m_linkConnected = true;
}

void Debugger::remoteDebuggerDisconnected_SLOT()
{
    m_linkConnected = false;
}

void Debugger::updateLinkWanted()
{
    if (g_debugByTcp && m_deviceConnected)
        Q_EMIT connect_SIG();
    else
        Q_EMIT disconnect_SIG();
}

void Debugger::setDeviceConnected_SLOT(bool enable)
{
    m_deviceConnected = enable;
    updateLinkWanted();
}

void Debugger::setDebugInConsole(bool on)
{
    g_debugInConsole = on;
    Q_EMIT debugInConsoleChanged_SIG(on);
}

void Debugger::setDebugToFile(bool on)
{
    g_debugToFile = on;
    Q_EMIT debugToFileChanged_SIG(on);
}

void Debugger::setDebugByTcp(bool on)
{
    g_debugByTcp = on;
    Q_EMIT debugByTcpChanged_SIG(on);
    updateLinkWanted();
}

void Debugger::setSupportHost(const QString &host)
{
    m_link->setServer(host, m_link->port());
}

QString Debugger::supportHost() const
{
    return m_link->host();
}

void Debugger::setProfileExportAllowed(bool allowed)
{
    m_profileExportAllowed = allowed;
}

bool Debugger::isProfileExportAllowed() const
{
    return m_profileExportAllowed;
}

void Debugger::pythonDebug(const QString &text)
{
    Q_EMIT pythonDebug_SIG(text);
}

void Debugger::feedProgramLog(const QString &logFilePath)
{
    createInstance(this);
    setLogFilePath(logFilePath);
}

void Debugger::releaseProgramLog()
{
    releaseInstance(this);
}

void Debugger::setInfoValue(const QString &key, const QString &value)
{
    m_link->setInfoValue(key, value);
}

void Debugger::setGeneralValue(const QString &key, const QString &value)
{
    m_link->setGeneralValue(key, value);
}

void Debugger::sendGeneralFrame_SLOT()
{
    Q_EMIT sendGeneralFrame_SIG();
}

void Debugger::sendLogMask_SLOT(uchar mask)
{
    if (!(mask & 0x20))
        return;
    for (int i = 0; i < 5; ++i)
        g_typeOn[i] = (mask >> i) & 1;
}

void Debugger::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(kConfigName);
    if (!node)
        return;
    if (ConfigList *child = node->findChild(kConsoleKey))
        setDebugInConsole(child->getValue() == QLatin1String("true"));
    if (ConfigList *child = node->findChild(kFileKey))
        setDebugToFile(child->getValue() == QLatin1String("true"));
    if (ConfigList *child = node->findChild(kHostKey))
        setSupportHost(child->getValue().trimmed());
    if (ConfigList *child = node->findChild(kExportKey))
        setProfileExportAllowed(child->getValue() == QLatin1String("true"));
    if (ConfigList *child = node->findChild(kTcpKey))
        setDebugByTcp(child->getValue() == QLatin1String("true"));
}

ConfigList *Debugger::getConfig() const
{
    auto *node = new ConfigList(kConfigName, QString());
    node->addChild(new ConfigList(kConsoleKey, flagText(g_debugInConsole)));
    node->addChild(new ConfigList(kFileKey, flagText(g_debugToFile)));
    node->addChild(new ConfigList(kTcpKey, flagText(g_debugByTcp)));
    node->addChild(new ConfigList(kHostKey, supportHost()));
    node->addChild(new ConfigList(kExportKey, flagText(m_profileExportAllowed)));
    return node;
}

void Debugger::emitAllValues()
{
    Q_EMIT debugInConsoleChanged_SIG(g_debugInConsole);
    Q_EMIT debugToFileChanged_SIG(g_debugToFile);
    Q_EMIT debugByTcpChanged_SIG(g_debugByTcp);
}

void Debugger::getProfileDirectory_SLOT(QString directory)
{
    if (!m_profileExportAllowed)
        return;
    const QByteArray tree = QJsonDocument(directoryToJson(directory)).toJson(QJsonDocument::Compact);
    QJsonObject frame;
    frame.insert(QStringLiteral("compressDir"), QString::fromLatin1(qCompress(tree).toBase64()));
    RemoteDebugger::enqueueFrame(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    Q_EMIT m_link->flush_SIG();
}

QJsonObject Debugger::directoryToJson(const QString &path)
{
    QJsonObject result;
    QDir dir(path);
    if (!dir.exists())
        return result;
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.baseName().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // A link may lead out of the profile, or in a circle.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            result.insert(entry.baseName(), directoryToJson(entry.filePath()));
            continue;
        }
        // By the rule of outside files: a pipe among the profile's files would keep this thread
        // waiting for a writer.
        const boundedfile::Result file = boundedfile::read(entry.filePath(), boundedfile::kMaxConfigFileBytes);
        if (!file.ok())
            continue;
        QByteArray content = file.bytes;
        if (entry.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            content = withoutEncipheredSections(content, &ok);
            if (!ok)
                continue;
        }
        result.insert(name, QString::fromLatin1(content.toBase64()));
    }
    return result;
}

} // namespace Kestrin
