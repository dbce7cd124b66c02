#pragma once
// What the fuzz targets of the user interface's own files share: a QApplication on the offscreen
// platform, the screen widgets bound to a UI adapter without an engine, and an engine of their own
// for the machine widgets (made once, never started: no threads, no sockets, no simulator).

class QWidget;

namespace fuzzgui {

// Creates the QApplication once (offscreen unless a platform is set), silences the log as
// fuzz::initQt does and points the screen widgets away from the program's engine. Call it first.
void initGuiQt();

// Makes the current folder (once) one that holds what a style sheet's url() may name: "fifo" and
// "fif o" (FIFOs), "zero" (a link to /dev/zero), "folder", "budget.png" (a picture of exactly the
// screen's picture budget), "small.png", "big6000.png" (a small PNG of 6000 x 6000), "past.png" (a
// PNG header of 16000 x 16000) and "lying.ico" (an ICO whose directory says 1 x 1 around that PNG).
// Seeds name them by these relative names.
void enterSheetPictureFolder();

// Paints the widget and everything in it into a picture, as a screen's first showing would.
void paint(QWidget *widget);

} // namespace fuzzgui
