#pragma once

#include <QString>

// The file that names the Python interpreter scripts run with.
namespace pythonpath {

// True when the path names an existing file that the user may execute.
bool isExecutableFile(const QString &path);

// The executable that a script start would run for the interpreter path, found as the start finds
// it: a bare name on the search path, any other path as written (relative to the working folder).
// Empty when there is none, so that no script could start.
QString findInterpreter(const QString &path);

// Replaces the content of the interpreter path file with the path (UTF-8, no line end) in one
// step: the old file stays whole until the new one is complete. False when it cannot be written.
bool writePathFile(const QString &file, const QString &interpreter);

// Writes the default interpreter path into the file when it does not exist; false when it is
// missing and cannot be written.
bool ensurePathFile(const QString &file, const QString &defaultInterpreter);

// The interpreter written into a missing path file: the "python3" found on the search path, or,
// where there is none, the interpreter's usual place on Windows (defaultPythonInterpreterPath).
QString defaultInterpreter();

} // namespace pythonpath
