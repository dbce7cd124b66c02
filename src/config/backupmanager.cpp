#include "config/backupmanager.h"

#include "config/archiver.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "config/textexception.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMddhhmmss");
const QString kBackupFailed = QStringLiteral(" (Backup failed)");
const QString kLoadingFailed = QStringLiteral(" (Loading backup failed)");

bool parseStamp(const QString &baseName, QDateTime *out)
{
    // Exactly 14 ASCII digits: a number reader alone would take signs and blanks, and a stray
    // "2024+1+1120000" would pass for the stamp of a real backup.
    if (baseName.size() != 14)
        return false;
    for (const QChar c : baseName) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    int v[6];
    const int at[6] = {0, 4, 6, 8, 10, 12};
    const int len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = baseName.mid(at[i], len[i]).toInt(&ok, 10);
        if (!ok)
            return false;
    }
    if (v[0] < 2018 || v[0] > 2200 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] < 0 || v[3] > 23
        || v[4] < 0 || v[4] > 59 || v[5] < 0 || v[5] > 59)
        return false;
    const QDate date(v[0], v[1], v[2]);
    // A stamp that passes the range checks but is no calendar date (31 February) is left
    // alone: it is neither listed nor thinned.
    if (!date.isValid())
        return false;
    *out = QDateTime(date, QTime(v[3], v[4], v[5], 0), Qt::LocalTime);
    return out->isValid();
}

QDate lastDayOfPreviousMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1).addDays(-1);
}

// Backups belong to a profile. While none is current its paths would name the profiles folder
// itself (an archive of every profile, a restore that moves the whole folder aside) and the
// backup folder's top: nothing is read or written then.
bool profileIsCurrent()
{
    return !currentProfileName().isEmpty();
}

const QString kNoProfile = QStringLiteral("No profile is current");

// One listed backup: its stamp and the file it was read from.
struct BackupEntry
{
    QDateTime when;
    QString path;
};

// The backup files, newest first.
QList<BackupEntry> listBackups()
{
    QList<BackupEntry> result;
    if (!profileIsCurrent())
        return result;
    const QDir dir(backupDir());
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (int i = entries.size() - 1; i >= 0; --i) {
        QDateTime dt;
        if (parseStamp(entries.at(i).fileName().section(QLatin1Char('.'), 0, 0), &dt))
            result.append({dt, entries.at(i).filePath()});
    }
    return result;
}

// Positions in the newest-first list that the thinning deletes. isIntact, when given, is asked
// about every backup that would be kept: one that fails it takes no place among the kept ones
// and stays where it is (it goes once the thinning would delete it anyway).
QList<int> selectIndexesToDelete(const QList<QDateTime> &newestFirst, const QDate &today,
                                 const std::function<bool(int)> &isIntact = {})
{
    QList<int> doomed;
    QDate reference = today;
    int newest = 0, daily = 0, weekly = 0, monthly = 0, yearly = 0;
    for (int i = 0; i < newestFirst.size(); ++i) {
        if (newest < BackupManager::keepNewest) {
            if (!isIntact || isIntact(i))
                ++newest;
            continue;
        }
        const QDate d = newestFirst.at(i).date();
        int *counter = nullptr;
        bool qualifies = false;
        if (daily < BackupManager::keepDaily) {
            counter = &daily;
            qualifies = d <= reference.addDays(-1);
        } else if (weekly < BackupManager::keepWeekly) {
            counter = &weekly;
            qualifies = d <= reference.addDays(-7);
        } else if (monthly < BackupManager::keepMonthly) {
            counter = &monthly;
            qualifies = d <= lastDayOfPreviousMonth(reference);
        } else if (yearly < BackupManager::keepYearly) {
            counter = &yearly;
            qualifies = d <= QDate(reference.year() - 1, 12, 31);
        }
        if (qualifies) {
            if (isIntact && !isIntact(i))
                continue;
            ++*counter;
            reference = d;
        } else {
            doomed.append(i);
        }
    }
    return doomed;
}

} // namespace

QString BackupManager::noProfileText()
{
    return tr("No profile is chosen.");
}

QList<QDateTime> BackupManager::getBackupDates()
{
    QList<QDateTime> result;
    for (const BackupEntry &e : listBackups())
        result.append(e.when);
    return result;
}

QString BackupManager::getBackupPath(const QDateTime &dateTime)
{
    return backupFilePath(dateTime.toString(kStampFormat));
}

void BackupManager::deleteBackup(const QDateTime &dateTime)
{
    if (!profileIsCurrent())
        throw TextException(KESTRIN_SIG + QStringLiteral("-> ") + kNoProfile + QStringLiteral(": Can't delete backup"),
                            noProfileText());
    const QString path = getBackupPath(dateTime);
    try {
        FilesManager::remove(path);
    } catch (const TextException &e) {
        throw TextException(KESTRIN_SIG + QStringLiteral("-> ") + e.text() + QStringLiteral(": Can't delete backup (")
                                    + path + QLatin1Char(')'),
                            e.reason());
    }
}

