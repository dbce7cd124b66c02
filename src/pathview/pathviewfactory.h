#pragma once

// Makes the screens build the real tool-path view for "SimGLWidget": each view draws the
// program of the engine the machine widgets are made for. Called once at program start (and by
// tests that set up a screen with a view); until then the factory builds a placeholder.
void registerPathViewWidget();
