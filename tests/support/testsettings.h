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

// The folder the user settings are pointed at now, whoever pointed them there.
QString currentSettingsFolder();

// Points the user settings at a folder for as long as it lives, then back at the folder they
// were pointed at before. Settings are written when their writer says, not when its test is
// done: an engine writes its own as it stops, into whatever folder is pointed at then. A rig
// made while another is alive (each with its folder) would otherwise leave the outer one's
// engine writing into the inner one's removed folder; going back when the inner rig goes keeps
// each engine's settings in a folder that still exists.
class ScopedSettingsFolder
{
public:
    explicit ScopedSettingsFolder(const QString &path);
    ~ScopedSettingsFolder();
    ScopedSettingsFolder(const ScopedSettingsFolder &) = delete;
    ScopedSettingsFolder &operator=(const ScopedSettingsFolder &) = delete;

private:
    QString m_previous;
};

} // namespace testutil
