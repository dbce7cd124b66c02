/*
 * Turns short names into full paths under the data root and keeps the process-wide names those
 * paths depend on. The setters store a name under one lock; the functions for data folders and
 * files read the current names back, check a name passed in, join the pieces with "/" and convert
 * the whole to native separators last. No path is cached, so a change of profile, screen or data
 * root shows in the next call, while paths already handed out stay as they were. The rest reads
 * the stored Python location and watches a thread pool for shortages.
 */
#include "config/datapaths.h"
#include "base/boundedfile.h"
#include "config/enginesink.h"
#include "config/textexception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <QThreadPool>

#include <atomic>

namespace {

// The process-wide names are written from the GUI and engine threads and read from pool
// threads; one lock keeps every read whole.
struct Names
{
    // Guards the four strings below. It is held for one copy or one assignment at a time, so two
    // names read one after the other may come from before and after a change.
    QMutex mutex;
    QString profile;
    QString screen = QStringLiteral("default");
    QString language = QStringLiteral("en");
    QString versionTag;
};

// A function-local static is built on the first call, and the language makes that first
// construction thread-safe, so the names are usable from any thread and during static
// initialisation.
Names &names()
{
    static Names n;
    return n;
}

// The member pointer picks the field, so one function serves all four names. The returned copy is
// made before the lock is released, and the caller then works on its own string.
QString readName(QString Names::*member)
{
    Names &n = names();
    QMutexLocker lock(&n.mutex);
    return n.*member;
}

// Stores whatever it is given. A setter that restricts its names has to run checkedName() before
// calling this.
void writeName(QString Names::*member, const QString &value)
{
    Names &n = names();
    QMutexLocker lock(&n.mutex);
    n.*member = value;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Root-relative path built from pieces already joined with "/".
QString underRoot(const QString &relative)
{
    return native(dataRootDir() + QLatin1Char('/') + relative);
}

// Returns the name unchanged so that the check can stand inside a path expression: a bad name
// throws before any path exists. The signature is the caller's, so the error text tells which
// function refused the name.
QString checkedName(const QString &name, const QString &signature)
{
    if (!isSinglePathComponent(name))
        throw TextException(
                signature + QStringLiteral(": wrong name (") + name + QLatin1Char(')'),
                QCoreApplication::translate("DataPaths", "\"%1\" is no plain folder or file name.").arg(name));
    return name;
}

// Without a current profile this yields just "profiles/". dbgDir() tests for that case itself
// before it composes a path.
QString profileRelative()
{
    return QStringLiteral("profiles/") + currentProfileName();
}

QString screenRelative(const QString &name)
{
    return QStringLiteral("screens/") + name;
}

// For name "trace" and version tag "3_406" the file is "trace_3_406_" plus 14 digits of local time
// plus the extension. The time has a resolution of one second, so equal names within the same
// second give the same path.
QString dbgFilePath(const QString &name, const char *extension)
{
    const QString dir = dbgDir();
    // Without this test the name would be appended to an empty folder and become a path relative
    // to the working directory.
    if (dir.isEmpty())
        return QString();
    return native(dir + name + QLatin1Char('_') + versionTag() + QLatin1Char('_')
                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QLatin1String(extension));
}

// True while the next shortage still has to be reported. It is atomic because checkFreeThreads()
// may find a shortage on several threads at once.
std::atomic<bool> &freeThreadsWarningArmed()
{
    static std::atomic<bool> armed{true};
    return armed;
}

} // namespace

bool isSinglePathComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Both slashes are refused on every platform, so a name accepted on one system cannot turn
    // into a folder step on another.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    // "C:" and "C:name" name a drive on Windows.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false;
    return !QDir::isAbsolutePath(name);
}

