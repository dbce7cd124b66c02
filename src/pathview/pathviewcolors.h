#pragma once

#include <QColor>
#include <QVector3D>

// How the tool-path views take the program-wide colours (config/colorpalettes.h, filled by the
// screen's colour carriers): an entry no screen has set is an invalid colour, which draws black.
namespace pathviewcolors {

// Reads an invalid colour as opaque black, so a never-set colour draws as black.
QColor orBlack(const QColor &color);
// A colour as the shaders take it: red, green and blue from 0 to 1, through orBlack.
QVector3D rgb(const QColor &color);

} // namespace pathviewcolors
