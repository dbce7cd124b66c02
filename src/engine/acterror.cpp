#include "engine/acterror.h"

#include <QCoreApplication>

namespace {

const char *const kTexts[] = {
        QT_TRANSLATE_NOOP("ActError", "ok"),
        QT_TRANSLATE_NOOP("ActError", "Action is not in idle state"),
        QT_TRANSLATE_NOOP("ActError", "Execute mdi or run script action is in stopping state"),
        QT_TRANSLATE_NOOP("ActError", "Execute mdi or run script action is used by another source"),
        QT_TRANSLATE_NOOP("ActError", "Start trajectory pyAction is run"),
        QT_TRANSLATE_NOOP("ActError", "Stop trajectory pyAction is run"),
        QT_TRANSLATE_NOOP("ActError", "Finish trajectory pyAction is run"),
        QT_TRANSLATE_NOOP("ActError", "Another operation use planner"),
        QT_TRANSLATE_NOOP("ActError", "Device disconnected"),
        QT_TRANSLATE_NOOP("ActError", "Device is not in idle state"),
        QT_TRANSLATE_NOOP("ActError", "Device is in estop state"),
        QT_TRANSLATE_NOOP("ActError", "Wrong seg nr"),
        QT_TRANSLATE_NOOP("ActError", "Can't start from this line"),
        QT_TRANSLATE_NOOP("ActError", "THC on, arc on signal off"),
        QT_TRANSLATE_NOOP("ActError", "Trajectory outside Soft Limits"),
        QT_TRANSLATE_NOOP("ActError", "Axis not referenced"),
        QT_TRANSLATE_NOOP("ActError", "Axis not enabled"),
        QT_TRANSLATE_NOOP("ActError", "Zero velocity"),
        QT_TRANSLATE_NOOP("ActError", "GCode not loaded"),
        QT_TRANSLATE_NOOP("ActError", "Spindle speed signal or trajectory trigged signal is not set"),
        QT_TRANSLATE_NOOP("ActError", "Wrong sync out number (correct numbers: 0-3)"),
        QT_TRANSLATE_NOOP("ActError", "Sync out is not set"),
        QT_TRANSLATE_NOOP("ActError", "Probing is on"),
        QT_TRANSLATE_NOOP("ActError", "Jogging is on"),
        QT_TRANSLATE_NOOP("ActError", "Homing is on"),
        QT_TRANSLATE_NOOP("ActError", "Autotuning is on"),
        QT_TRANSLATE_NOOP("ActError", "Start trajectory manager was showed"),
        QT_TRANSLATE_NOOP("ActError", "Problem with view updating"),
        QT_TRANSLATE_NOOP("ActError", "Negative actual segment number in interpreter"),
        QT_TRANSLATE_NOOP("ActError", "Script problem - can't start"),
        QT_TRANSLATE_NOOP("ActError", "Script problem - python busy"),
        QT_TRANSLATE_NOOP("ActError", "Script problem - stopped"),
        QT_TRANSLATE_NOOP("ActError", "Script problem - finished with no zero error code"),
        QT_TRANSLATE_NOOP("ActError", "GCode syntax error"),
        QT_TRANSLATE_NOOP("ActError", "To many mdi lists"),
        QT_TRANSLATE_NOOP("ActError", "Action stopped"),
        QT_TRANSLATE_NOOP("ActError", "Python busy"),
        QT_TRANSLATE_NOOP("ActError", "Probing conditions failed"),
        QT_TRANSLATE_NOOP("ActError", "Start action not defined"),
        QT_TRANSLATE_NOOP("ActError", "Traj points maker not ready"),
        QT_TRANSLATE_NOOP("ActError", "Device is moving"),
        QT_TRANSLATE_NOOP("ActError", "No jog step segments"),
        QT_TRANSLATE_NOOP("ActError", "Parallel move conditions failed"),
        QT_TRANSLATE_NOOP("ActError", "Action blocked by another action"),
        QT_TRANSLATE_NOOP("ActError", "Move to position conditions failed"),
        QT_TRANSLATE_NOOP("ActError", "Thc mode is not set to ThcMode.Off"),
        QT_TRANSLATE_NOOP("ActError",
                          "MPG increment min value is 1e-5 unit for linear axis and 5.73e-4 unit for rotary axis"),
        QT_TRANSLATE_NOOP("ActError", "Other error"),
};

} // namespace

QString actErrorText(ActError::Code code)
{
    const int value = int(code);
    if (value < 0 || value >= int(sizeof(kTexts) / sizeof(kTexts[0])))
        return QString();
    return QCoreApplication::translate("ActError", kTexts[value]);
}
