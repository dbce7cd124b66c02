// The simulated controller's command walk: request payloads as a client sends them, run through
// the command layer against a fresh virtual device, with simulation steps between requests so
// that streamed points, trajectory commands, jogs, homing and configuration interact.
//
// Input: byte 0 bits 0-1 choose the controller model (3: a model the simulator does not know),
// bits 2-7 the number of 0.5 ms steps run after each request. The rest is a list of requests,
// each a 2-byte little-endian length and that many bytes.
#include "machine/axes.h"
#include "machine/motionkits.h"
#include "simulator/zerbinaxesmanager.h"
#include "simulator/zerbinudpctrlconnectionhandler.h"
#include "simulator/zerbinvirtualdevice.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

void initQt()
{
    static int argc = 1;
    static char name[] = "fuzz_simulator_commands";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        qInstallMessageHandler(&quiet);
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

constexpr int kReplyCapacity = 5120;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    initQt();
    if (size < 1)
        return 0;
    const ZerbinType type = ZerbinType(data[0] & 0x03);
    const int steps = data[0] >> 2;

    ZerbinVirtualDevice device(type);
    device.cleanup(); // no timers: the harness steps the simulation itself
    ZerbinUdpCtrlConnectionHandler handler(&device);
    ZerbinAxesManager *axes = device.getAxesManager();
    axes->setStepClock([] { return qint64(0); });

    size_t pos = 1;
    QByteArray reply;
    while (pos + 2 <= size) {
        const size_t length = size_t(data[pos]) | (size_t(data[pos + 1]) << 8);
        pos += 2;
        const size_t take = length <= size - pos ? length : size - pos;
        const QByteArray request(reinterpret_cast<const char *>(data + pos), int(take));
        pos += take;

        const int result = handler.onNewDataReceived(request.constData(), request.size(), reply, kReplyCapacity);
        check(result >= -2, "result below -2");
        check(reply.size() <= kReplyCapacity, "reply beyond its buffer");
        if (result >= 0)
            check(result == reply.size(), "result differs from the reply length");

        axes->runSteps(steps);
        for (int a = 0; a < device.getAxes()->getAxesCount(); ++a)
            device.getAxes()->getAxis(a)->update_SLOT();
        for (const MotionKitDescriptor *kit : device.getMotionKits()->getMotionKitsDescriptors())
            device.getMotionKits()->getMotionKit(*kit)->update_SLOT();
        check(device.getExternalTrajCtrl()->getQueuedPoints() <= device.getExternalTrajCtrl()->getCapacity(),
              "trajectory ring overrun");
    }
    return 0;
}
