#pragma once

// Argument readers shared by the script command families: every number a script sends is read
// strictly (base-10 integers, locale-independent finite reals), so a NaN, an infinity or a
// stray character never reaches the machine.

#include "config/datapaths.h"
#include "scripting/ipport.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <cmath>

namespace scriptargs {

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
