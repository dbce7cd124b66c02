/*
 * Greys out controls from a table and turns state numbers into texts for style sheets, log and
 * status bar.
 */
#include "mainwindow/controlsdisable.h"

#include <QAction>
#include <QWidget>

void applyControlsDisable(const ControlsDisableTable &table, EngineState state, bool longOperation)
{
    for (const ControlDisableEntry &entry : table) {
        // A long operation disables every control of the table, whatever its own states are.
        const bool enabled = !longOperation && !entry.disabledIn.contains(state);
        // A control destroyed since the table was built reads as null, fails both casts and is
        // skipped.
        if (auto *widget = qobject_cast<QWidget *>(entry.control.data()))
            widget->setEnabled(enabled);
        else if (auto *action = qobject_cast<QAction *>(entry.control.data()))
            action->setEnabled(enabled);
    }
}

QString engineStatePropertyText(int state)
{
    // The state number is the index, so the order must follow the enumeration: 2 reads "homing".
    static const char *const names[] = {"estop", "idle", "homing", "trajectory", "jog", "mdi", "mpg"};
    if (state < 0 || state >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QString::fromLatin1(names[state]);
}

QString engineStateDisplayName(int state)
{
    if (state < EStop || state > MPG)
        return QStringLiteral("unknown");
    return engineStateName(EngineState(state));
}

QString ctrlStatePropertyText(int state)
{
    static const char *const names[] = {"init", "disabled", "prepare", "run", "fault"};
    if (state < 0 || state >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QString::fromLatin1(names[state]);
}
