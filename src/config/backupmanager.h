#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// Backups of the current profile: one profile archive per backup in the profile's backup
// folder, named after the local date and time ("yyyyMMddhhmmss.hnprof"). Every failure is
// thrown as a TextException whose text chains the operations it passed through; its operatorText
// says in plain words that a backup was not made (or restored) and why. While no profile
// is current there are no backups: none is listed, and making, restoring or deleting one fails
// with "No profile is current" before anything is read or written.
class BackupManager
{
    Q_DECLARE_TR_FUNCTIONS(BackupManager)

public:
    // Backup date-times, newest first. Files whose name is no valid stamp are ignored.
    static QList<QDateTime> getBackupDates();
    static QString getBackupPath(const QDateTime &dateTime);
    static void deleteBackup(const QDateTime &dateTime);
    // Archives the current profile as a new backup stamped now (written whole under a hidden part
    // name, then renamed; part files a kill left are removed first), then thins the backups.
    static void makeBackup();
    // Thins the backups by the rule of selectBackupsToDelete, with today's local date. An archive
    // that is not whole (Archiver::isWhole: cut short) takes no place among the kept ones: it is
    // passed over where it would be kept and deleted where any backup would be.
    static void pruneBackups();
    // Which backups the thinning deletes, given the list newest first: the 30 newest stay;
    // after them up to 7 daily, 4 weekly, 12 monthly and 10 yearly backups are kept, each
    // at least a day, a week, into an earlier month or an earlier year before the one kept
    // before it; everything else goes.
    static QList<QDateTime> selectBackupsToDelete(const QList<QDateTime> &newestFirst, const QDate &today);

    // Replaces the current profile with a backup. The current profile is archived first; when
    // the restore fails, whatever was unpacked is removed and the profile folder gets its name
    // back, so the profile never vanishes.
    static void loadBackup(const QDateTime &dateTime);
    static void loadBackupFromFile(const QString &archivePath);

    static constexpr int keepNewest = 30;
    static constexpr int keepDaily = 7;
    static constexpr int keepWeekly = 4;
    static constexpr int keepMonthly = 12;
    static constexpr int keepYearly = 10;

private:
    static QString noProfileText();
};
