#pragma once

// Argument readers shared by the script command families: every number a script sends is read
// strictly (base-10 integers, locale-independent finite reals), so a NaN, an infinity or a
// stray character never reaches the machine.

#include "base/ipport.h"
#include "config/datapaths.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>

namespace scriptargs {

// The names by which scripts name the IO functions 1 to 43, in function order (iofnNone, 0,
// has none); the script editor's completion offers the same list.
const QStringList &ioFunctionNames();

inline bool readInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

inline bool readReal(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// How readSix takes elements after the sixth: ignored, or a reason to refuse the text.
enum SixElements { SixOrMore, SixOnly };

// Six reals separated by ';'; false unless all six read (and, with SixOnly, nothing follows).
template<class Container>
inline bool readSix(const QString &text, Container *values, SixElements elements = SixOrMore)
{
    if (elements == SixOnly && text.count(QLatin1Char(';')) != 5)
        return false;
    QString rest = text;
    Container read;
    for (int i = 0; i < 6; ++i) {
        const int semicolon = rest.indexOf(QLatin1Char(';'));
        const QString element = semicolon < 0 ? rest : rest.left(semicolon);
        double v = 0.0;
        if (!readReal(element, &v))
            return false;
        read.append(v);
        rest = semicolon < 0 ? QString() : rest.mid(semicolon + 1);
    }
    *values = read;
    return true;
}

// Axis names "X" to "C" as indexes 0 to 5; -1 for any other text.
inline int axisIndex(const QString &name)
{
    static const char *const names[] = {"X", "Y", "Z", "A", "B", "C"};
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return -1;
}

// The argument of a G-code list: a count, ':', and the lines separated by ';' (a line holds no
// ';'). A count that is not a number counts as 0; lines beyond the count are ignored, and a count
// beyond the lines sent repeats the last one, but never to more lines than the argument has
// characters, so that a few bytes cannot make the host build a list of billions of lines. False
// (no lines) for a negative count or one beyond that bound.
inline bool readGCodeList(const QString &argument, QStringList *lines)
{
    lines->clear();
    const int colon = argument.indexOf(QLatin1Char(':'));
    const QString countText = colon < 0 ? argument : argument.left(colon);
    const QString text = colon < 0 ? QString() : argument.mid(colon + 1);
    int count = 0;
    if (!readInt(countText, &count))
        count = 0;
    if (count < 0)
        return false;
    const int sent = text.count(QLatin1Char(';')) + 1;
    if (count > sent && count > argument.size())
        return false;
    lines->reserve(count);
    // One pass over the text: cutting the front off a copy per line would be quadratic.
    int from = 0;
    while (lines->size() < count) {
        const int semicolon = text.indexOf(QLatin1Char(';'), from);
        if (semicolon < 0)
            break;
        lines->append(text.mid(from, semicolon - from));
        from = semicolon + 1;
    }
    const QString last = text.mid(from);
    while (lines->size() < count)
        lines->append(last);
    return true;
}

// The file that a peer may open: local scripts open any file, as the operator can; a peer on
// another host only an existing file inside one of the program's data folders, named by an
// absolute path and opened by its resolved name (links resolved first). Empty: refused.
inline QString openablePath(const QString &path, const IpPort &peer)
{
    if (isLocalScriptPeer(peer.address))
        return path;
    if (QDir::isRelativePath(path))
        return QString();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return QString();
    static const char *const folders[] = {"profiles", "backup", "python", "screens", "tmp"};
    for (const char *folder : folders) {
        const QString dir = QFileInfo(dataRootDir() + QLatin1Char('/') + QLatin1String(folder)).canonicalFilePath();
        if (!dir.isEmpty() && file.startsWith(dir + QLatin1Char('/')))
            return file;
    }
    return QString();
}

} // namespace scriptargs
