/*
 * Lists a folder recursively into a tree of entries, resolving links and deciding what is left
 * out, without opening a file. walk() settles a single file and a missing path itself and hands an
 * existing folder to a Walker, which fills the Tree it was given by reference as it descends. The
 * Walker keeps a stack of the canonical folders it is in, and follows a link to a folder only when
 * the target neither is nor holds one of them. Passing a limit throws out of the whole recursion,
 * so the caller gets no partial tree.
 */
#include "config/foldertree.h"

#include "config/configlog.h"
#include "config/textexception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace foldertree {

namespace {

// Both paths canonical: whether path is folder itself or lies somewhere below it.
bool isSameOrBelow(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The separator keeps a sibling with the same prefix from matching: for folder /a/b, /a/b/c
    // lies below it and /a/bc does not. The root / already ends in one; adding another would make
    // it match nothing.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

class Walker
{
public:
    Walker(const QString &shownRoot, const QString &realRoot, Tree &tree)
        : m_shownRoot(shownRoot), m_realRoot(realRoot), m_tree(tree)
    {
        // With the root on the stack from the start, a link to the walked folder itself is caught
        // at any level.
        m_inside.append(realRoot);
    }

    void walkFolder(const QString &dirPath, const QString &relative, int depth, QVector<Entry> &out)
    {
        // System: the pipes, sockets, devices and dangling links too, so that each is logged as
        // left out rather than passed over unseen.
        const QFileInfoList listed = QDir(dirPath).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                                 QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &info : listed) {
            const QString shown = relative + info.fileName();
            QString source = info.filePath();
            QString real;
            if (info.isSymLink()) {
                // Resolves the whole chain of links; the result is empty when the final target
                // does not exist.
                real = info.canonicalFilePath();
                if (real.isEmpty()) {
                    leaveOut(shown, "a link that leads nowhere");
                    continue;
                }
                if (!isSameOrBelow(real, m_realRoot)) {
                    leaveOut(shown, "a link out of the folder");
                    continue;
                }
                source = real;
            }
            const QFileInfo taken(source);
            if (taken.isDir()) {
                // Still empty only for an entry that is no link. The stack needs canonical paths,
                // and the path walked here may itself run through a link.
                if (real.isEmpty())
                    real = taken.canonicalFilePath();
                if (info.isSymLink() && leadsBack(real)) {
                    leaveOut(shown, "a link back into a folder that holds it");
                    continue;
                }
                Entry folder;
                folder.name = info.fileName();
                folder.path = source;
                folder.isDir = true;
                // Counted before the descent, so a folder beyond the depth limit throws before it
                // is listed.
                count(depth + 1);
                // Popped again after the descent, so the stack holds just the folders above the
                // current entry. Two sibling links to one folder are therefore both followed, and
                // its entries and bytes count twice.
                m_inside.append(real);
                walkFolder(source, shown + QLatin1Char('/'), depth + 1, folder.entries);
                m_inside.removeLast();
                out.append(folder);
            } else if (taken.isFile()) {
                Entry file;
                file.name = info.fileName();
                file.path = source;
                file.size = taken.size();
                count(depth + 1);
                m_tree.bytes += file.size;
                out.append(file);
            } else {
                leaveOut(shown,
                         info.isSymLink() ? "a link to a device, a pipe or a socket" : "a device, a pipe or a socket");
            }
        }
    }

private:
    // Whether following a link to the folder would walk a folder the walk is in once more.
    bool leadsBack(const QString &real) const
    {
        // Example: inside /r/a/b the stack is /r, /r/a, /r/a/b. A link to /r/a is refused because
        // the walk is in it; a link to /r/c is followed.
        for (const QString &inside : m_inside) {
            if (isSameOrBelow(inside, real))
                return true;
        }
        return false;
    }

    // Takes the level of a file or folder, 1 being directly in the walked folder. Entries left out
    // are not counted.
    void count(int depth)
    {
        const QString folder = QDir::toNativeSeparators(m_shownRoot);
        if (depth > kMaxDepth)
            throw TextException(
                    KESTRIN_SIG + QStringLiteral(": nested deeper than %1 levels (%2)").arg(kMaxDepth).arg(folder),
                    QCoreApplication::translate("FolderTree", "%1 holds folders nested more than %2 levels deep "
                                                              "(counting the folders its links lead to).")
                            .arg(folder, QString::number(kMaxDepth)));
        if (++m_tree.count > kMaxEntries)
            throw TextException(KESTRIN_SIG
                                        + QStringLiteral(": more than %1 entries (%2)").arg(kMaxEntries).arg(folder),
                                QCoreApplication::translate("FolderTree", "%1 holds more than %2 files and folders "
                                                                          "(counting what its links lead to).")
                                        .arg(folder, QString::number(kMaxEntries)));
    }

    void leaveOut(const QString &shown, const char *why)
    {
        const QString text = shown + QStringLiteral(" (") + QLatin1String(why) + QLatin1Char(')');
        qCWarning(lcConfig).noquote() << "Left out of" << QDir::toNativeSeparators(m_shownRoot) << ":" << text;
        m_tree.leftOut << text;
    }

    const QString m_shownRoot;
    const QString m_realRoot;
    Tree &m_tree;
    // The folders the walk is in, from the walked one down: canonical paths.
    QStringList m_inside;
};

} // namespace

Tree walk(const QString &path)
{
    Tree tree;
    const QFileInfo info(path);
    // cleanPath() drops a trailing separator, without which "/p/x/" would give an empty name
    // instead of "x".
    tree.root.name = QFileInfo(QDir::cleanPath(path)).fileName();
    tree.root.path = path;
    if (info.exists() && !info.isDir()) {
        if (!info.isFile())
            throw TextException(KESTRIN_SIG + QStringLiteral(": not a regular file or folder (") + path
                                        + QLatin1Char(')'),
                                QCoreApplication::translate("FolderTree", "%1 is neither a folder nor a regular file "
                                                                          "(a device or a pipe).")
                                        .arg(QDir::toNativeSeparators(path)));
        tree.root.size = info.size();
        tree.bytes = tree.root.size;
        return tree;
    }
    tree.root.isDir = true;
    // exists() follows links, so a dangling link also ends here, as an empty folder.
    if (!info.exists())
        return tree;
    const QString real = info.canonicalFilePath();
    // Listing starts from the path as given, while links are judged against its canonical place,
    // so a root that is itself a link works.
    Walker(path, real.isEmpty() ? info.absoluteFilePath() : real, tree)
            .walkFolder(path, QString(), 0, tree.root.entries);
    return tree;
}

} // namespace foldertree
