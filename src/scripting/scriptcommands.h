#pragma once

#include <QStringList>

class CommandExecutor;

// Every order of the script command table, in the order in which the table is filled. Each
// family of commands adds its rows to an executor through CommandExecutor::addCommand from its
// own add...Commands function, which CommandExecutor::populateCommandHash calls; an order whose
// family is not there yet is answered as not recognised.
const QStringList &scriptCommandOrders();

// Machine state family: for now getState, isConnected and getProfileName.
void addMachineStateCommands(CommandExecutor &executor);

// Program and G-code commands, the program run and the overrides.
void addProgramCommands(CommandExecutor &executor);
// Positions, work offsets, machine parameters and the tool table.
void addPositionAndToolCommands(CommandExecutor &executor);
// Python actions, debug records, the screen name and the screen's widgets.
void addActionCommands(CommandExecutor &executor);
