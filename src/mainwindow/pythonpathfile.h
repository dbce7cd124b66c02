#pragma once

#include <QString>

// The file that names the Python interpreter scripts run with. When it is missing it is written
// with a default: the "python3" found on the search path, or, where there is none, the
// interpreter's usual place on Windows (defaultPythonInterpreterPath). False when the missing
// file cannot be written.
bool ensurePythonPathFile();

// The interpreter written into a missing path file.
QString defaultPythonPathFileContent();
