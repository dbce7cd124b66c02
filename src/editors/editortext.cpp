#include "editors/editortext.h"

#include <QStringList>
#include <QTextDocument>

#include <algorithm>

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");

// The line (from 1) of the byte at the offset.
int lineOfByte(const QByteArray &bytes, int offset)
{
    return int(std::count(bytes.constBegin(), bytes.constBegin() + offset, '\n')) + 1;
}

// The document's characters that end a line: the block separator, the line separator
// (Shift+Return) and the frame marks.
bool endsLine(QChar c)
{
    const ushort u = c.unicode();
    return u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 || u == 0xfdd1;
}

} // namespace

EditorText::Decoded EditorText::decode(const QByteArray &bytes)
{
    Decoded result;
    // QString::fromUtf8(QByteArray) would stop at the first NUL and drop the rest unseen.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        result.reason = tr("It holds a NUL byte (line %1): it is no text file.").arg(lineOfByte(bytes, nul));
        return result;
    }
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    // The decoder leaves out a byte order mark at the start; every other byte must come back
    // as it was, or it was no UTF-8 (each such byte became a replacement character).
    const int start = bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const QByteArray back = text.toUtf8();
    const auto first = std::mismatch(back.constBegin(), back.constEnd(), bytes.constBegin() + start, bytes.constEnd());
    if (first.first != back.constEnd() || first.second != bytes.constEnd()) {
        const int offset = int(first.second - bytes.constBegin());
        result.reason = tr("It is not UTF-8 text: line %1 holds bytes that are no UTF-8 characters.")
                                .arg(lineOfByte(bytes, qMin(offset, bytes.size())));
        return result;
    }
    result.ok = true;
    result.text = std::move(text);
    return result;
}

QByteArray EditorText::encode(const QTextDocument *document)
{
    // The raw text keeps what the plain text would change (a no-break space would become a
    // space); only the line ends are turned into line feeds.
    QString text = document->toRawText();
    for (QChar &c : text) {
        if (endsLine(c))
            c = QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString EditorText::untouchedChanges(const QByteArray &bytes, const QTextDocument *document)
{
    if (encode(document) == bytes)
        return QString();
    const QString changes = untouchedChanges(bytes);
    return changes.isEmpty() ? tr("some characters are written differently") : changes;
}

QString EditorText::untouchedChanges(const QByteArray &bytes)
{
    // A document holds the decoded text as it is, but for its line ends: CR LF, CR, the
    // paragraph separator and the frame marks each end a block, which a save writes as LF, as it
    // does the line separator within a block; the decoder leaves out a byte order mark.
    QStringList changes;
    if (bytes.contains('\r'))
        changes << tr("line ends CR LF or CR are written as LF");
    if (bytes.startsWith(kByteOrderMark))
        changes << tr("the byte order mark at the start is left out");
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    if (std::any_of(text.constBegin(), text.constEnd(), endsLine))
        changes << tr("Unicode line and paragraph separators are written as LF");
    return changes.join(QStringLiteral("; "));
}
