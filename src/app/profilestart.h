#pragma once

class MainWindow;

// Chooses the profile and starts the main window with it. The profile selection dialog takes this
// over; until it does, the first profile folder of the data root (by name) is chosen.
void startWithProfile(MainWindow *window);
