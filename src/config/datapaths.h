#pragma once

#include <QString>
#include <QStringList>

class QThreadPool;

// The program's data folders and file names. Every path is composed at call time from the data
// root and a few process-wide names (current profile, current screen, language, version tag);
// nothing here creates anything on disk: the component that writes into a folder creates it.
//
// The data root is the folder of the executable, unless the environment variable
// KESTRIN_DATA_DIR names another folder (tests, installs with a read-only program folder).
// Only the translations, which ship with the program, always stay beside the executable.
//
// Names that come from outside (profile, screen, script, debug and backup names) must be one
// plain path component: composers and setters refuse anything else with a TextException
// (config/textexception.h), so a composed path never leaves its folder.

inline constexpr const char *dataRootVariable = "KESTRIN_DATA_DIR";

// True for a non-empty name without "/" or "\", other than "." and "..", and not of a drive or
// absolute form.
bool isSinglePathComponent(const QString &name);

// Folder of the executable, with "/" separators.
QString applicationDir();
// KESTRIN_DATA_DIR when set, else applicationDir(); "/" separators, no trailing separator.
QString dataRootDir();

// Process-wide names. The setters of profile and screen refuse names that are not a single
// path component (the empty profile name is allowed: it is the initial state) and then keep
// the previous name.
QString currentProfileName();
void setCurrentProfileName(const QString &name);
QString currentScreenName();
void setCurrentScreenName(const QString &name);
QString currentLanguage();
void setLanguage(const QString &language);
QString versionTag();
// Program version formatted "%d_%d%02d" from major, minor and patch (3.4.6 gives 3_406).
void setVersionTag(const QString &tag);

QString defaultName();             // "default"
QString profileArchiveExtension(); // "hnprof"
QString screenFileExtension();     // "hnscr"
QString screenStyleExtension();    // "css"
QString defaultScreenName();       // "default_" + language
bool defaultScreenExists();

// Data folders and files (native separators).
QString profilesDir();
QString profileDir();
QString profileConfigPath();
QString profileScriptsDir();
QString profileScriptPath(const QString &name);
QString macroScriptPath(int number);
QString probingScriptPath();
QString initScriptPath();
QString guiUpdateScriptPath();
// The current profile's dump folder, with a trailing separator, and the dump files in it. Empty
// while no profile is current: a dump then has no folder, and its writer writes nothing and logs
// why (noProfileForDumps).
QString dbgDir();
QString dbgTxtFilePath(const QString &name);
QString dbgXmlFilePath(const QString &name);
// The log text of a dump left unwritten because no profile is current.
QString noProfileForDumps();
QString backupDir();
QString backupFilePath(const QString &name);
QString logFilePath();
QString defaultScriptsDir();
QString pythonInstallationPathFile();
QString testScriptPath();
QString tmpDir();
QString laserGCodePath();
QString laserImagePath();
QString translationsDir();
QString screensDir();
QString screenDir(const QString &name);
QString currentScreenDir();
QString screenScriptsDir(const QString &name);
QString currentScreenScriptsDir();
QString screenScriptPath(const QString &name);
QString screenColorsPath(const QString &name);
QString screenGuiPRth(const QString &name);

// Embedded resources.
QString pythonResourcePrefix();
QString fragmentShaderPath(const QString &name);
QString vertexShaderPath(const QString &name);
QStringList pythonModuleNames();
QString defaultPythonInterpreterPath();

// First line of the interpreter path file, trimmed, in native separators; empty when the file
// cannot be opened (it is created empty when missing and the python folder exists).
QString readPythonInstallationPath();

// True when the pool (the program-wide thread pool unless named) has a free thread. On a shortage
// sends the warning "No free threads." followed by the caller text to the engine sink
// (config/enginesink.h), once per shortage.
bool checkFreeThreads(const QString &callerText, QThreadPool *pool = nullptr);
// Sizes the program-wide thread pool (256 threads); called once by the engine.
void initGlobalThreadPool();
