#include "mainwindow/pythonpath.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace pythonpath {

bool isExecutableFile(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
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
    return out.commit();
}

bool ensurePathFile(const QString &file, const QString &defaultInterpreter)
{
    if (QFileInfo::exists(file))
        return true;
    return writePathFile(file, defaultInterpreter);
}

} // namespace pythonpath
