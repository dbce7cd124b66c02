#include "screen/sheetpictures.h"

#include "base/boundedfile.h"
#include "screen/screenlog.h"
#include "screen/storedpicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QSet>
#include <QTemporaryDir>

struct SheetPictures::Picture
{
    QString reason; // why it cannot be used; empty when it can
    qint64 pixels = 0;
    QSize size;
    QString copy; // the checked copy Qt reads
    QPixmap pixmap;
    bool decoded = false;
};

namespace {

QString text(const char *source, int n = -1)
{
    return QCoreApplication::translate("SheetPictures", source, nullptr, n);
}

// The picture formats whose header gives the size that decoding the file makes, by their first bytes.
QByteArray formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (bytes.startsWith(QByteArray("\xff\xd8\xff", 3)))
        return "jpg";
    if (bytes.startsWith("BM"))
        return "bmp";
    return QByteArray();
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads the escape at i (a backslash) into out and moves i past it; false for a backslash before a
// line end or the end, which escapes nothing.
bool readEscape(const QString &s, int &i, QString &out)
{
    if (i + 1 >= s.size() || s.at(i + 1) == QLatin1Char('\n') || s.at(i + 1) == QLatin1Char('\r')
        || s.at(i + 1) == QLatin1Char('\f'))
        return false;
    ++i;
    if (hexValue(s.at(i)) < 0) {
        out += s.at(i++);
        return true;
    }
    uint code = 0;
    int digits = 0;
    while (i < s.size() && digits < 6 && hexValue(s.at(i)) >= 0) {
        code = code * 16 + uint(hexValue(s.at(i++)));
        ++digits;
    }
    if (i + 1 < s.size() && s.at(i) == QLatin1Char('\r') && s.at(i + 1) == QLatin1Char('\n'))
        i += 2;
    else if (i < s.size() && isSpace(s.at(i)))
        ++i;
    if (code == 0 || code > 0x10FFFF)
        code = 0xFFFD;
    out += QString::fromUcs4(&code, 1);
    return true;
}

// The name at i with its escapes read (Qt's parser drops the backslashes of a function's name, so
// "u\rl(" is a url() to it too); i moves past it.
QString readName(const QString &s, int &i)
{
    QString name;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (isNameChar(c)) {
            name += c;
            ++i;
        } else if (c == QLatin1Char('\\') && readEscape(s, i, name)) {
        } else {
            break;
        }
    }
    return name;
}

// The file name of the url() whose opening parenthesis is at open; end is past its closing one.
// False when it is not written as url(name) or url("name").
bool readUrl(const QString &s, int open, QString &name, int &end)
{
    int i = open + 1;
    while (i < s.size() && isSpace(s.at(i)))
        ++i;
    if (i < s.size() && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
        const QChar quote = s.at(i++);
        for (;;) {
            if (i >= s.size() || s.at(i) == QLatin1Char('\n') || s.at(i) == QLatin1Char('\r')
                || s.at(i) == QLatin1Char('\f'))
                return false;
            const QChar c = s.at(i);
            if (c == quote) {
                ++i;
                break;
            }
            if (c == QLatin1Char('\\')) {
                if (i + 1 < s.size()
                    && (s.at(i + 1) == QLatin1Char('\n') || s.at(i + 1) == QLatin1Char('\r')
                        || s.at(i + 1) == QLatin1Char('\f'))) {
                    i += 2;
                    continue;
                }
                if (!readEscape(s, i, name))
                    return false;
                continue;
            }
            name += c;
            ++i;
        }
        while (i < s.size() && isSpace(s.at(i)))
            ++i;
    } else {
        while (i < s.size() && s.at(i) != QLatin1Char(')')) {
            const QChar c = s.at(i);
            if (isSpace(c))
                break;
            if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('('))
                return false;
            if (c == QLatin1Char('\\')) {
                if (!readEscape(s, i, name))
                    return false;
                continue;
            }
            name += c;
            ++i;
        }
        while (i < s.size() && isSpace(s.at(i)))
            ++i;
    }
    if (i >= s.size() || s.at(i) != QLatin1Char(')'))
        return false;
    end = i + 1;
    return true;
}

// A string of the sheet in CSS's way, from its quote at i: up to its closing quote, or up to an
// unescaped line end or the end, which ends it unclosed. i moves past it.
void skipString(const QString &s, int &i)
{
    const QChar quote = s.at(i++);
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == quote) {
            ++i;
            return;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f'))
            return;
        i += c == QLatin1Char('\\') ? 2 : 1;
    }
    i = qMin(i, int(s.size()));
}

