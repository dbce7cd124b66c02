#include "support/testsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace testutil {

namespace {

QString &settingsRoot()
{
    static QString root;
    return root;
}

} // namespace

void useSettingsFolder(const QString &path)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

QString programSettingsFolder()
{
    return settingsRoot();
}

void useProgramSettings(const QString &folder)
{
    if (!folder.isEmpty())
        settingsRoot() = folder;
    QCoreApplication::setOrganizationName(QStringLiteral("KestrinTests"));
    QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    useSettingsFolder(settingsRoot());
}

} // namespace testutil
