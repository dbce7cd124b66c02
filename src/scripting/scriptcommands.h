#pragma once

#include <QStringList>

class CommandExecutor;

// Every order of the script command table, in the order in which the table is filled. Each
// family of commands adds its rows to an executor through CommandExecutor::addCommand from its
// own add...Commands function, which CommandExecutor::populateCommandHash calls; every order of
// the table has its row.
const QStringList &scriptCommandOrders();

// Machine state, homing, soft-limit and tangential-axis family.
void addMachineStateCommands(CommandExecutor &executor);

// Modules, IO, spindle, coolant, torch height (scriptcommands_io.cpp): module list and module
// lookup; single pins and encoder channels; pin counts and port lists; IO signal values by
// function; spindle and coolant; torch height control.
void addModuleCommands(CommandExecutor &executor);
void addIOPinCommands(CommandExecutor &executor);
void addIOCountCommands(CommandExecutor &executor);
void addIOSignalCommands(CommandExecutor &executor);
void addSpindleCoolantCommands(CommandExecutor &executor);
void addThcCommands(CommandExecutor &executor);
// Moves, parallel moves, probing and the zero-velocity wait.
void addMotionCommands(CommandExecutor &executor);
// Jog speed, step and mode.
void addJogCommands(CommandExecutor &executor);
// Program and G-code commands, the program run and the overrides.
void addProgramCommands(CommandExecutor &executor);
// Positions, work offsets, machine parameters and the tool table.
void addPositionAndToolCommands(CommandExecutor &executor);
// Python actions, debug records, the screen name and the screen's widgets.
void addActionCommands(CommandExecutor &executor);
// Laser mode, manual output, image settings, power curve and the laser image
// (scriptcommands_laser.cpp).
void addLaserCommands(CommandExecutor &executor);
