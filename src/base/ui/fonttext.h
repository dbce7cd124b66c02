#pragma once

#include <QFont>
#include <QString>

// Reads a font's text form (QFont::toString) into font, as QFont::fromString does, and says
// whether it was taken. An empty text (a screen widget or a setting that never stored a font) is
// no font: refused without Qt's warning, which a screen of many such widgets logged once for each.
inline bool fontFromText(const QString &text, QFont &font)
{
    return !text.isEmpty() && font.fromString(text);
}
