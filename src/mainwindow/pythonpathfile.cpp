#include "mainwindow/pythonpathfile.h"

#include "config/datapaths.h"
#include "mainwindow/mainwindowlog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString defaultPythonPathFileContent()
{
    // The Windows default names nothing on other systems; a fresh install there runs scripts with
    // the system's interpreter.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return QDir::toNativeSeparators(onPath.isEmpty() ? defaultPythonInterpreterPath() : onPath);
}

bool ensurePythonPathFile()
{
    QFile file(pythonInstallationPathFile());
    if (file.exists())
        return true;
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcMainWindow) << "Can't write python installation path file";
        return false;
    }
    const bool written = file.write(defaultPythonPathFileContent().toUtf8()) >= 0;
    file.close();
    return written;
}
