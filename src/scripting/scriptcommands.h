#pragma once

#include <QStringList>

class CommandExecutor;

// Every order of the script command table, in the order in which the table is filled. Each
// family of commands adds its rows to an executor through CommandExecutor::addCommand from its
// own add...Commands function, which CommandExecutor::populateCommandHash calls; an order whose
// family is not there yet is answered as not recognised.
const QStringList &scriptCommandOrders();

// Machine state, homing, soft-limit and tangential-axis family.
void addMachineStateCommands(CommandExecutor &executor);
// Moves, parallel moves, probing and the zero-velocity wait.
void addMotionCommands(CommandExecutor &executor);
// Jog speed, step and mode.
void addJogCommands(CommandExecutor &executor);
