/*
 * Finds Python interpreters and keeps the file that names one, without any shared state.
 * ensurePathFile hands a missing file to writePathFile, and findInterpreter has isExecutableFile
 * judge whatever is written as a path.
 */
#include "mainwindow/pythonpath.h"

#include "config/datapaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pythonpath {

bool isExecutableFile(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo info(path);
    // A folder can carry the execute permission too, so isFile() has to rule it out.
    return info.exists() && info.isFile() && info.isExecutable();
}

QString findInterpreter(const QString &path)
{
    const QString interpreter = QDir::fromNativeSeparators(path.trimmed());
    if (interpreter.isEmpty())
        return QString();
    // Separators are already "/" here, so "python3" is searched for, while "bin/python3" is
    // checked as a path.
    if (!interpreter.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(interpreter);
    return isExecutableFile(interpreter) ? QFileInfo(interpreter).absoluteFilePath() : QString();
}

bool writePathFile(const QString &file, const QString &interpreter)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QDir::toNativeSeparators(interpreter).toUtf8();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    // Only commit() puts the new content in place of the old; leaving earlier discards it.
    return out.commit();
}

bool ensurePathFile(const QString &file, const QString &defaultInterpreter)
{
    // An existing file is kept whatever it holds, even when empty.
    if (QFileInfo::exists(file))
        return true;
    return writePathFile(file, defaultInterpreter);
}

QString defaultInterpreter()
{
    // The Windows default names nothing on other systems; a fresh install there runs scripts with
    // the system's interpreter.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return QDir::toNativeSeparators(onPath.isEmpty() ? defaultPythonInterpreterPath() : onPath);
}

} // namespace pythonpath
