#pragma once

class MainWindow;

namespace mainwindowtest {

// The program's main window on the program's engine, made on a test's first call as the program
// makes its one window (application-wide event filter included). It goes as that test ends, so
// every test meets it as the first window of the program, as when the test runs alone: the
// window takes the engine's reports and the screen delegate, and nothing of one test's window
// (dialogs, settings, state) reaches the next one.
MainWindow *programWindow();

} // namespace mainwindowtest
