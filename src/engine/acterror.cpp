/*
 * Turns the result code of an act into the text shown to the operator. The texts stand in a table
 * indexed by the code's number and are translated at the moment of the call, so the table itself
 * holds untranslated source strings.
 */
#include "engine/acterror.h"

#include <QCoreApplication>

namespace {

// The position is the key: entry n belongs to the code with value n, so DeviceInEstop, 10, reads
// the eleventh string. A new code needs its text at the same place; an entry inserted in the
// middle shifts the text of every later code. The macro leaves the plain literal and only marks it
// for the translation tools, with the context QObject that the lookup below must repeat.
const char *const kTexts[] = {
        QT_TRANSLATE_NOOP("QObject", "ok"),
        QT_TRANSLATE_NOOP("QObject", "Action is not in idle state"),
        QT_TRANSLATE_NOOP("QObject", "Execute mdi or run script action is in stopping state"),
        QT_TRANSLATE_NOOP("QObject", "Execute mdi or run script action is used by another source"),
        QT_TRANSLATE_NOOP("QObject", "Start trajectory pyAction is run"),
        QT_TRANSLATE_NOOP("QObject", "Stop trajectory pyAction is run"),
        QT_TRANSLATE_NOOP("QObject", "Finish trajectory pyAction is run"),
        QT_TRANSLATE_NOOP("QObject", "Another operation use planner"),
        QT_TRANSLATE_NOOP("QObject", "Device disconnected"),
        QT_TRANSLATE_NOOP("QObject", "Device is not in idle state"),
        QT_TRANSLATE_NOOP("QObject", "Device is in estop state"),
        QT_TRANSLATE_NOOP("QObject", "Wrong seg nr"),
        QT_TRANSLATE_NOOP("QObject", "Can't start from this line"),
        QT_TRANSLATE_NOOP("QObject", "THC on, arc on signal off"),
        QT_TRANSLATE_NOOP("QObject", "Trajectory outside Soft Limits"),
        QT_TRANSLATE_NOOP("QObject", "Axis not referenced"),
        QT_TRANSLATE_NOOP("QObject", "Axis not enabled"),
        QT_TRANSLATE_NOOP("QObject", "Zero velocity"),
        QT_TRANSLATE_NOOP("QObject", "GCode not loaded"),
        QT_TRANSLATE_NOOP("QObject", "Spindle speed signal or trajectory trigged signal is not set"),
        QT_TRANSLATE_NOOP("QObject", "Wrong sync out number (correct numbers: 0-3)"),
        QT_TRANSLATE_NOOP("QObject", "Sync out is not set"),
        QT_TRANSLATE_NOOP("QObject", "Probing is on"),
        QT_TRANSLATE_NOOP("QObject", "Jogging is on"),
        QT_TRANSLATE_NOOP("QObject", "Homing is on"),
        QT_TRANSLATE_NOOP("QObject", "Autotuning is on"),
        QT_TRANSLATE_NOOP("QObject", "Start trajectory manager was showed"),
        QT_TRANSLATE_NOOP("QObject", "Problem with view updating"),
        QT_TRANSLATE_NOOP("QObject", "Negative actual segment number in interpreter"),
        QT_TRANSLATE_NOOP("QObject", "Script problem - can't start"),
        QT_TRANSLATE_NOOP("QObject", "Script problem - python busy"),
        QT_TRANSLATE_NOOP("QObject", "Script problem - stopped"),
        QT_TRANSLATE_NOOP("QObject", "Script problem - finished with no zero error code"),
        QT_TRANSLATE_NOOP("QObject", "GCode syntax error"),
        QT_TRANSLATE_NOOP("QObject", "To many mdi lists"),
        QT_TRANSLATE_NOOP("QObject", "Action stopped"),
        QT_TRANSLATE_NOOP("QObject", "Python busy"),
        QT_TRANSLATE_NOOP("QObject", "Probing conditions failed"),
        QT_TRANSLATE_NOOP("QObject", "Start action not defined"),
        QT_TRANSLATE_NOOP("QObject", "Traj points maker not ready"),
        QT_TRANSLATE_NOOP("QObject", "Device is moving"),
        QT_TRANSLATE_NOOP("QObject", "No jog step segments"),
        QT_TRANSLATE_NOOP("QObject", "Parallel move conditions failed"),
        QT_TRANSLATE_NOOP("QObject", "Action blocked by another action"),
        QT_TRANSLATE_NOOP("QObject", "Move to position conditions failed"),
        QT_TRANSLATE_NOOP("QObject", "Thc mode is not set to ThcMode.Off"),
        QT_TRANSLATE_NOOP("QObject",
                          "MPG increment min value is 1e-5 unit for linear axis and 5.73e-4 unit for rotary axis"),
        QT_TRANSLATE_NOOP("QObject", "Other error"),
};

} // namespace

QString actErrorText(ActError::Code code)
{
    const int value = int(code);
    // The bound comes from the table's size, 48 entries, so 47 is the last valid number. 48 or a
    // negative value, possible through a cast from int, gives a null string instead of a read
    // outside the table.
    if (value < 0 || value >= int(sizeof(kTexts) / sizeof(kTexts[0])))
        return QString();
    // Without a translation for the text Qt returns the source string, so a valid code still gives
    // its English text.
    return QCoreApplication::translate("QObject", kTexts[value]);
}