QString quoted(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("url(\"") + out + QStringLiteral("\")");
}

} // namespace

SheetPictures::SheetPictures()
{
    // Qt loads the picture of a background or border image by its name for every widget a rule
    // styles, and only its pixmap cache makes them one picture: past the cache's limit (10 MB) each
    // widget decodes and holds a copy of its own (a picture of the budget on 200 labels and buttons
    // took 14 GB). The cache takes the screen's pictures whole (at 64 bits a pixel at most), twice
    // over, beside what it holds besides.
    const int neededKiB = int(storedpicture::kMaxScreenPixels * 8 / 1024);
    const int defaultKiB = 10240;
    if (QPixmapCache::cacheLimit() < defaultKiB + 2 * neededKiB)
        QPixmapCache::setCacheLimit(defaultKiB + 2 * neededKiB);
}

SheetPictures::~SheetPictures() = default;

void SheetPictures::reset()
{
    m_bytesRead = 0;
    m_filesRead = 0;
    m_sheets.clear();
    m_pictures.clear();
    // The copies of the last screen go; a widget still styled by them shows no picture.
    m_copies.reset();
}

int SheetPictures::heldPictures() const
{
    int held = 0;
    for (const auto &p : m_pictures)
        held += p->decoded && !p->pixmap.isNull() ? 1 : 0;
    return held;
}

