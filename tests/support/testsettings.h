#pragma once

#include <QString>

namespace testutil {

// The user settings (QSettings) of a test program are files in a folder of the program's own,
// never in the user's home: the shared main names the organisation and the application and points
// both formats' user scope there before the first test, and back there after every test, so a
// test that pointed them at a folder of its own leaves nothing later to write into it once it is
// gone. A test may point them elsewhere for itself (useSettingsFolder). The main names the
// program's folder once (useProgramSettings with the folder); later calls go back to it.
void useSettingsFolder(const QString &path);
QString programSettingsFolder();
void useProgramSettings(const QString &folder = QString());

} // namespace testutil
