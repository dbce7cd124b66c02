// Fuzz target over a short G-code program past the line parser: the block rules of every line, the
// build pass on a fresh working store (modal codes, offsets, parameter assignments, arcs) and the
// expansions of drilling cycles, probe moves and return-home moves. Every failure must be one error
// report (never an exception, never silence), and no drilling block may make more moves than its
// limit.
#include "device/devicedelegat.h"
#include "interpreter/cannedcycles.h"
#include "interpreter/gcodeinterpreter.h"
#include "interpreter/interpreter.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "support/fuzzsupport.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

// Drilling blocks built per input: each may make 100,000 moves, and an input of many of them
// would only measure the allocator.
constexpr int kMaxCycleBlocks = 2;

bool isCycle(int type)
{
    return type == TP_G81_CYCLE || type == TP_G82_CYCLE || type == TP_G83_CYCLE;
}

struct Rig
{
    DeviceDelegat device;
    Params pristine;
    PathSegmentList program;
    PathSegmentList motion;
    QList<int> lineIndex;
    Interpreter *interpreter = nullptr;
    int errors = 0;

    Rig()
    {
        pristine.setDeviceDelegat(&device);
        pristine.setNativeUnits(UNITS_MM, false);
        pristine.setParam(4006, 21);
        pristine.setParam(4003, 90);
        pristine.setParam(4002, 17);
        pristine.setParam(4007, 98);
        pristine.setRefPosition(Vector6());
        interpreter = new Interpreter(&pristine, &program, &motion, &lineIndex);
        QObject::connect(
                interpreter, &Interpreter::gCodeError_SIG, interpreter, [this](const QString &) { ++errors; },
                Qt::DirectConnection);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    static Rig rig;

    const QStringList lines
            = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    rig.program.clear();
    rig.motion.clear();
    rig.errors = 0;

    // The block rules, line after line, from "no modal motion" as a program file starts.
    const bool interpreted = rig.interpreter->getGCodeInterpreter()->interpretLines(&rig.program, lines, -1);
    fuzz::check(interpreted ? rig.errors == 0 : rig.errors == 1, "block rules: one error report per failure");
    if (!interpreted)
        return 0;

    int cycles = 0;
    for (int i = 0; i < rig.program.size(); ++i) {
        if (isCycle(rig.program.at(i)->getType()) && ++cycles > kMaxCycleBlocks) {
            rig.program.erase(rig.program.begin() + i, rig.program.end());
            --cycles;
            break;
        }
    }

    // The build pass of a program load, on a fresh copy of the store.
    Params store(rig.pristine);
    const bool built = rig.interpreter->buildSegments(0, rig.program.size(), store);
    fuzz::check(built ? rig.errors == 0 : rig.errors == 1, "build pass: one error report per failure");
    // Each segment adds itself or its expansion: a probe one move, a return home two, a drilling
    // block at most its limit.
    fuzz::check(rig.motion.size() <= 2 * rig.program.size() + cycles * CannedCycles::kMaxCycleMoves,
                "expansions stay within their limit");
    rig.program.clear();
    rig.motion.clear();
    return 0;
}
