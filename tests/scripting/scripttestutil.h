#pragma once

#include "base/act.h"
#include "scripting/scriptframe.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>

#include "support/testutil.h"
#include "support/threadsafespy.h"

class Engine;

namespace scripttest {

// One finish report of a script run: its number, how it stopped and whether it succeeded.
struct Finish
{
    int nr = 0;
    StopActSource stop;
    bool success = false;
};

// The program's one engine for the tests that need it; stopped in order when the tests end.
Engine *sharedEngine();

// A framed script-protocol client written for the tests: a plain TCP socket from a chosen local
// address, frames built by hand or by the program's encoder, replies read with a frame reader.
class RawClient
{
public:
    explicit RawClient(const QHostAddress &from = QHostAddress::LocalHost) : m_from(from) { }

    bool connectTo(quint16 port, const QHostAddress &to = QHostAddress::LocalHost)
    {
        if (m_from != QHostAddress(QHostAddress::LocalHost) && !m_socket.bind(m_from, 0))
            return false;
        m_socket.connectToHost(to, port);
        testutil::waitUntil(
                [this] {
                    const auto state = m_socket.state();
                    return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
                },
                5000);
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }

    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void send(const QString &payload) { sendRaw(encodeScriptFrame(payload)); }
    void sendRequest(int instance = 1, int appNr = 0, const QString &source = QStringLiteral("externalProgram 0"),
                     const QString &password = QString())
    {
        send(QStringLiteral("connectionRequest:%1:%2:%3:%4")
                     .arg(instance)
                     .arg(appNr)
                     .arg(source, QString::fromLatin1(password.toUtf8().toBase64())));
    }

    // Bytes received so far (processes events while waiting).
    QByteArray received()
    {
        QCoreApplication::processEvents();
        m_bytes += m_socket.readAll();
        return m_bytes;
    }
    // The next complete reply, or a null text when none comes in time.
    QString nextReply(int timeoutMs = 5000)
    {
        testutil::waitUntil(
                [this] {
                    pump();
                    return !m_replies.isEmpty() || closed();
                },
                timeoutMs);
        pump();
        return m_replies.isEmpty() ? QString() : m_replies.takeFirst();
    }
    bool waitClosed(int timeoutMs = 5000)
    {
        return testutil::waitUntil(
                [this] {
                    pump();
                    return closed();
                },
                timeoutMs);
    }
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    quint16 localPort() const { return m_socket.localPort(); }
    QTcpSocket &socket() { return m_socket; }

private:
    void pump()
    {
        const QByteArray bytes = m_socket.readAll();
        m_bytes += bytes;
        m_reader.feed(bytes, &m_replies);
    }

    QHostAddress m_from;
    QTcpSocket m_socket;
    QByteArray m_bytes;
    ScriptFrameReader m_reader;
    QStringList m_replies;
};

using testutil::Collected;

// The python3 interpreter itself (not a launcher script in front of it, whose start-up can take
// seconds on a loaded machine); empty when there is none.
inline QString python3Interpreter()
{
    static const QString path = [] {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (found.isEmpty())
            return found;
        QProcess probe;
        probe.start(found, {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            return found;
        const QString real = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
        return real.isEmpty() ? found : real;
    }();
    return path;
}

// True when this host can use 127.0.0.2 as a source address (every Linux host can).
inline bool secondLoopbackUsable()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
}

} // namespace scripttest