void BackupManager::makeBackup()
{
    try {
        if (!profileIsCurrent())
            throw TextException(kNoProfile, noProfileText());
        // A backup that a kill interrupted left only its hidden part file.
        FilesManager::removeLeftoverParts(backupDir());
        Archiver::pack(profileDir(), getBackupPath(QDateTime::currentDateTime()));
        pruneBackups();
    } catch (const TextException &e) {
        throw TextException(e.text() + kBackupFailed, tr("The backup was not made. %1").arg(e.operatorText()));
    }
}

QList<QDateTime> BackupManager::selectBackupsToDelete(const QList<QDateTime> &newestFirst, const QDate &today)
{
    QList<QDateTime> doomed;
    for (int i : selectIndexesToDelete(newestFirst, today))
        doomed.append(newestFirst.at(i));
    return doomed;
}

void BackupManager::pruneBackups()
{
    // Each doomed entry deletes the very file it was listed from: two files can carry one stamp
    // (a stray copy beside the archive), and deleting by the stamp's path would let one file's
    // listing remove the other. The first deletion that fails ends the thinning.
    const QList<BackupEntry> entries = listBackups();
    QList<QDateTime> dates;
    for (const BackupEntry &e : entries)
        dates.append(e.when);
    // An archive cut short (as a kill left one before backups were written whole under a part
    // name) never holds the place of a good one. The check reads only each archive's index: the
    // whole check's CRC over every kept backup would cost every exit backup seconds.
    const auto intact = [&entries](int i) {
        return Archiver::isWhole(entries.at(i).path);
    };
    for (int i : selectIndexesToDelete(dates, QDate::currentDate(), intact)) {
        const QString &path = entries.at(i).path;
        try {
            FilesManager::remove(path);
        } catch (const TextException &e) {
            throw TextException(KESTRIN_SIG + QStringLiteral("-> ") + e.text()
                                        + QStringLiteral(": Can't delete backup (") + path + QLatin1Char(')'),
                                e.reason());
        }
    }
}

void BackupManager::loadBackup(const QDateTime &dateTime)
{
    loadBackupFromFile(getBackupPath(dateTime));
}

void BackupManager::loadBackupFromFile(const QString &archivePath)
{
    const QString profiles = profilesDir();
    const QString profileName = currentProfileName();
    bool movedAside = false;
    QString tmpName;
    QString unpackTarget;
    bool targetExisted = true;
    try {
        if (!profileIsCurrent())
            throw TextException(kNoProfile, noProfileText());
        if (!QFileInfo(profiles).isWritable())
            throw TextException(
                    QStringLiteral("No access to: ") + profiles,
                    tr("The profiles folder %1 cannot be written.").arg(QDir::toNativeSeparators(profiles)));
        if (!Archiver::checkArchive(archivePath))
            throw TextException(
                    QStringLiteral("Archive not correct"),
                    tr("The backup %1 is damaged or no profile archive.").arg(QDir::toNativeSeparators(archivePath)));

        // Safety backup of the profile as it is now (not thinned).
        Archiver::pack(profileDir(), getBackupPath(QDateTime::currentDateTime()));

        tmpName = QFileInfo(FilesManager::getUniqueDir(profiles, profileName + QStringLiteral("_TMP"))).fileName();
        const QString rootName = Archiver::getArchiveXmlRootName(archivePath);
        FilesManager::rename(profileDir(), tmpName);
        movedAside = true;

        // Only a plain folder name can be a target of this unpack (the archiver refuses others
        // before writing), so only such a folder is ever removed on failure.
        unpackTarget = isSinglePathComponent(rootName) ? QDir(profiles).filePath(rootName) : QString();
        targetExisted = unpackTarget.isEmpty() || FilesManager::exists(unpackTarget);
        Archiver::unpack(archivePath, profiles, QString());
        movedAside = false; // the restored profile is in place from here on

        FilesManager::remove(QDir(profiles).filePath(tmpName));
    } catch (const TextException &e) {
        QString text = e.text();
        QString reason = e.operatorText();
        if (movedAside) {
            // Undo: drop what this restore unpacked (never a folder that existed before), then
            // give the profile folder its name back.
            try {
                if (!targetExisted)
                    FilesManager::remove(unpackTarget);
                FilesManager::rename(QDir(profiles).filePath(tmpName), profileName);
            } catch (const TextException &undo) {
                text += QStringLiteral(" -> rollback: ") + undo.text();
                reason += QLatin1Char(' ')
                          + tr("The profile's folder could not get its name back and is kept as %1.").arg(tmpName);
            }
        }
        throw TextException(text + kLoadingFailed, tr("The backup was not restored. %1").arg(reason));
    }
}
