#pragma once

#include <memory>

class Engine;
class MainWindow;
class ProfilesDialog;

// The profile choice at the program's start and at every later change of profile: makes the
// profile selection dialog for the window, joins the two (the chosen name reaches the engine
// through the window before the window's start runs; the window's request to change the profile
// reopens the dialog) and makes the dialog an event filter of the application, so that closing
// it while the window is hidden stops the engine and ends the program. First removes what an
// interrupted profile create, copy or import left in the profiles folder.
//
// Returns null after logging when the profiles folder is missing and cannot be made: without it
// no profile can be chosen and the program ends.
std::unique_ptr<ProfilesDialog> makeProfileStart(MainWindow *window, Engine *engine);
