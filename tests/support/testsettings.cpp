/*
 * Moves QSettings' user scope between folders and reads back where it points. The last non-empty
 * folder given to useProgramSettings is remembered as the program's root; useSettingsFolder and
 * ScopedSettingsFolder change Qt's paths alone, so the root survives them.
 */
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
    // setPath reaches only QSettings objects made afterwards; one already open keeps its file.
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

QString currentSettingsFolder()
{
    // Qt tells no folder back, only a file in it: <folder>/<organisation>/<application>.conf.
    // Nothing is written for names nobody writes under.
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("o"), QStringLiteral("a"));
    // The first path() strips the file, the second the organisation: /t/o/a.conf gives /t/o, then
    // /t.
    return QFileInfo(QFileInfo(probe.fileName()).path()).path();
}

ScopedSettingsFolder::ScopedSettingsFolder(const QString &path) : m_previous(currentSettingsFolder())
{
    useSettingsFolder(path);
}

ScopedSettingsFolder::~ScopedSettingsFolder()
{
    useSettingsFolder(m_previous);
}

} // namespace testutil
