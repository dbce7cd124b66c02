#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace testutil {

// A file or folder of the data the program ships (the template profile, the default screen, the
// script modules, the Python check's test script and the interpreter the build found), from the
// build's own untouched copy of it: "profiles/Template_mill", "screens/default",
// "python/test.py". Never the copy beside the program: that is the program's data root, and a
// use of the program (a tool change, offsets, recent files, a screen edited, another interpreter
// chosen) leaves its marks there, which no test may start from.
QString shippedPath(const QString &relative);

// Rewrites a screen file (gui.hnscr) with every widget object of its tree (the root, and what
// "children", "layout" and "widgets" hold, depth first) passed through edit.
bool editScreenFile(const QString &file, const std::function<void(QJsonObject &widget)> &edit);

} // namespace testutil
