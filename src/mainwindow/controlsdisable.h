#pragma once

#include "base/enginestate.h"
#include "protocol/linktypes.h"

#include <QList>
#include <QPointer>
#include <QString>

// Which of the main window's controls may be used in which engine state: one entry per control
// with the states in which it is greyed out. The whole table is applied again on every engine
// state change and on every start and end of a long operation.
struct ControlDisableEntry
{
    QPointer<QObject> control; // a QWidget or a QAction; anything else is skipped
    QList<EngineState> disabledIn;
};
using ControlsDisableTable = QList<ControlDisableEntry>;

// Enables each control of the table unless the state is one of its disabled states or a long
// operation runs.
void applyControlsDisable(const ControlsDisableTable &table, EngineState state, bool longOperation);

// The engine state as a screen style sheet reads it ("estop", "idle", ...; empty for any other value).
QString engineStatePropertyText(int state);
// The engine state's name for the log and the status bar ("EStop", ...; "unknown" for any other value).
QString engineStateDisplayName(int state);
// The controller's own state as a screen style sheet reads it ("init", ..., "fault"; empty otherwise).
QString ctrlStatePropertyText(int state);
