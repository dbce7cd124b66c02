#pragma once

#include "base/holdpoint.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

namespace foldertree {
struct Entry;
}

// Stateless file and folder operations used for every change on disk by archives, backups and
// the profile and screen dialogs. Every failure throws a TextException (config/textexception.h)
// that starts with the failing operation's signature, so callers can chain their own context,
// and carries the cause in the operator's words. Paths may use either separator form.
class FilesManager
{
    Q_DECLARE_TR_FUNCTIONS(FilesManager)

public:
    // Creates the parent folders, opens the file for appending (creating it) and writes the bytes.
    static void appendDataToFile(const QString &path, const QByteArray &data);
    // Creates the parent folders, refuses an existing file and writes the text as UTF-8 through a
    // save file that replaces the target only when committed.
    static void appendTextToFile(const QString &path, const QString &text);
    // As appendTextToFile, with the bytes written as they are.
    static void writeFile(const QString &path, const QByteArray &data);
    // The whole file by the rule of outside files (base/boundedfile.h: a regular file of at most
    // kMaxArchiveFileBytes, never opened otherwise); throws with the reason.
    static QByteArray readFile(const QString &path);
    static bool exists(const QString &path);
    // Nothing when nothing exists; deletes a file, or a folder with its whole content.
    static void remove(const QString &path);
    // Nothing when nothing exists; refuses anything but a real folder (a link to a folder too).
    static void removeDir(const QString &path);
    // Removes every entry inside the folder (hidden ones included), not the folder itself.
    static void removeDirContent(const QString &path);
    // Renames an entry inside its own parent folder; the new name must be one plain path component.
    static void rename(const QString &path, const QString &newName);
    // Copies a folder tree; an existing target file stops the copy. What is copied, and what a
    // link in the tree is copied as, is the walk's rule (config/foldertree.h), the same as for an
    // archive: hidden entries, pipes and links out of the folder or back into it are left out, a
    // link inside it is copied as the file or folder it leads to.
    static void copyDir(const QString &source, const QString &destination);
    // Copies a folder tree so that the destination holds the whole copy or stays as it was: the
    // copy is made under the destination's part name (partPath) and takes its name once complete,
    // in place of what the destination held before when replace is set (an existing destination
    // is refused otherwise). A failure removes what it made, leaves the destination untouched and
    // throws.
    static void copyDirWhole(const QString &source, const QString &destination, bool replace = false);
    // Passed by a copy after each file it copied: a test stops a copy part way there.
    static HoldPoint &copiedFileHoldPoint();
    // The first of parent/name, parent/name_1, parent/name_2, ... that does not exist as a folder.
    static QString getUniqueDir(const QString &parent, const QString &name);

    // Where a file or folder is made before it takes its name, so that a kill part way leaves no
    // half-made entry under that name: the hidden ".<name>.part" beside it (left out of the
    // profile and backup lists, which skip hidden entries and names without a stamp).
    static QString partPath(const QString &path);
    // Removes what an interrupted make left in the folder (its ".<name>.part" entries, never
    // following links); returns their names. A failure to remove one is logged and passed over.
    static QStringList removeLeftoverParts(const QString &folder);

    // The operator's words for the failures above.
    static QString folderNotMade(const QString &path);
    static QString notWritten(const QString &path);
    static QString notRead(const QString &path);
    static QString existsAlready(const QString &path);
    static QString doesNotExist(const QString &path);
    static QString notRenamed(const QString &path, const QString &newName);

private:
    static void writeNewFile(const QString &signature, const QString &path, const QByteArray &data);
    static void copyEntries(const QVector<foldertree::Entry> &entries, const QString &destination);
};
