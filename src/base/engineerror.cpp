/*
 * Turns an engine result code into operator text by using the code's number directly as an index
 * into a constant table of English source strings. The table holds only the untranslated literals;
 * the translation is looked up on each call, so the result follows the translators installed at
 * that moment. Numbers outside the table give an empty string instead of a read past its end.
 */
#include "base/engineerror.h"

#include <QObject>

namespace {

// The position is the code: entry 18, "Device is disconnected", is the text of NoDevice = 18. A
// line inserted or removed in the middle shifts the text of the codes after it, and a lost comma
// joins two neighbouring literals into one entry with the same effect. A new code therefore goes
// at the end, with the next number in EngineError::Code.
const char *const kTexts[] = {
        "ok",
        QT_TRANSLATE_NOOP("QObject", "Device in EStop mode"),
        QT_TRANSLATE_NOOP("QObject", "Destination point outside a soft limit"),
        QT_TRANSLATE_NOOP("QObject", "Axis: X not referenced"),
        QT_TRANSLATE_NOOP("QObject", "Axis: Y not referenced"),
        QT_TRANSLATE_NOOP("QObject", "Axis: Z not referenced"),
        QT_TRANSLATE_NOOP("QObject", "Axis: A not referenced"),
        QT_TRANSLATE_NOOP("QObject", "Axis: B not referenced"),
        QT_TRANSLATE_NOOP("QObject", "Axis: C not referenced"),
        QT_TRANSLATE_NOOP("QObject", "An axis is using external points"),
        QT_TRANSLATE_NOOP("QObject", "Device is probing"),
        QT_TRANSLATE_NOOP("QObject", "Command requires 6 position arguments"),
        QT_TRANSLATE_NOOP("QObject", "Velocity is lower or equal than 0"),
        QT_TRANSLATE_NOOP("QObject", "Velocity is not 0"),
        QT_TRANSLATE_NOOP("QObject", "IO Signal not assigned"),
        QT_TRANSLATE_NOOP("QObject", "Wrong IO value"),
        QT_TRANSLATE_NOOP("QObject", "Controller is not in Run mode"),
        QT_TRANSLATE_NOOP("QObject", "Axis is moving"),
        QT_TRANSLATE_NOOP("QObject", "Device is disconnected"),
        QT_TRANSLATE_NOOP("QObject", "Torch signal not assigned"),
        QT_TRANSLATE_NOOP("QObject", "Torch up or down signal not assigned"),
        QT_TRANSLATE_NOOP("QObject", "Torch analog signal not assigned"),
        QT_TRANSLATE_NOOP("QObject", "Torch signal is off"),
        QT_TRANSLATE_NOOP("QObject", "Invalid axis number"),
        QT_TRANSLATE_NOOP("QObject", "Device is not in EStop nor in Idle mode"),
        QT_TRANSLATE_NOOP("QObject", "Input value out of range"),
        QT_TRANSLATE_NOOP("QObject", "Trajectory pause is on"),
        QT_TRANSLATE_NOOP("QObject", "Selected port is an input port"),
        QT_TRANSLATE_NOOP("QObject", "Selected pin is assigned to IO"),
        QT_TRANSLATE_NOOP("QObject", "No such pin"),
        QT_TRANSLATE_NOOP("QObject", "Desired port doesn't exist"),
        QT_TRANSLATE_NOOP("QObject", "Device is not in Idle nor in trajectory state"),
        QT_TRANSLATE_NOOP("QObject", "Wrong probe number"),
        QT_TRANSLATE_NOOP("QObject", "Wrong GCode syntax"),
        QT_TRANSLATE_NOOP("QObject", "Probe signal on"),
        QT_TRANSLATE_NOOP("QObject", "No such signal"),
        QT_TRANSLATE_NOOP("QObject", "Can't be set from script"),
        QT_TRANSLATE_NOOP("QObject", "Can't set in laser image mode"),
        QT_TRANSLATE_NOOP("QObject", "Function stopped"),
        QT_TRANSLATE_NOOP("QObject", "Controller is not enabled"),
        QT_TRANSLATE_NOOP("QObject", "Device in MPG state"),
        QT_TRANSLATE_NOOP("QObject", "Device in JOG state"),
        QT_TRANSLATE_NOOP("QObject", "Device in HOMING state"),
        QT_TRANSLATE_NOOP("QObject", "Thc state is on"),
        QT_TRANSLATE_NOOP("QObject", "EStop signal is not set"),
        QT_TRANSLATE_NOOP("QObject", "EStop signal is Active"),
        QT_TRANSLATE_NOOP("QObject", "Enable controller problem. Check configuration"),
        QT_TRANSLATE_NOOP("QObject", "PyAction doesn't exists"),
        QT_TRANSLATE_NOOP("QObject", "Action is not ready to work"),
        QT_TRANSLATE_NOOP("QObject", "Other error"),
};

} // namespace

QString engineErrorText(EngineError::Code code)
{
    const int value = int(code);
    // Success is answered before the lookup, so "ok" is never translated; entry 0 of the table
    // keeps its place so that the errors start at index 1.
    if (value == 0)
        return QStringLiteral("ok");
    // The enum's underlying type is int, so a cast can bring in any number. With 50 entries, 49
    // still has a text, while 50 and -1 give an empty one.
    if (value < 0 || value >= int(sizeof(kTexts) / sizeof(kTexts[0])))
        return QString();
    // The context of QObject::tr is "QObject", which has to stay the one named in the table's
    // macros, or the translation is not found.
    return QObject::tr(kTexts[value]);
}
