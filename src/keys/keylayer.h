#pragma once

class Engine;
class QEvent;
class QObject;

// The main window installs the keyboard layer once, at the end of its construction, on the GUI
// thread: the router with both windows' key handlers, its place behind the engine's keeper of
// the profile's key sequences, the screen switch "Key Control" of the jog keys and the screen
// editor's override of the window in focus.
namespace keylayer {
// The jog keys go to this engine; the screen switch is joined for the program's engine only.
void install(Engine *engine);
// What the main window's application-wide event filter returns for a key event (true swallows it).
bool filterKeyEvent(QObject *watched, QEvent *event);
} // namespace keylayer