SheetPictures::Picture &SheetPictures::picture(const QString &name)
{
    const QString path = name.startsWith(QLatin1Char(':')) ? name : QFileInfo(name).absoluteFilePath();
    auto &slot = m_pictures[path];
    if (slot)
        return *slot;
    slot = std::make_shared<Picture>();
    Picture &p = *slot;
    // Never opened unless it is a regular file: opening a FIFO waits for a writer.
    const boundedfile::Status kind = boundedfile::check(path);
    if (kind != boundedfile::Status::Ok) {
        p.reason = boundedfile::reasonText(kind, kMaxPictureFileBytes);
        return p;
    }
    if (m_filesRead >= kMaxPictureFiles) {
        p.reason = text(
                QT_TRANSLATE_N_NOOP("SheetPictures", "The style sheets of the screen name more than %n picture files."),
                kMaxPictureFiles);
        return p;
    }
    ++m_filesRead;
    const qint64 limit = qMin(kMaxPictureFileBytes, kMaxPicturesBytes - m_bytesRead);
    const boundedfile::Result read = boundedfile::read(path, limit);
    if (!read.ok()) {
        p.reason = read.status == boundedfile::Status::TooLarge && limit < kMaxPictureFileBytes
                                   && QFileInfo(path).size() <= kMaxPictureFileBytes
                           ? text(QT_TRANSLATE_NOOP(
                                          "SheetPictures",
                                          "With the pictures before it, the pictures of the screen's style sheets are "
                                          "larger than the limit of %1 MB together."))
                                     .arg(kMaxPicturesBytes / boundedfile::kMiB)
                           : boundedfile::reasonText(read, kMaxPictureFileBytes);
        return p;
    }
    m_bytesRead += read.bytes.size();
    const QByteArray format = formatOf(read.bytes);
    if (format.isEmpty()) {
        p.reason = text(QT_TRANSLATE_NOOP(
                "SheetPictures", "It is no PNG, JPEG or BMP picture, whose size can be read before it is decoded."));
        return p;
    }
    QBuffer buffer;
    buffer.setData(read.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    p.size = reader.size();
    if (!p.size.isValid() || p.size.isEmpty()) {
        p.reason = text(QT_TRANSLATE_NOOP("SheetPictures", "Its size cannot be read from its header."));
        return p;
    }
    p.pixels = qint64(p.size.width()) * p.size.height();
    if (!m_copies) {
        m_copies = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kestrin-sheet-XXXXXX")));
        if (!m_copies->isValid())
            qCWarning(lcScreen) << "no folder for the style sheets' pictures:" << m_copies->errorString();
    }
    // Numbered on across screens: Qt's cache knows a picture by its file's name, time and size.
    p.copy = m_copies->filePath(QStringLiteral("%1.%2").arg(++m_copyNumber).arg(QString::fromLatin1(format)));
    QFile copy(p.copy);
    if (!m_copies->isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(read.bytes) != read.bytes.size()
        || !copy.flush()) {
        p.reason = text(QT_TRANSLATE_NOOP("SheetPictures", "It could not be copied for the screen: %1"))
                           .arg(copy.errorString());
        p.copy.clear();
    }
    return p;
}

QString SheetPictures::urlFor(const QString &name, QString *reason, qint64 *taken)
{
    Picture &p = picture(name);
    if (!p.reason.isEmpty()) {
        *reason = p.reason;
        return QString();
    }
    // Every url() takes the picture's pixels: Qt reads the picture once more for each rule that
    // makes an icon of it (image:).
    if (!storedpicture::takePixels(p.pixels)) {
        *reason = text(QT_TRANSLATE_NOOP(
                               "SheetPictures",
                               "Together with the screen's other pictures it has more than the limit of %1 pixels "
                               "(%2 x %3)."))
                          .arg(storedpicture::kMaxScreenPixels)
                          .arg(storedpicture::kMaxScreenPixelsWidth)
                          .arg(storedpicture::kMaxScreenPixelsHeight);
        return QString();
    }
    *taken = p.pixels;
    if (!p.decoded) {
        p.decoded = true;
        // Decoded here once, through Qt's own loading of the copy, which keeps it in the pixmap
        // cache where every widget's loading of the same name finds it.
        p.pixmap = QPixmap(p.copy);
        if (p.pixmap.isNull() || p.pixmap.size() != p.size) {
            p.pixmap = QPixmap();
            p.reason = text(QT_TRANSLATE_NOOP("SheetPictures", "It does not decode."));
        }
    }
    if (!p.reason.isEmpty()) {
        *reason = p.reason;
        return QString();
    }
    return quoted(p.copy);
}

QString SheetPictures::rewrite(const QString &sheet, QList<Refusal> *refusals)
{
    const auto done = m_sheets.constFind(sheet);
    if (done != m_sheets.constEnd())
        return done.value();
    QString out;
    out.reserve(sheet.size());
    QSet<QString> refused;
    int depth = 0;
    int ruleStart = 0; // where the rule being read begins in out
    bool dropRule = false;
    qint64 ruleTaken = 0; // the pixels the url() of the rule took
    const auto endRule = [&] {
        if (dropRule) {
            out.truncate(ruleStart);
            storedpicture::returnPixels(ruleTaken);
        }
        dropRule = false;
        ruleTaken = 0;
        ruleStart = out.size();
    };
    const auto refuse = [&](const QString &name, const QString &reason) {
        dropRule = true;
        if (refusals && !refused.contains(name))
            refusals->append(Refusal{name, reason});
        refused.insert(name);
    };
    const int n = sheet.size();
    int i = 0;
    while (i < n) {
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('/') && i + 1 < n && sheet.at(i + 1) == QLatin1Char('*')) {
            const int close = sheet.indexOf(QStringLiteral("*/"), i + 2);
            const int end = close < 0 ? n : close + 2;
            out += sheet.midRef(i, end - i);
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int start = i;
            skipString(sheet, i);
            out += sheet.midRef(start, i - start);
        } else if (c == QLatin1Char('{')) {
            ++depth;
            out += c;
            ++i;
        } else if (c == QLatin1Char('}')) {
            out += c;
            ++i;
            if (depth > 0 && --depth == 0)
                endRule();
        } else if (c == QLatin1Char(';') && depth == 0) {
            out += c;
            ++i;
            endRule();
        } else if (isNameChar(c) || c == QLatin1Char('\\')) {
            const int start = i;
            const QString name = readName(sheet, i);
            if (i == start) { // a backslash that escapes nothing
                out += c;
                ++i;
                continue;
            }
            if (name.compare(QLatin1String("url"), Qt::CaseInsensitive) != 0 || i >= n
                || sheet.at(i) != QLatin1Char('(')) {
                out += sheet.midRef(start, i - start);
                continue;
            }
            QString file;
            int end = 0;
            if (!readUrl(sheet, i, file, end)) {
                int lineEnd = i;
                while (lineEnd < n && lineEnd - i < 200 && sheet.at(lineEnd) != QLatin1Char('\n'))
                    ++lineEnd;
                refuse(sheet.mid(start, lineEnd - start),
                       text(QT_TRANSLATE_NOOP("SheetPictures", "It is not written as url(name) or url(\"name\").")));
                out += sheet.midRef(start, i + 1 - start);
                ++i;
                continue;
            }
            i = end;
            if (file.isEmpty()) { // names nothing, opens nothing
                out += QStringLiteral("url()");
                continue;
            }
            QString reason;
            qint64 taken = 0;
            const QString url = urlFor(file, &reason, &taken);
            ruleTaken += taken;
            if (url.isEmpty()) {
                refuse(file, reason);
                out += QStringLiteral("url()");
            } else {
                out += url;
            }
        } else {
            out += c;
            ++i;
        }
    }
    endRule();
    m_sheets.insert(sheet, out);
    return out;
}
