#pragma once

#include <QStringList>

// The Python modules that every started script imports, embedded in the program. Scripts import
// them from the folder of the started file, so the program keeps its current modules in the
// default-scripts folder and in each profile's scripts folder.

// Names of the embedded modules.
QStringList embeddedPythonModules();
// The embedded module's bytes; empty for an unknown name.
QByteArray embeddedPythonModule(const QString &name);
// Writes every embedded module into the folder (created when missing) where the copy there is
// missing or differs, replacing read-only copies and dropping compiled caches of the replaced
// modules; a compiled file beside a module (its name ending in .pyc) is removed every time.
// Returns false when a module could not be written.
bool guardPythonModules(const QString &folder);
