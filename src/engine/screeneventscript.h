#pragma once

#include <QString>

// Where the script of a screen event lies: one plain ".py" file whose real path (links
// resolved) is inside the profile's scripts folder (location 0) or the current screen's
// (location 1). Anything else is refused.
struct ScreenEventScriptPlace
{
    bool valid = false;
    QString scriptName; // the file name without ".py"
    int location = 0;
};

// The given name is a plain file name of the profile's scripts folder or a path.
ScreenEventScriptPlace locateScreenEventScript(const QString &given);
