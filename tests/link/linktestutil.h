#pragma once

#include "bootloader/fakeudppeer.h"
#include "link/hardwareconnector.h"
#include "link/linkrecordbuilder.h"
#include "machine/driverdelegat.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>

// Shared helpers of the link tests.
namespace linktest {

// The status polls of a full frame.
inline QByteArray fullPolls()
{
    return linkrec::fullPolls();
}

inline QByteArray hex(const char *h)
{
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

inline ModuleDescriptor moduleIO(int index)
{
    return ModuleDescriptor(SysModuleIO, index);
}
inline MotionKitDescriptor kitIO1(int nr)
{
    return MotionKitDescriptor(moduleIO(1), nr);
}
inline IOPinDescriptor pinIO1DigOut(int nr)
{
    return IOPinDescriptor(IOPortDescriptor(moduleIO(1), DigitalPort, OutputPort), nr);
}

// Waits of the loopback tests: one that expects an answer is generous and ends when the answer
// comes, so a slow machine (sanitizers, a loaded ctest -j) only takes longer (the fake peers' one
// wait); one that expects silence is short, since it always runs to its end.
using testpeer::AnswerWaitMs;
constexpr int SilenceWaitMs = 80;

// Reads state that only the link thread may touch, of a link running in its own thread: the
// read runs in the link thread while the caller waits.
template<class F>
auto onLinkThread(HardwareConnector *hc, F read) -> decltype(read())
{
    if (hc->thread() == QThread::currentThread())
        return read();
    decltype(read()) result{};
    QMetaObject::invokeMethod(
            hc, [&] { result = read(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Axis positions and velocities as a test sets them.
class FakeDelegat : public DriverDelegat
{
public:
    explicit FakeDelegat(int axes = 0) : positions(axes, 0.0), velocities(axes, 0.0) { }
    int getAxesCount() const override { return positions.size(); }
    QVector<double> getAxesRefPositions() const override { return positions; }
    QVector<double> getAxesRefVelocities() const override { return velocities; }
    bool areAxesRefPositionsReported() const override { return reported; }
    QVector<double> positions;
    QVector<double> velocities;
    bool reported = true;
};

// A link driven by the test itself: no thread, no timer, flags set directly.
struct InlineLink
{
    HardwareConnector hc{nullptr, 1, false};
    explicit InlineLink(bool configured = true, bool statusReceived = true, int kits = 1)
    {
        ZerbinDescriptor d;
        d._details.motionKitsCount = static_cast<uint8_t>(kits);
        hc.setLinkState(true, configured, statusReceived, d);
    }
    QByteArray frame(bool first = true, bool *more = nullptr)
    {
        QByteArray f;
        const bool m = hc.packFrame(f, first);
        if (more)
            *more = m;
        return f;
    }
};

// Collects the messages logged while it lives (from any thread).
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) { instance() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    bool contains(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        for (const QString &m : m_messages) {
            if (m.contains(text))
                return true;
        }
        return false;
    }
    int count(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString &m : m_messages)
            n += m.contains(text) ? 1 : 0;
        return n;
    }

private:
    static LogCapture *&instance()
    {
        static LogCapture *p = nullptr;
        return p;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (LogCapture *c = instance()) {
            QMutexLocker lock(&c->m_mutex);
            c->m_messages.append(msg);
        }
    }
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_messages;
};

} // namespace linktest