QString applicationDir()
{
    QString exe = QDir::fromNativeSeparators(QCoreApplication::applicationFilePath());
    if (exe.isEmpty()) // no application object: never fall back to the file system root
        return QDir::currentPath();
    // Dropping the last piece leaves the folder: "/opt/app/bin/prog" gives "/opt/app/bin".
    QStringList parts = exe.split(QLatin1Char('/'));
    parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

QString dataRootDir()
{
    // The environment is read on each call. A variable that is set but empty counts as not set.
    const QString configured = qEnvironmentVariable(dataRootVariable);
    if (configured.isEmpty())
        return applicationDir();
    // cleanPath() removes a trailing separator and resolves ".." steps, which lets underRoot() add
    // exactly one "/".
    return QDir::cleanPath(QDir::fromNativeSeparators(configured));
}

QString currentProfileName()
{
    return readName(&Names::profile);
}

void setCurrentProfileName(const QString &name)
{
    if (!name.isEmpty())
        checkedName(name, KESTRIN_SIG);
    writeName(&Names::profile, name);
}

QString currentScreenName()
{
    return readName(&Names::screen);
}

void setCurrentScreenName(const QString &name)
{
    // The check runs before writeName() is entered, so a refused name leaves the stored one
    // untouched. Unlike the profile, an empty screen name is refused, so a screen is current at
    // all times.
    writeName(&Names::screen, checkedName(name, KESTRIN_SIG));
}

QString currentLanguage()
{
    return readName(&Names::language);
}

void setLanguage(const QString &language)
{
    // The language is stored unchecked. It first meets the name check when defaultScreenExists()
    // passes "default_" plus the language to screenDir().
    writeName(&Names::language, language);
}

QString versionTag()
{
    return readName(&Names::versionTag);
}

void setVersionTag(const QString &tag)
{
    writeName(&Names::versionTag, tag);
}

QString defaultName()
{
    return QStringLiteral("default");
}

QString profileArchiveExtension()
{
    return QStringLiteral("hnprof");
}

QString screenFileExtension()
{
    return QStringLiteral("hnscr");
}

QString screenStyleExtension()
{
    return QStringLiteral("css");
}

QString defaultScreenName()
{
    return defaultName() + QLatin1Char('_') + currentLanguage();
}

bool defaultScreenExists()
{
    try {
        return QFileInfo::exists(screenDir(defaultScreenName()));
    } catch (const TextException &) {
        return false; // a language that is no plain name has no screen folder
    }
}

QString profilesDir()
{
    return underRoot(QStringLiteral("profiles"));
}

QString profileDir()
{
    return underRoot(profileRelative());
}

QString profileConfigPath()
{
    return underRoot(profileRelative() + QStringLiteral("/config.xml"));
}

QString profileScriptsDir()
{
    return underRoot(profileRelative() + QStringLiteral("/scripts"));
}

// The name comes without its extension: "probe" gives "scripts/probe.py" in the current profile's
// folder.
QString profileScriptPath(const QString &name)
{
    return underRoot(profileRelative() + QStringLiteral("/scripts/") + checkedName(name, KESTRIN_SIG)
                     + QStringLiteral(".py"));
}

// The number is written in plain decimal without padding, so 6 gives "m6.py". An integer cannot
// add a folder step and needs no name check.
QString macroScriptPath(int number)
{
    return underRoot(profileRelative() + QStringLiteral("/scripts/m") + QString::number(number)
                     + QStringLiteral(".py"));
}

QString probingScriptPath()
{
    return underRoot(profileRelative() + QStringLiteral("/scripts/probing.py"));
}

QString initScriptPath()
{
    return underRoot(profileRelative() + QStringLiteral("/scripts/___INIT.py"));
}

QString guiUpdateScriptPath()
{
    return underRoot(profileRelative() + QStringLiteral("/scripts/___GUIUPD.py"));
}

QString dbgDir()
{
    // A dump belongs to a profile. While none is current there is no folder for it: composed
    // from the profile's path it would land in "profiles/dbg" beside the profiles, and the data
    // root's top is the program's folder as shipped. The writers then write nothing and say why.
    const QString profile = currentProfileName();
    if (profile.isEmpty())
        return QString();
    // Composed from the copy tested above, not from profileRelative(), which would read the name
    // again and could find it emptied by another thread in between.
    return underRoot(QStringLiteral("profiles/") + profile + QStringLiteral("/dbg/"));
}

QString dbgTxtFilePath(const QString &name)
{
    return dbgFilePath(checkedName(name, KESTRIN_SIG), ".txt");
}

QString dbgXmlFilePath(const QString &name)
{
    return dbgFilePath(checkedName(name, KESTRIN_SIG), ".xml");
}

QString noProfileForDumps()
{
    return QStringLiteral("no profile is current, so there is no folder for dumps: nothing written");
}

QString backupDir()
{
    return underRoot(QStringLiteral("backup/") + currentProfileName());
}

// Archives are kept per profile: with profile "mill", name "a" gives "backup/mill/a.hnprof" under
// the data root.
QString backupFilePath(const QString &name)
{
    return underRoot(QStringLiteral("backup/") + currentProfileName() + QLatin1Char('/')
                     + checkedName(name, KESTRIN_SIG) + QLatin1Char('.') + profileArchiveExtension());
}

QString logFilePath()
{
    return underRoot(QStringLiteral("kestrin.log"));
}

QString defaultScriptsDir()
{
    return underRoot(QStringLiteral("python/defaultScripts"));
}

QString pythonInstallationPathFile()
{
    return underRoot(QStringLiteral("python/pythonInstallationPath"));
}

QString testScriptPath()
{
    return underRoot(QStringLiteral("python/test.py"));
}

QString tmpDir()
{
    return underRoot(QStringLiteral("tmp"));
}

QString laserGCodePath()
{
    return underRoot(QStringLiteral("tmp/laserGCode.tap"));
}

QString laserImagePath()
{
    return underRoot(QStringLiteral("tmp/laserImage.png"));
}

// Translations ship with the program and are only read: they stay beside the executable even
// when the data root is moved elsewhere.
QString translationsDir()
{
    return native(applicationDir() + QStringLiteral("/translations"));
}

QString screensDir()
{
    return underRoot(QStringLiteral("screens"));
}

QString screenDir(const QString &name)
{
    return underRoot(screenRelative(checkedName(name, KESTRIN_SIG)));
}

QString currentScreenDir()
{
    // The stored screen name needs no check here, since it is either the initial "default" or has
    // passed the setter.
    return underRoot(screenRelative(currentScreenName()));
}

QString screenScriptsDir(const QString &name)
{
    return underRoot(screenRelative(checkedName(name, KESTRIN_SIG)) + QStringLiteral("/scripts"));
}

QString currentScreenScriptsDir()
{
    return underRoot(screenRelative(currentScreenName()) + QStringLiteral("/scripts"));
}

// The name is that of a script; the screen is always the current one. To reach another screen's
// scripts, start from screenScriptsDir().
QString screenScriptPath(const QString &name)
{
    return underRoot(screenRelative(currentScreenName()) + QStringLiteral("/scripts/") + checkedName(name, KESTRIN_SIG)
                     + QStringLiteral(".py"));
}

QString screenColorsPath(const QString &name)
{
    return underRoot(screenRelative(checkedName(name, KESTRIN_SIG)) + QStringLiteral("/colors.")
                     + screenStyleExtension());
}

QString screenGuiPRth(const QString &name)
{
    return underRoot(screenRelative(checkedName(name, KESTRIN_SIG)) + QStringLiteral("/gui.") + screenFileExtension());
}

QString pythonResourcePrefix()
{
    return QStringLiteral(":/python");
}

QString fragmentShaderPath(const QString &name)
{
    // Resource paths use "/" on every platform, so they are not passed through native().
    return QStringLiteral(":/") + name + QStringLiteral(".frag");
}

QString vertexShaderPath(const QString &name)
{
    return QStringLiteral(":/") + name + QStringLiteral(".vert");
}

QStringList pythonModuleNames()
{
    return {QStringLiteral("___COMM.py"),   QStringLiteral("___DEVICE.py"),  QStringLiteral("___INIT.py"),
            QStringLiteral("___LOGGER.py"), QStringLiteral("___MSG.py"),     QStringLiteral("___GUIUPD.py"),
            QStringLiteral("___ARGV.py"),   QStringLiteral("___DEBUGGER.py")};
}

QString defaultPythonInterpreterPath()
{
    return QDir::homePath() + QStringLiteral("/AppData/Local/Programs/Python/Python36/python.exe");
}

QString readPythonInstallationPath()
{
    const QString path = pythonInstallationPathFile();
    // By the rule of outside files (the data root is the user's): a link to a device there would
    // be read without end.
    boundedfile::Result file = boundedfile::read(path, boundedfile::kMaxUiFileBytes);
    if (file.status == boundedfile::Status::Missing) {
        // Made empty, as the first start has always left it.
        QFile made(path);
        // Append keeps the content if the file has appeared since the read above; WriteOnly alone
        // would truncate it. When the python folder does not exist the open fails, and the result
        // is the same empty string.
        made.open(QIODevice::WriteOnly | QIODevice::Append);
        return QString();
    }
    // Every other failure ends in the same empty string, and the existing file is left as it is.
    if (!file.ok())
        return QString();
    QTextStream stream(&file.bytes, QIODevice::ReadOnly | QIODevice::Text);
    stream.setCodec("UTF-8");
    // Only the first line counts. Trimming removes stray blanks around the path, and an empty file
    // gives an empty string.
    return native(stream.readLine().trimmed());
}

bool checkFreeThreads(const QString &callerText, QThreadPool *pool)
{
    if (!pool)
        pool = QThreadPool::globalInstance();
    // A pool can run more threads than its maximum when threads are reserved, so the pool counts
    // as full from the maximum upwards.
    if (pool->activeThreadCount() < pool->maxThreadCount()) {
        // A free thread ends the shortage and arms the warning for the next one. The flag is
        // shared by all pools, so a free thread in one pool also arms the warning for another.
        freeThreadsWarningArmed() = true;
        return true;
    }
    // exchange() reads and clears the flag in one step, so of several threads that meet the same
    // shortage one sends the warning.
    if (freeThreadsWarningArmed().exchange(false))
        sinkWarning(QStringLiteral("No free threads.") + callerText);
    return false;
}

void initGlobalThreadPool()
{
    QThreadPool::globalInstance()->setMaxThreadCount(256);
}
