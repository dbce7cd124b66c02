#include "machine/iofunction.h"
#include "machine/machinelog.h"

#include <QCoreApplication>

namespace {

struct FunctionRow
{
    const char *name;
    const char *display; // null: same as the name
};

// Indexed by IOFunctionId.
const FunctionRow kFunctions[kIOFunctionCount] = {
        {"none", nullptr},
        {"E-Stop", nullptr},
        {"Home", nullptr},
        {"Index", nullptr},
        {"Limit++", nullptr},
        {"Limit--", nullptr},
        {"Drive Fault", nullptr},
        {"Traj Trigger", nullptr},
        {"Probe", nullptr},
        {"THC Up", nullptr},
        {"THC Down", nullptr},
        {"THC Torch On digital", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Torch On Digital")},
        {"THC Torch On analog", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Torch On Analog")},
        {"THC Analog", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Torch Voltage")},
        {"Drive Enable", nullptr},
        {"Drive Reset", nullptr},
        {"Traj Sync", nullptr},
        {"Spindle CW", nullptr},
        {"Spindle CCW", nullptr},
        {"Spindle Analog", nullptr},
        {"Coolant Flood", nullptr},
        {"Coolant Mist", nullptr},
        {"High Voltage Enable", nullptr},
        {"Python function", nullptr},
        {"MPG encoder position", nullptr},
        {"MPG encoder speed", nullptr},
        {"MPG status", nullptr},
        {"Spindle Speed", nullptr},
        {"Override Enable", QT_TRANSLATE_NOOP("IOFunctionIdString", "Potentiometer enable")},
        {"Override Regulator", QT_TRANSLATE_NOOP("IOFunctionIdString", "Potentiometer")},
        {"MPG Axis X sel", nullptr},
        {"MPG Axis Y sel", nullptr},
        {"MPG Axis Z sel", nullptr},
        {"MPG Axis A sel", nullptr},
        {"MPG Axis B sel", nullptr},
        {"MPG Axis C sel", nullptr},
        {"MPG 'x1' sel", nullptr},
        {"MPG 'x10' sel", nullptr},
        {"MPG 'x100' sel", nullptr},
        {"Limits Override", nullptr},
        {"Spindle Drive Fault", nullptr},
        {"PowerSupply Fault", nullptr},
        {"MPG inhibit", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Inhibit")},
        {"Laser Analog Out", nullptr},
};

} // namespace

QString ioFunctionName(int id)
{
    if (id < 0 || id >= kIOFunctionCount)
        return QString();
    return QString::fromLatin1(kFunctions[id].name);
}

IOFunctionId ioFunctionIdFromName(const QString &name)
{
    for (int id = 0; id < kIOFunctionCount; ++id) {
        if (name == QLatin1String(kFunctions[id].name))
            return static_cast<IOFunctionId>(id);
    }
    return iofnNone;
}

QString IOFunctionIdString::get(int id)
{
    if (id < 0 || id >= kIOFunctionCount) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "Unknown fnId string!";
        return QString();
    }
    if (id == iofnNone)
        return QStringLiteral("none");
    const char *text = kFunctions[id].display ? kFunctions[id].display : kFunctions[id].name;
    return QCoreApplication::translate("IOFunctionIdString", text);
}
