/*
 * Resolves a script name or path to its real file and accepts it only directly inside one of two
 * scripts folders. Each refusal returns the default place, whose valid flag is false.
 */
#include "engine/screeneventscript.h"

#include "config/datapaths.h"
#include "config/textexception.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString realFolder(const QString &folder)
{
    // canonicalFilePath is empty for a folder that does not exist, and an empty folder is never
    // matched below.
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QString() : real;
}

} // namespace

ScreenEventScriptPlace locateScreenEventScript(const QString &given)
{
    ScreenEventScriptPlace place;
    if (given.isEmpty())
        return place;
    QString profileDir;
    QString screenDir;
    try {
        profileDir = realFolder(profileScriptsDir());
        screenDir = realFolder(currentScreenScriptsDir());
    } catch (const TextException &) {
        // No profile or screen chosen: nothing lies inside their folders.
    }
    const QString path = isSinglePathComponent(given) ? QDir(profileScriptsDir()).filePath(given) : given;
    const QFileInfo info(path);
    if (!QDir::isAbsolutePath(path) || !isSinglePathComponent(info.fileName()))
        return place;
    // The file itself must resolve into the folder, so a link inside pointing elsewhere does not count.
    const QFileInfo real(info.canonicalFilePath());
    if (real.filePath().isEmpty() || !real.isFile() || !real.fileName().endsWith(QLatin1String(".py")))
        return place;
    // Cuts off ".py": "start.py" gives "start", while a file named just ".py" gives an empty name
    // and is refused.
    const QString name = real.fileName().chopped(3);
    if (name.isEmpty())
        return place;
    // The parent folder must be equal, so scripts in subfolders are refused. The profile's folder
    // is tested first.
    if (!profileDir.isEmpty() && real.path() == profileDir)
        place = {true, name, 0};
    else if (!screenDir.isEmpty() && real.path() == screenDir)
        place = {true, name, 1};
    return place;
}
