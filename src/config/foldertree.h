#pragma once

#include "config/xmldepth.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What a folder holds for the operations that take it whole: a backup and a profile export pack
// it into an archive (Archiver::pack), a profile copy and a screen copy copy it
// (FilesManager::copyDir). One rule for all of them, decided here:
// - Folders and regular files are taken, files and folders together by name without regard to
//   case; hidden entries are not; a device, a pipe or a socket is left out.
// - A link is taken as what it leads to when that lies inside the walked folder: a link to a file
//   as a file of that content, a link to a folder as a folder of that folder's entries. Archives
//   and copies hold no links, so a restore, an import or a copy gives back plain files and
//   folders, as archives always did.
// - A link is left out when it leads out of the walked folder (to a file or a folder elsewhere),
//   nowhere (dangling, or a chain of links without end), to a device, a pipe or a socket, or back
//   into a folder the walk is in (`sub/up -> ..`, or two folders linking to each other), which
//   would take the walk round and round.
// What is left out is logged with the reason and the walk goes on, as for a pipe.
// The walk takes at most kMaxEntries entries, and folders at most kMaxDepth levels below the
// walked one (an archive index nested deeper is not read back, config/xmldepth.h); past either
// it throws a TextException whose reason tells the operator. Nothing is read but the listing.
namespace foldertree {

inline constexpr int kMaxEntries = 100000;
inline constexpr int kMaxDepth = kMaxXmlDepth - 1;

struct Entry
{
    QString name;           // its name in its folder (a link's own name)
    QString path;           // where its content is: the entry itself, or a link's target
    bool isDir = false;     // else a regular file
    qint64 size = 0;        // a file's size when it was listed
    QVector<Entry> entries; // a folder's, in the order above
};

struct Tree
{
    Entry root;          // the walked folder (or file) under its own name
    qint64 bytes = 0;    // the listed sizes of all files added up
    int count = 0;       // the entries below the root
    QStringList leftOut; // each "relative path (why)", in the order met
};

// Walks a folder (a missing one is walked as empty) or takes a single file. A path that is
// neither (a pipe, a device) throws.
Tree walk(const QString &path);

} // namespace foldertree
