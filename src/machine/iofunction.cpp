/*
 * Maps IO function ids to two kinds of text and back through one table. ioFunctionName() and
 * ioFunctionIdFromName() work on the fixed stored names and undo each other for ids 0 to 43, while
 * IOFunctionIdString::get() gives the translated text for the operator. The table is constant and
 * the row position is the id, so rows and enum values have to be changed together.
 */
#include "machine/iofunction.h"
#include "machine/machinelog.h"

#include <QCoreApplication>

namespace {

// The two texts may differ: id 13 is stored as "THC Analog" but shown as "THC Torch Voltage". Code
// that reads or writes files must use the stored one.
struct FunctionRow
{
    // Has to be unique, because the reverse lookup stops at the first match. It must also contain
    // neither ';' nor "->", since IOSignalDescriptor splits its text form at both.
    const char *name;
    const char *display; // what the operator sees, translated; null for "none"
};

// Indexed by IOFunctionId. The stored name is what the text form of a signal holds (screen files,
// the controller link) whatever the language; only the display text goes through translation, so
// a file written under one language reads the same under any other.
const FunctionRow kFunctions[kIOFunctionCount] = {
        {"none", nullptr},
        {"E-Stop", QT_TRANSLATE_NOOP("IOFunctionIdString", "E-Stop")},
        {"Home", QT_TRANSLATE_NOOP("IOFunctionIdString", "Home")},
        {"Index", QT_TRANSLATE_NOOP("IOFunctionIdString", "Index")},
        {"Limit++", QT_TRANSLATE_NOOP("IOFunctionIdString", "Limit++")},
        {"Limit--", QT_TRANSLATE_NOOP("IOFunctionIdString", "Limit--")},
        {"Drive Fault", QT_TRANSLATE_NOOP("IOFunctionIdString", "Drive Fault")},
        {"Traj Trigger", QT_TRANSLATE_NOOP("IOFunctionIdString", "Traj Trigger")},
        {"Probe", QT_TRANSLATE_NOOP("IOFunctionIdString", "Probe")},
        {"THC Up", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Up")},
        {"THC Down", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Down")},
        {"THC Torch On digital", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Torch On Digital")},
        {"THC Torch On analog", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Torch On Analog")},
        {"THC Analog", QT_TRANSLATE_NOOP("IOFunctionIdString", "THC Torch Voltage")},
        {"Drive Enable", QT_TRANSLATE_NOOP("IOFunctionIdString", "Drive Enable")},
        {"Drive Reset", QT_TRANSLATE_NOOP("IOFunctionIdString", "Drive Reset")},
        {"Traj Sync", QT_TRANSLATE_NOOP("IOFunctionIdString", "Traj Sync")},
        {"Spindle CW", QT_TRANSLATE_NOOP("IOFunctionIdString", "Spindle CW")},
        {"Spindle CCW", QT_TRANSLATE_NOOP("IOFunctionIdString", "Spindle CCW")},
        {"Spindle Analog", QT_TRANSLATE_NOOP("IOFunctionIdString", "Spindle Analog")},
        {"Coolant Flood", QT_TRANSLATE_NOOP("IOFunctionIdString", "Coolant Flood")},
        {"Coolant Mist", QT_TRANSLATE_NOOP("IOFunctionIdString", "Coolant Mist")},
        {"High Voltage Enable", QT_TRANSLATE_NOOP("IOFunctionIdString", "High Voltage Enable")},
        {"Python function", QT_TRANSLATE_NOOP("IOFunctionIdString", "Python function")},
        {"MPG encoder position", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG encoder position")},
        {"MPG encoder speed", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG encoder speed")},
        {"MPG status", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG status")},
        {"Spindle Speed", QT_TRANSLATE_NOOP("IOFunctionIdString", "Spindle Speed")},
        {"Override Enable", QT_TRANSLATE_NOOP("IOFunctionIdString", "Potentiometer enable")},
        {"Override Regulator", QT_TRANSLATE_NOOP("IOFunctionIdString", "Potentiometer")},
        {"MPG Axis X sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Axis X sel")},
        {"MPG Axis Y sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Axis Y sel")},
        {"MPG Axis Z sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Axis Z sel")},
        {"MPG Axis A sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Axis A sel")},
        {"MPG Axis B sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Axis B sel")},
        {"MPG Axis C sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Axis C sel")},
        {"MPG 'x1' sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG 'x1' sel")},
        {"MPG 'x10' sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG 'x10' sel")},
        {"MPG 'x100' sel", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG 'x100' sel")},
        {"Limits Override", QT_TRANSLATE_NOOP("IOFunctionIdString", "Limits Override")},
        {"Spindle Drive Fault", QT_TRANSLATE_NOOP("IOFunctionIdString", "Spindle Drive Fault")},
        {"PowerSupply Fault", QT_TRANSLATE_NOOP("IOFunctionIdString", "PowerSupply Fault")},
        {"MPG inhibit", QT_TRANSLATE_NOOP("IOFunctionIdString", "MPG Inhibit")},
        {"Laser Analog Out", QT_TRANSLATE_NOOP("IOFunctionIdString", "Laser Analog Out")},
};

} // namespace

// Takes a plain int so that ids from outside the enum can be checked here before they index the
// table.
QString ioFunctionName(int id)
{
    // Valid ids are 0 to 43. An id of -1 or 44 gives an empty string without a log entry, unlike
    // IOFunctionIdString::get().
    if (id < 0 || id >= kIOFunctionCount)
        return QString();
    return QString::fromLatin1(kFunctions[id].name);
}

// Scans the table from row 0, so "Home" is found at the third row and returns 2. Display texts are
// not searched: "MPG Inhibit" fails because the stored name is "MPG inhibit".
IOFunctionId ioFunctionIdFromName(const QString &name)
{
    for (int id = 0; id < kIOFunctionCount; ++id) {
        if (name == QLatin1String(kFunctions[id].name))
            return static_cast<IOFunctionId>(id);
    }
    // An unknown name gives the same result as the stored name "none", so a caller cannot tell the
    // two apart from the id alone.
    return iofnNone;
}

QString IOFunctionIdString::get(int id)
{
    // Checks the range before the table is read; an id out of range is logged and shown as empty
    // text.
    if (id < 0 || id >= kIOFunctionCount) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "Unknown fnId string!";
        return QString();
    }
    // Row 0 has a null display text, so it has to be answered before the translation call. Its
    // text is the same in every language.
    if (id == iofnNone)
        return QStringLiteral("none");
    // The lookup runs on each call, so the result follows the translators installed at that
    // moment. The context string must match the one in the table's QT_TRANSLATE_NOOP entries, or
    // the translation is not found.
    return QCoreApplication::translate("IOFunctionIdString", kFunctions[id].display);
}
