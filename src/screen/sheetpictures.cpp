#include "screen/sheetpictures.h"

#include "base/boundedfile.h"
#include "screen/copybudget.h"
#include "screen/screenextent.h"
#include "screen/screenlog.h"
#include "screen/sheetsyntax.h"
#include "screen/storedpicture.h"
#include "screen/widgetbase.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVector>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>

struct SheetPictures::Picture
{
    QString reason; // why it cannot be used; empty when it can
    qint64 pixels = 0;
    QSize size;
    QString copy; // the checked copy Qt reads
    QPixmap pixmap;
    bool decoded = false;
    int charges = 0; // the url() whose pixels it takes now
};

// One rewrite: the receiver, what it holds, where the pieces of its sheet begin.
struct SheetPictures::Call
{
    const QObject *receiver = nullptr;
    QList<Refusal> *refusals = nullptr;
    QVector<int> pieceStarts;
    QVector<int> pieceIds;
    QSet<QString> charges;
    // The charges of the rule being read in the innermost sheet, left out with it.
    QStringList *ruleCharges = nullptr;
};

namespace {

using sheetsyntax::Kind;
using sheetsyntax::Token;

QString text(const char *source, int n = -1)
{
    return QCoreApplication::translate("SheetPictures", source, nullptr, n);
}

QSet<SheetPictures *> &instances()
{
    static QSet<SheetPictures *> all;
    return all;
}

SheetPictures *&lastScreenSet()
{
    static SheetPictures *last = nullptr;
    return last;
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

QString pathOf(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name : QFileInfo(name).absoluteFilePath();
}

// The properties whose pictures Qt loads through its pixmap cache, one decoding for every widget
// that names the same file (the others make an icon or an image of it for each sheet Qt reads).
bool sharesItsPictures(const QString &property)
{
    for (const char *name : {"background", "background-image", "border-image"}) {
        if (property.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The dynamic properties the program gives the screen's widgets ("id", "type", the machine's
// state for the style sheets), and the class name. A sheet's qproperty- setting reaches only
// properties a widget's class declares, so none of these changes while Qt applies a sheet.
bool isFixedAttribute(const QString &name)
{
    for (const char *fixed : {"id", "type", "class", "darkTheme", "connected", "state", "zerbinState", "pause"}) {
        if (name == QLatin1String(fixed))
            return true;
    }
    return name.startsWith(QLatin1String("axis"));
}

// Whether the widgets that the selectors of a rule (tokens from to the block's brace) pick stay
// picked whatever the rule's qproperty- settings do to them: the last compound selector of each
// (the widget itself) tests neither a pseudo-state nor an attribute other than the fixed ones.
// An id (#name) is the object name, which no sheet may set.
bool picksFixedWidgets(const QString &text, const QVector<Token> &tokens, int from, int to)
{
    int end = to;
    while (end > from) {
        // One selector of the list: back from its end to the combinator before its last part.
        int start = end;
        int brackets = 0;
        while (start > from) {
            const Kind kind = tokens.at(start - 1).kind;
            if (kind == Kind::Comma && brackets == 0)
                break;
            if (kind == Kind::RBracket)
                ++brackets;
            else if (kind == Kind::LBracket)
                --brackets;
            --start;
        }
        int subject = end;
        brackets = 0;
        while (subject > start) {
            const Kind kind = tokens.at(subject - 1).kind;
            if (brackets == 0 && subject < end
                && (kind == Kind::Space || kind == Kind::Plus || kind == Kind::Greater || kind == Kind::Tilde))
                break;
            if (kind == Kind::RBracket)
                ++brackets;
            else if (kind == Kind::LBracket)
                --brackets;
            --subject;
        }
        for (int k = subject; k < end; ++k) {
            const Kind kind = tokens.at(k).kind;
            if (kind == Kind::Colon)
                return false;
            if (kind == Kind::LBracket) {
                int name = k + 1;
                while (name < end && tokens.at(name).kind == Kind::Space)
                    ++name;
                if (name >= end || tokens.at(name).kind != Kind::Ident
                    || !isFixedAttribute(sheetsyntax::lexem(text, tokens.at(name))))
                    return false;
            }
        }
        end = start > from ? start - 1 : from;
    }
    return true;
}

// Where the url() whose function token is at open ends: the index of its closing parenthesis, as
// Qt's parser finds it (brackets, braces and parentheses balanced within), or -1 when Qt finds
// none and takes no picture from it.
int urlEnd(const QVector<Token> &tokens, int open)
{
    int braces = 0;
    int brackets = 0;
    int parens = 1;
    for (int j = open + 1; j < tokens.size(); ++j) {
        switch (tokens.at(j).kind) {
        case Kind::LBrace:
            ++braces;
            break;
        case Kind::RBrace:
            --braces;
            break;
        case Kind::LBracket:
            ++brackets;
            break;
        case Kind::RBracket:
            --brackets;
            break;
        case Kind::Function:
        case Kind::LParen:
            ++parens;
            break;
        case Kind::RParen:
            --parens;
            break;
        case Kind::Stop:
            return -1; // Qt's scanner ends the sheet here
        default:
            break;
        }
        if (tokens.at(j).kind == Kind::RParen && braces <= 0 && brackets <= 0 && parens <= 0)
            return j;
        if (braces < 0 || brackets < 0 || parens < 0)
            return -1;
    }
    return -1;
}

// The properties whose numbers are sizes even without a unit (Qt takes them as pixels): a box's
// widths, heights, paddings, margins and borders, a font's size, and Qt properties of sizes.
bool isExtentProperty(const QString &property)
{
    const QString name = property.toLower();
    for (const char *part : {"width", "height", "size", "padding", "margin", "spacing", "geometry", "indent", "border",
                             "radius", "left", "right", "top", "bottom", "font"}) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Whether a property's lengths are those of a widget's box, which every widget its rule picks adds
// along each side (screen/screenextent.h): its margins, borders and paddings (not a border's
// radius, which rounds its corners within the widget, nor the slices of a border image, which
// cut its picture), the spaces between letters and words, a label's margin and indent, a frame's
// lines, and spacings.
bool isBoxProperty(const QString &property)
{
    const QString name = property.toLower();
    if (name.contains(QLatin1String("radius")) || name.startsWith(QLatin1String("border-image")))
        return false;
    for (const char *part : {"margin", "padding", "border", "spacing", "indent", "linewidth", "outline"}) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// A length of a style sheet (a number with its unit, or a number Qt takes as pixels) bounded to
// most pixels (what a screen shows, screen/screenextent.h), as the sheet's text; empty when it is
// within that or is no size.
QString boundedLength(const QString &lexem, bool isSize, int most)
{
    if (!isSize)
        return QString();
    int digits = 0;
    while (digits < lexem.size() && (lexem.at(digits).isDigit() || lexem.at(digits) == QLatin1Char('.')))
        ++digits;
    bool ok = false;
    const double value = lexem.left(digits).toDouble(&ok);
    if (!ok)
        return QString();
    const QString unit = lexem.mid(digits).toLower();
    // Pixels a unit stands for at most in a real sheet (an em of a 16 px font).
    const double pixels = unit == QLatin1String("pt")                                  ? 4.0 / 3.0
                          : unit == QLatin1String("em") || unit == QLatin1String("ex") ? 16.0
                                                                                       : 1.0;
    if (value * pixels <= most)
        return QString();
    return QString::number(int(most / pixels)) + unit;
}

// A font's size in a style sheet (font-size, the size of the font shorthand) bounded to the
// largest font (screen/screenextent.h), as the sheet's text; empty when it is within that or is no
// size Qt reads (Qt takes a font's size in pixels, a whole number, or in points, and nothing else).
QString boundedFontSize(const QString &lexem)
{
    int digits = 0;
    while (digits < lexem.size() && (lexem.at(digits).isDigit() || lexem.at(digits) == QLatin1Char('.')))
        ++digits;
    const QString unit = lexem.mid(digits);
    const bool points = unit.compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0;
    if (!points && unit.compare(QLatin1String("px"), Qt::CaseInsensitive) != 0)
        return QString();
    // What Qt does not read as a size (pixels that are no whole number of int) is left as it is.
    bool ok = false;
    const double value = points ? lexem.left(digits).toDouble(&ok) : lexem.left(digits).toInt(&ok);
    if (!ok)
        return QString();
    const int most = screenextent::maxFontPixels();
    const double perUnit = points ? screenextent::pixelsPerPoint() : 1.0;
    if (value * perUnit <= most)
        return QString();
    return QString::number(int(most / perUnit)) + unit;
}

// A font a sheet gives as a string (qproperty-font: "family,size,..."), bounded as a widget's font
// is; empty when it is within the bounds or is no font's text.
QString boundedFontText(const QString &text)
{
    QFont font;
    if (!font.fromString(text))
        return QString();
    bool changed = false;
    const QFont bounded = screenextent::bounded(font, &changed);
    return changed ? bounded.toString() : QString();
}

QString overBudgetText()
{
    return text(QT_TRANSLATE_NOOP("SheetPictures",
                                  "Together with the screen's other pictures it has more than the limit of %1 pixels "
                                  "(%2 x %3)."))
            .arg(storedpicture::kMaxScreenPixels)
            .arg(storedpicture::kMaxScreenPixelsWidth)
            .arg(storedpicture::kMaxScreenPixelsHeight);
}

// A text document that loads nothing. Qt's parser asks it, as it reads a rich text, for the
// style sheets the text names (a <link>, an @import) and for the background images of its
// styles; the names are noted.
class ProbeDocument : public QTextDocument
{
public:
    QStringList sheets;
    QStringList others;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        (type == QTextDocument::StyleSheetResource ? sheets : others) << name.toString();
        return QVariant();
    }
};

// The picture names the document's formats hold: its images, the background images of its
// characters, blocks, frames, tables and cells.
QStringList pictureNames(const QTextDocument &doc)
{
    QStringList names;
    for (const QTextFormat &f : doc.allFormats()) {
        if (f.isImageFormat())
            names << f.toImageFormat().name();
        if (f.hasProperty(QTextFormat::BackgroundImageUrl))
            names << f.stringProperty(QTextFormat::BackgroundImageUrl);
    }
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

// A format's background image renamed; one renamed to nothing goes with the picture Qt made of it.
template<typename Format>
bool renameBackground(Format &f, const std::function<QString(const QString &)> &rename)
{
    if (!f.hasProperty(QTextFormat::BackgroundImageUrl))
        return false;
    const QString to = rename(f.stringProperty(QTextFormat::BackgroundImageUrl));
    if (to.isEmpty()) {
        f.clearProperty(QTextFormat::BackgroundImageUrl);
        if (f.background().style() == Qt::TexturePattern)
            f.clearBackground();
    } else {
        f.setProperty(QTextFormat::BackgroundImageUrl, to);
    }
    return true;
}

// Every frame below and with the given one edited, and every cell of those that are tables (each
// at its first place); an edit says whether it changed the format.
void editFrames(QTextFrame *frame, const std::function<bool(QTextFrameFormat &)> &editFrame,
                const std::function<bool(QTextCharFormat &)> &editCell)
{
    QTextFrameFormat format = frame->frameFormat();
    if (editFrame(format))
        frame->setFrameFormat(format);
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // a spanned cell, seen at its first place
                QTextCharFormat cellFormat = cell.format();
                if (editCell(cellFormat))
                    cell.setFormat(cellFormat);
            }
        }
    }
    for (QTextFrame *child : frame->childFrames())
        editFrames(child, editFrame, editCell);
}

void renameInFrame(QTextFrame *frame, const std::function<QString(const QString &)> &rename)
{
    editFrames(
            frame, [&](QTextFrameFormat &f) { return renameBackground(f, rename); },
            [&](QTextCharFormat &f) { return renameBackground(f, rename); });
}

// Every picture of the document renamed; an image renamed to nothing is taken out.
void renamePictures(QTextDocument &doc, const std::function<QString(const QString &)> &rename)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat blockFormat = block.blockFormat();
        if (renameBackground(blockFormat, rename))
            cursor.setBlockFormat(blockFormat);
        QTextCharFormat blockChars = block.charFormat();
        if (renameBackground(blockChars, rename))
            cursor.setBlockCharFormat(blockChars);
        // Where each piece of the block stands, read before any is changed: a change merges or
        // takes out pieces, whose handles then point elsewhere.
        struct Piece
        {
            int position;
            int length;
            QTextCharFormat chars;
        };
        QVector<Piece> pieces;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            pieces.append(Piece{it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
        // From the last, so that taking one out leaves the places of those before it.
        for (int k = pieces.size() - 1; k >= 0; --k) {
            const Piece &piece = pieces.at(k);
            QTextCursor range(&doc);
            range.setPosition(piece.position);
            range.setPosition(piece.position + piece.length, QTextCursor::KeepAnchor);
            QTextCharFormat chars = piece.chars;
            if (chars.isImageFormat()) {
                QTextImageFormat image = chars.toImageFormat();
                const QString to = image.name().isEmpty() ? QString() : rename(image.name());
                if (to.isEmpty()) {
                    range.removeSelectedText();
                    continue;
                }
                image.setName(to);
                chars = image;
                renameBackground(chars, rename);
                range.setCharFormat(chars);
            } else if (renameBackground(chars, rename)) {
                range.setCharFormat(chars);
            }
        }
    }
    renameInFrame(doc.rootFrame(), rename);
}

// Whether a text can name anything in any format Qt may show it in: a tag of a rich text (an
// <img>, a style, a <link>; also inside a markdown text) or a markdown image ("![..](..)", or
// "![..][..]" with its address further on). Entities and escapes make no tag in either.
bool mayNamePictures(const QString &text)
{
    return text.contains(QLatin1Char('<')) || text.contains(QLatin1String("!["));
}

// What Qt's parser finds in the text read as a rich text and read as markdown, each as Qt reads
// it: the pictures (images and background images) and the style sheets.
struct Named
{
    QStringList pictures;
    QStringList sheets;
    bool isEmpty() const { return pictures.isEmpty() && sheets.isEmpty(); }
};

Named namedInEveryFormat(const QString &text)
{
    Named named;
    if (!mayNamePictures(text))
        return named;
    ProbeDocument html;
    html.setHtml(text);
    ProbeDocument markdown;
    markdown.setMarkdown(text);
    for (const ProbeDocument *probe : {&html, &markdown}) {
        named.pictures += pictureNames(*probe) + probe->others;
        named.sheets += probe->sheets;
    }
    for (QStringList *list : {&named.pictures, &named.sheets}) {
        list->removeAll(QString());
        list->removeDuplicates();
    }
    return named;
}

// A text that shows as the plain text does and opens nothing in any format: Qt's rich form of
// the plain text, with the one markdown sign that could name a picture written as an entity.
QString inertText(const QString &plain)
{
    QString html = Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
    html.replace(QLatin1String("!["), QLatin1String("&#33;["));
    return html;
}

// How a widget shows a text now.
enum class ShownAs { Plain, Rich, Markdown };

ShownAs shownAs(const QString &text, Qt::TextFormat format)
{
    switch (format) {
    case Qt::PlainText:
        return ShownAs::Plain;
    case Qt::RichText:
        return ShownAs::Rich;
    case Qt::MarkdownText:
        return ShownAs::Markdown;
    default:
        return Qt::mightBeRichText(text) ? ShownAs::Rich : ShownAs::Plain;
    }
}

// The text with each picture and style sheet it names renamed by rename (to nothing: left out),
// for a widget that shows it in the given format now; the text as it is when it names nothing in
// any format Qt may show it in (a label's format can change after its text: a style sheet, a
// script). What reaches Qt names no picture but those that passed in any format:
// - every name passed: the text with each name as written replaced by its copy, which keeps all of
//   the text as it was (a background picture of the body or a paragraph too);
// - else, and where the names are not written as Qt reads them: a rich text as Qt writes its
//   document back (a fragment: without the document's font, so the widget's own stays in force),
//   a markdown text as Qt writes its document back as markdown, and a text shown plain as a rich
//   text that shows the same characters and names nothing (a plain text that names only pictures
//   that passed is kept as it is: it shows no picture, and would show them from the files that
//   passed their check);
// - what Qt's parser finds in the result, read in every format, is checked once more: a text that
//   would still name anything else is given as the plain text of what it shows.
// kept (when given) receives the names that Qt finds in what is given back.
QString renamedText(const QString &text, Qt::TextFormat format,
                    const std::function<QString(const QString &name, bool sheet)> &rename,
                    QSet<QString> *kept = nullptr)
{
    const Named named = namedInEveryFormat(text);
    if (named.isEmpty())
        return text;
    for (const QString &sheet : named.sheets)
        rename(sheet, true);
    QHash<QString, QString> renamed;
    bool allPassed = named.sheets.isEmpty();
    QSet<QString> copies;
    QSet<QString> passed;
    for (const QString &name : named.pictures) {
        const QString to = rename(name, false);
        renamed.insert(name, to);
        allPassed = allPassed && !to.isEmpty();
        if (!to.isEmpty()) {
            copies << to;
            passed << name;
        }
    }
    const ShownAs as = shownAs(text, format);
    // The first candidate of a text shown plain may name the pictures that passed as written.
    const auto sound = [&](const QString &candidate, bool asWritten, QSet<QString> *found) {
        const Named again = namedInEveryFormat(candidate);
        if (!again.sheets.isEmpty())
            return false;
        for (const QString &name : again.pictures) {
            if (!copies.contains(name) && !(asWritten && passed.contains(name)))
                return false;
        }
        if (found)
            *found = QSet<QString>(again.pictures.cbegin(), again.pictures.cend());
        return true;
    };
    QStringList candidates;
    if (allPassed) {
        if (as == ShownAs::Plain)
            candidates << text;
        // Longest first, so that a name inside another is not replaced in it.
        QStringList names = named.pictures;
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        QString replaced = text;
        for (const QString &name : qAsConst(names))
            replaced.replace(name, renamed.value(name));
        candidates << replaced;
    }
    ProbeDocument probe;
    if (as == ShownAs::Markdown)
        probe.setMarkdown(text);
    else
        probe.setHtml(text);
    if (as != ShownAs::Plain) {
        renamePictures(probe, [&renamed](const QString &name) { return renamed.value(name); });
        candidates << (as == ShownAs::Markdown ? probe.toMarkdown() : QTextDocumentFragment(&probe).toHtml());
    } else {
        candidates << inertText(text);
    }
    for (int k = 0; k < candidates.size(); ++k) {
        const QString &candidate = candidates.at(k);
        QSet<QString> found;
        if (sound(candidate, k == 0 && allPassed && as == ShownAs::Plain, &found)) {
            if (kept)
                *kept = found;
            return candidate;
        }
    }
    qCWarning(lcScreen) << "a text still names pictures once written back; shown as its plain text";
    if (kept)
        kept->clear();
    QTextDocument plain;
    if (as == ShownAs::Plain)
        plain.setPlainText(text);
    else if (as == ShownAs::Markdown)
        plain.setMarkdown(text);
    else
        plain.setHtml(text);
    return inertText(plain.toPlainText().remove(QChar::ObjectReplacementCharacter));
}

// The format the widget shows its text in: a label's, else Qt's choice by the text.
Qt::TextFormat textFormatOf(const QWidget *widget)
{
    const QVariant format = widget ? widget->property("textFormat") : QVariant();
    return format.isValid() ? Qt::TextFormat(format.toInt()) : Qt::AutoText;
}

// The file a picture name of a rich text stands for as Qt's text document reads it: a path (one
// that is relative, from the working folder), a "file:" URL, or a resource of the program (":/",
// "qrc:/"); empty for any other address (data:, http:, ...), which is not followed.
QString textPictureFile(const QString &name)
{
    if (name.startsWith(QLatin1String(":/")))
        return name;
    const QUrl url(name);
    if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        return QLatin1Char(':') + url.path();
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return url.toLocalFile();
    return url.scheme().isEmpty() ? name : QString();
}

// The bounds of a text's sizes (screen/screenextent.h): fonts and the spaces between letters and
// words within the largest font, its pictures within half of the display; as a first cut, each
// other length within half of the display (a table's width, a margin or an indent across or down)
// or, on each side (a padding, a border, a cell's spacing), within half of the shorter of the two;
// then all those other lengths together, times scale, so that what they add to the text, across
// and down, is within lengths.
struct TextBounds
{
    double font = screenextent::maxFontPixels();
    double points = font / screenextent::pixelsPerPoint();
    double width = screenextent::maxPartSize().width();
    double height = screenextent::maxPartSize().height();
    double side = qMin(width, height) / 2;
    QSizeF lengths = screenextent::maxBoxSum();
    // The lengths after the first cut, times this (1: as they are; 0: none).
    double scale = 1.0;
    // The indent of a block or a list counts in steps of the document's indent width.
    double indentSteps(const QTextDocument &doc) const { return qFloor(width / qMax(1.0, doc.indentWidth())); }
};

// A number property of a format bounded to [-most, most] (one that is no number: to 0), then times
// scale; true when that changed it.
bool boundNumber(QTextFormat &f, int property, double most, double scale = 1.0)
{
    if (!f.hasProperty(property))
        return false;
    const QVariant v = f.property(property);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || (qAbs(d) <= most && (scale == 1.0 || d == 0.0)))
        return false;
    const double b = (std::isnan(d) ? 0.0 : qBound(-most, d, most)) * scale;
    const QVariant to = v.userType() == QMetaType::Int ? QVariant(int(b)) : QVariant(b);
    if (to == v)
        return false;
    f.setProperty(property, to);
    return true;
}

// A fixed length (a width, a height; a percentage is of what the text already has) within most,
// then times scale.
bool boundLength(QTextLength &length, double most, double scale)
{
    if (length.type() != QTextLength::FixedLength
        || (qAbs(length.rawValue()) <= most && (scale == 1.0 || length.rawValue() == 0.0)))
        return false;
    length = QTextLength(QTextLength::FixedLength,
                         (std::isnan(length.rawValue()) ? 0.0 : qBound(-most, length.rawValue(), most)) * scale);
    return true;
}

bool boundLengthProperty(QTextFormat &f, int property, double most, double scale)
{
    if (!f.hasProperty(property))
        return false;
    QTextLength length = f.lengthProperty(property);
    if (!boundLength(length, most, scale))
        return false;
    f.setProperty(property, length);
    return true;
}

// Each of these is true when it bounded something.
bool boundChars(QTextFormat &f, const TextBounds &b)
{
    bool bounded = boundNumber(f, QTextFormat::FontPixelSize, b.font);
    bounded |= boundNumber(f, QTextFormat::FontPointSize, b.points);
    if (f.intProperty(QTextFormat::FontLetterSpacingType) == QFont::AbsoluteSpacing)
        bounded |= boundNumber(f, QTextFormat::FontLetterSpacing, b.font);
    bounded |= boundNumber(f, QTextFormat::FontWordSpacing, b.font);
    bounded |= boundNumber(f, QTextFormat::ImageWidth, b.width);
    bounded |= boundNumber(f, QTextFormat::ImageHeight, b.height);
    for (int padding : {QTextFormat::TableCellTopPadding, QTextFormat::TableCellBottomPadding,
                        QTextFormat::TableCellLeftPadding, QTextFormat::TableCellRightPadding})
        bounded |= boundNumber(f, padding, b.side, b.scale);
    return bounded;
}

bool boundBlock(QTextFormat &f, const TextBounds &b, const QTextDocument &doc)
{
    bool bounded = false;
    for (int across : {QTextFormat::BlockLeftMargin, QTextFormat::BlockRightMargin, QTextFormat::TextIndent})
        bounded |= boundNumber(f, across, b.width, b.scale);
    for (int down : {QTextFormat::BlockTopMargin, QTextFormat::BlockBottomMargin})
        bounded |= boundNumber(f, down, b.height, b.scale);
    bounded |= boundNumber(f, QTextFormat::BlockIndent, b.indentSteps(doc), b.scale);
    switch (f.intProperty(QTextFormat::LineHeightType)) {
    case QTextBlockFormat::ProportionalHeight: {
        // Of the line's own height: a line of the largest font within the height; what it adds
        // to a line of its own height is a length of the text.
        bounded |= boundNumber(f, QTextFormat::LineHeight, 100.0 * b.height / b.font);
        const double percent = f.doubleProperty(QTextFormat::LineHeight);
        if (b.scale != 1.0 && percent > 100.0) {
            f.setProperty(QTextFormat::LineHeight, 100.0 + (percent - 100.0) * b.scale);
            bounded = true;
        }
        break;
    }
    case QTextBlockFormat::FixedHeight:
    case QTextBlockFormat::MinimumHeight:
    case QTextBlockFormat::LineDistanceHeight:
        bounded |= boundNumber(f, QTextFormat::LineHeight, b.height, b.scale);
        break;
    default:
        break;
    }
    return bounded;
}

bool boundFrame(QTextFormat &f, const TextBounds &b)
{
    bool bounded = boundLengthProperty(f, QTextFormat::FrameWidth, b.width, b.scale);
    bounded |= boundLengthProperty(f, QTextFormat::FrameHeight, b.height, b.scale);
    for (int side : {QTextFormat::FrameMargin, QTextFormat::FrameTopMargin, QTextFormat::FrameBottomMargin,
                     QTextFormat::FrameLeftMargin, QTextFormat::FrameRightMargin, QTextFormat::FramePadding,
                     QTextFormat::FrameBorder, QTextFormat::TableCellSpacing, QTextFormat::TableCellPadding})
        bounded |= boundNumber(f, side, b.side, b.scale);
    if (f.hasProperty(QTextFormat::TableColumnWidthConstraints)) {
        QVector<QTextLength> columns = f.lengthVectorProperty(QTextFormat::TableColumnWidthConstraints);
        bool columnBounded = false;
        for (QTextLength &column : columns)
            columnBounded |= boundLength(column, b.width, b.scale);
        if (columnBounded) {
            f.setProperty(QTextFormat::TableColumnWidthConstraints, columns);
            bounded = true;
        }
    }
    return bounded;
}

bool boundList(QTextFormat &f, const TextBounds &b, const QTextDocument &doc)
{
    return boundNumber(f, QTextFormat::ListIndent, b.indentSteps(doc), b.scale);
}

// Whether any of the document's formats holds a size past the bounds (each of its own).
bool hasSizesPastBounds(const QTextDocument &doc, const TextBounds &b)
{
    TextBounds each = b;
    each.scale = 1.0;
    for (QTextFormat f : doc.allFormats()) {
        if (f.isCharFormat()    ? boundChars(f, each)
            : f.isBlockFormat() ? boundBlock(f, each, doc)
            : f.isFrameFormat() ? boundFrame(f, each)
            : f.isListFormat()  ? boundList(f, each, doc)
                                : false)
            return true;
    }
    return false;
}

// Every size of the document past the bounds written as its bound, and every length of its parts
// times the scale. The document's own frame (its margin is the widget's, not the text's) is only
// bounded.
void boundSizes(QTextDocument &doc, const TextBounds &b)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat blockFormat = block.blockFormat();
        if (boundBlock(blockFormat, b, doc))
            cursor.setBlockFormat(blockFormat);
        QTextCharFormat blockChars = block.charFormat();
        if (boundChars(blockChars, b))
            cursor.setBlockCharFormat(blockChars);
        if (QTextList *list = block.textList()) {
            QTextListFormat listFormat = list->format();
            if (boundList(listFormat, b, doc))
                list->setFormat(listFormat);
        }
        // Read before any is changed, as renamePictures does.
        QVector<QPair<QPair<int, int>, QTextCharFormat>> pieces;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            pieces.append({{it.fragment().position(), it.fragment().length()}, it.fragment().charFormat()});
        for (auto &piece : pieces) {
            if (!boundChars(piece.second, b))
                continue;
            QTextCursor range(&doc);
            range.setPosition(piece.first.first);
            range.setPosition(piece.first.first + piece.first.second, QTextCursor::KeepAnchor);
            range.setCharFormat(piece.second);
        }
    }
    TextBounds unscaled = b;
    unscaled.scale = 1.0;
    QTextFrameFormat rootFormat = doc.rootFrame()->frameFormat();
    if (boundFrame(rootFormat, unscaled))
        doc.rootFrame()->setFrameFormat(rootFormat);
    for (QTextFrame *child : doc.rootFrame()->childFrames())
        editFrames(
                child, [&](QTextFrameFormat &f) { return boundFrame(f, b); },
                [&](QTextCharFormat &f) { return boundChars(f, b); });
}

// The text read as the widget shows it into a document that loads nothing.
void readInto(ProbeDocument &doc, const QString &text, ShownAs as)
{
    if (as == ShownAs::Markdown)
        doc.setMarkdown(text);
    else
        doc.setHtml(text);
}

// The size Qt lays the text out at once each of its lengths is within its own bound and all of
// them are times the scale (0: the text without them, its characters, fonts and pictures alone).
QSizeF laidOutSize(const QString &text, ShownAs as, const TextBounds &b)
{
    ProbeDocument doc;
    readInto(doc, text, as);
    boundSizes(doc, b);
    return doc.size();
}

bool fitsIn(const QSizeF &extent, const QSizeF &most)
{
    // (Written so that a size that is no number does not fit.)
    return extent.width() <= most.width() + 0.5 && extent.height() <= most.height() + 0.5;
}

// What the lengths of the text's parts add to it, across and down, with the scale b gives.
QSizeF lengthsExtent(const QString &text, ShownAs as, const TextBounds &b)
{
    TextBounds none = b;
    none.scale = 0.0;
    return laidOutSize(text, as, b) - laidOutSize(text, as, none);
}

// The scale that brings what the text's lengths add within their bound together (1 when they are
// already): lengths add to a text's layout about in proportion, so a step or two finds it; a text
// that does not follow is shown without them.
double lengthsScale(const QString &text, ShownAs as, const TextBounds &b)
{
    TextBounds none = b;
    none.scale = 0.0;
    const QSizeF without = laidOutSize(text, as, none);
    TextBounds scaled = b;
    for (int step = 0; step < 6; ++step) {
        const QSizeF extent = laidOutSize(text, as, scaled) - without;
        if (fitsIn(extent, b.lengths))
            return scaled.scale;
        // A little inside the bound, so that the text Qt's writer gives back (its numbers
        // rounded) stays within it.
        double factor = 0.95;
        if (extent.width() > b.lengths.width())
            factor = qMin(factor, 0.95 * b.lengths.width() / extent.width());
        if (extent.height() > b.lengths.height())
            factor = qMin(factor, 0.95 * b.lengths.height() / extent.height());
        if (!(factor > 0.0))
            break;
        scaled.scale *= factor;
    }
    return 0.0;
}

// The text as the widget shows it (rich, or markdown, which may hold rich text), with every size
// Qt reads from it (its fonts, letter and word spacing, margins, indents, line heights, pictures
// and tables) within the bounds, each on its own and the lengths of its parts together: the text
// as it is when all are, else as Qt writes its document back with them bounded (bounded then says
// so; Qt's writer leaves out what it does not write, a letter spacing among it). A plain text
// holds no size.
QString boundedTextSizes(const QString &text, ShownAs as, bool *bounded)
{
    *bounded = false;
    if (as == ShownAs::Plain || !text.contains(QLatin1Char('<')))
        return text;
    TextBounds b;
    ProbeDocument doc;
    readInto(doc, text, as);
    const bool eachWithin = !hasSizesPastBounds(doc, b);
    b.scale = lengthsScale(text, as, b);
    if (eachWithin && b.scale == 1.0)
        return text;
    boundSizes(doc, b);
    *bounded = true;
    const QString out = as == ShownAs::Markdown ? doc.toMarkdown() : QTextDocumentFragment(&doc).toHtml();
    // Read again as the widget will read it: what would still hold a size past the bounds is shown
    // as the plain text of what it shows.
    ProbeDocument again;
    readInto(again, out, as);
    TextBounds asWritten;
    if (!hasSizesPastBounds(again, asWritten) && fitsIn(lengthsExtent(out, as, asWritten), asWritten.lengths))
        return out;
    qCWarning(lcScreen) << "a text still holds sizes past the display once written back; shown as its plain text";
    return inertText(doc.toPlainText().remove(QChar::ObjectReplacementCharacter));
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
    instances().insert(this);
}

SheetPictures::~SheetPictures()
{
    instances().remove(this);
    if (lastScreenSet() == this)
        lastScreenSet() = nullptr;
}

void SheetPictures::reset()
{
    m_bytesRead = 0;
    m_filesRead = 0;
    m_pixelsTaken = 0;
    m_given.clear();
    m_texts.clear();
    m_charges.clear();
    m_said.clear();
    m_pieceIds.clear();
    m_pictures.clear();
    // The copies of the last screen go; a widget still styled by them shows no picture.
    m_copies.reset();
}

QString SheetPictures::copiesFolder() const
{
    return m_copies && m_copies->isValid() ? m_copies->path() : QString();
}

int SheetPictures::heldPictures() const
{
    int held = 0;
    for (const auto &p : m_pictures)
        held += p->decoded && !p->pixmap.isNull() ? 1 : 0;
    return held;
}

void SheetPictures::setScreen(const QObject *screen)
{
    m_screen = screen;
    lastScreenSet() = this;
}

qint64 SheetPictures::pixelsTaken() const
{
    return m_pixelsTaken;
}

qint64 SheetPictures::pixelsTakenFor(const QObject *screen)
{
    if (!screen)
        return 0;
    for (const SheetPictures *pictures : qAsConst(instances())) {
        if (pictures->m_screen == screen)
            return pictures->pixelsTaken();
    }
    return 0;
}

int SheetPictures::pieceId(const QString &piece)
{
    const auto found = m_pieceIds.constFind(piece);
    if (found != m_pieceIds.constEnd())
        return found.value();
    const int id = m_pieceIds.size();
    m_pieceIds.insert(piece, id);
    return id;
}

void SheetPictures::release(const QString &key, const QObject *holder)
{
    const auto charge = m_charges.find(key);
    if (charge == m_charges.end())
        return;
    charge->holders.remove(holder);
    if (!charge->holders.isEmpty())
        return;
    storedpicture::returnPixels(charge->pixels);
    m_pixelsTaken -= charge->pixels;
    const std::shared_ptr<Picture> p = m_pictures.value(charge->path);
    if (p && --p->charges == 0 && p->reason.isEmpty()) {
        // Named by no sheet any more: the decoded picture goes (Qt's cache may keep one).
        p->pixmap = QPixmap();
        p->decoded = false;
    }
    m_charges.erase(charge);
}

void SheetPictures::releaseGiven(const QObject *receiver)
{
    const auto given = m_given.find(receiver);
    if (given == m_given.end())
        return;
    const QSet<QString> charges = given->charges;
    m_given.erase(given);
    for (const QString &key : charges) {
        if (!m_charges.value(key).lasting)
            release(key, receiver);
    }
}

SheetPictures::Picture &SheetPictures::picture(const QString &name)
{
    const QString path = pathOf(name);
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
    // Read and sized here before anything decodes it: past the guard's count of pictures by name.
    const boundedfile::CheckedReading checking;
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

QString SheetPictures::urlFor(const QString &name, const QString &key, bool lasting, Call &call, QString *reason)
{
    Picture &p = picture(name);
    if (!p.reason.isEmpty()) {
        *reason = p.reason;
        return QString();
    }
    // Every url() takes the picture's pixels: Qt reads the picture once more for each rule that
    // makes an icon of it (image:).
    auto charge = m_charges.find(key);
    if (charge == m_charges.end()) {
        if (!storedpicture::takePixels(p.pixels)) {
            *reason = overBudgetText();
            return QString();
        }
        charge = m_charges.insert(key, Charge{p.pixels, pathOf(name), {}, lasting});
        m_pixelsTaken += p.pixels;
        ++p.charges;
    }
    charge->holders.insert(call.receiver);
    call.charges.insert(key);
    call.ruleCharges->append(key);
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
        call.ruleCharges->removeLast();
        call.charges.remove(key);
        release(key, call.receiver);
        *reason = p.reason;
        return QString();
    }
    return QStringLiteral("url(") + sheetsyntax::quoted(p.copy) + QLatin1Char(')');
}

QString SheetPictures::rewrite(const QStringList &pieces, const QObject *receiver, QList<Refusal> *refusals)
{
    // A receiver that is gone (a widget deleted) gives back what its sheet took.
    for (auto it = m_given.begin(); it != m_given.end();) {
        if (it.key() && !it->watched) {
            const QObject *gone = it.key();
            const QSet<QString> charges = it->charges;
            it = m_given.erase(it);
            for (const QString &key : charges)
                release(key, gone);
        } else {
            ++it;
        }
    }
    const auto given = m_given.constFind(receiver);
    if (given != m_given.constEnd() && given->pieces == pieces)
        return given->sheet;
    releaseGiven(receiver);
    Call call;
    call.receiver = receiver;
    call.refusals = refusals;
    QString sheet;
    for (const QString &piece : pieces) {
        call.pieceStarts << sheet.size();
        call.pieceIds << pieceId(piece);
        sheet += piece;
    }
    bool edited = false;
    const QString out = rewriteLevel(sheet, call, 0, QString(), 0, &edited);
    Given entry;
    entry.watched = receiver;
    entry.pieces = pieces;
    entry.sheet = out;
    entry.charges = call.charges;
    m_given.insert(receiver, entry);
    return out;
}

QString SheetPictures::rewriteLevel(const QString &sheet, Call &call, int depth, const QString &keyPrefix, int piece,
                                    bool *edited)
{
    const sheetsyntax::Preprocessed pre = sheetsyntax::preprocess(sheet);
    const QString &p = pre.text;
    const QVector<Token> tokens = sheetsyntax::scan(p);
    const int count = tokens.size();
    // Where a character of p stands: its place among the sheet's url() (the piece and the offset
    // in it; in a nested sheet the place of its string and the offset in that) and its piece.
    const auto placeOf = [&](int at) -> QPair<QString, int> {
        const int source = pre.sourceOf(at);
        if (depth > 0)
            return {keyPrefix + QLatin1Char('/') + QString::number(source), piece};
        const int k = int(std::upper_bound(call.pieceStarts.cbegin(), call.pieceStarts.cend(), source)
                          - call.pieceStarts.cbegin())
                      - 1;
        return {QStringLiteral("%1:%2").arg(call.pieceIds.at(k)).arg(source - call.pieceStarts.at(k)), k};
    };
    const auto nextSignificant = [&](int j) {
        while (j < count && tokens.at(j).kind == Kind::Space)
            ++j;
        return j;
    };
    // The values Qt sets as a widget's own style sheet: the first term after
    // "qproperty-styleSheet:", by the token it begins with, with the token of a text Qt sets as it
    // is (a string, a name, or a length whose unit is a name), or -1 for any other (a url(),
    // whose name Qt would set, a number, a function). The pattern is found wherever it stands, in
    // a rule or not: Qt reads a sheet that does not parse once more as the block of "* { ... }".
    QHash<int, int> nested;
    for (int i = 0; i < count; ++i) {
        // (A token's text is never shorter than the name it reads as.)
        if (tokens.at(i).kind != Kind::Ident || tokens.at(i).length < 20
            || sheetsyntax::lexem(p, tokens.at(i)).compare(QLatin1String("qproperty-styleSheet"), Qt::CaseInsensitive)
                       != 0)
            continue;
        const int colon = nextSignificant(i + 1);
        if (colon >= count || tokens.at(colon).kind != Kind::Colon)
            continue;
        const int first = nextSignificant(colon + 1);
        if (first >= count)
            continue;
        const bool sign = tokens.at(first).kind == Kind::Plus || tokens.at(first).kind == Kind::Minus;
        const int term = sign ? first + 1 : first;
        const Kind kind = term < count ? tokens.at(term).kind : Kind::Stop;
        const bool settable = ((kind == Kind::String || kind == Kind::Ident) && !sign) || kind == Kind::Length;
        nested.insert(first, settable ? term : -1);
    }

    // The values Qt sets as a text that a widget may show as rich text (a label's text, a tool
    // tip): the first term after the property's colon, a string or a name, by the token it
    // begins with.
    QHash<int, int> richTexts;
    for (int i = 0; i < count; ++i) {
        if (tokens.at(i).kind != Kind::Ident || tokens.at(i).length < 14)
            continue;
        const QString name = sheetsyntax::lexem(p, tokens.at(i));
        bool shown = false;
        for (const char *property : {"qproperty-text", "qproperty-toolTip", "qproperty-whatsThis"})
            shown = shown || name.compare(QLatin1String(property), Qt::CaseInsensitive) == 0;
        if (!shown)
            continue;
        const int colon = nextSignificant(i + 1);
        if (colon >= count || tokens.at(colon).kind != Kind::Colon)
            continue;
        const int first = nextSignificant(colon + 1);
        if (first < count && (tokens.at(first).kind == Kind::String || tokens.at(first).kind == Kind::Ident))
            richTexts.insert(first, first);
    }

    // The sheet as Qt may see it: p up to copied, with the edits made before.
    QString out;
    out.reserve(p.size());
    int copied = 0;
    const auto copyTo = [&](int at) {
        if (at > copied)
            out += p.midRef(copied, at - copied);
        copied = qMax(copied, at);
    };
    const auto replace = [&](int from, int to, const QString &with) {
        copyTo(from);
        out += with;
        copied = to;
    };
    QStringList *const outer = call.ruleCharges;
    QStringList ruleCharges;
    QStringList kept;
    call.ruleCharges = &ruleCharges;
    int braces = 0;
    int parens = 0;
    int ruleStart = 0; // where the rule being read begins in out
    bool dropRule = false;
    int lastSignificant = -1;
    QString property; // of the declaration being read
    // The blocks open: where the selectors of each begin and its brace.
    QVector<int> blocks;
    QVector<int> blockBraces;
    int selectorStart = 0;
    const auto endRule = [&](int at) {
        copyTo(at);
        if (dropRule) {
            out.truncate(ruleStart);
            for (const QString &key : qAsConst(ruleCharges)) {
                call.charges.remove(key);
                release(key, call.receiver);
            }
        } else {
            kept += ruleCharges;
        }
        ruleCharges.clear();
        dropRule = false;
        ruleStart = out.size();
    };
    const auto refuse = [&](const QString &name, const QString &reason, int at) {
        dropRule = true;
        const QPair<QString, int> place = placeOf(at);
        // Said once per piece and name (and reason, for a rule left out for what it nests).
        const QString said = QString::number(call.pieceIds.value(place.second)) + QLatin1Char('|') + name
                             + (name.isEmpty() ? QLatin1Char('|') + reason : QString());
        if (m_said.contains(said))
            return;
        m_said.insert(said);
        if (call.refusals)
            call.refusals->append(Refusal{name, reason, place.second, false, QString(), QString()});
    };
    // A size past what the display shows, written as its bound: the rule is kept.
    enum class Bound { Font, Box, Extent };
    const auto noteBounded = [&](const QString &given, const QString &bounded, Bound bound, int at) {
        const QPair<QString, int> place = placeOf(at);
        const QString said = QString::number(call.pieceIds.value(place.second)) + QLatin1String("|size|") + property
                             + QLatin1Char('|') + given;
        if (m_said.contains(said))
            return;
        m_said.insert(said);
        if (!call.refusals)
            return;
        Refusal r;
        r.picture = given;
        r.piece = place.second;
        r.boundedTo = bounded;
        r.property = property;
        r.reason = bound == Bound::Font ? screenextent::fontBoundReason()
                   : bound == Bound::Box
                           ? screenextent::boxBoundReason()
                           : text(QT_TRANSLATE_NOOP("SheetPictures", "A larger one stretches the screen past what the "
                                                                     "display shows."));
        call.refusals->append(r);
    };
    // A picture of a text the sheet gives: the text is kept without it.
    const auto leaveOutOfText = [&](const QString &name, int at) {
        const QPair<QString, int> place = placeOf(at);
        const QString said = QString::number(call.pieceIds.value(place.second)) + QLatin1String("|text|") + name;
        if (m_said.contains(said))
            return;
        m_said.insert(said);
        if (call.refusals)
            call.refusals->append(Refusal{
                    name,
                    text(QT_TRANSLATE_NOOP("SheetPictures",
                                           "It is named in a text that a style sheet gives, which Qt decodes for "
                                           "every widget that takes it; only a widget's own text may name a "
                                           "picture.")),
                    place.second, true, QString(), QString()});
    };
    int i = 0;
    while (i < count) {
        const Token &t = tokens.at(i);
        const auto richText = richTexts.constFind(i);
        if (richText != richTexts.constEnd()) {
            // Qt decodes the pictures of such a text for every widget the rule gives it to, and
            // the sheet does not say how many: none is let through.
            const Token &term = tokens.at(richText.value());
            QString shown = sheetsyntax::lexem(p, term);
            if (term.kind == Kind::String)
                shown = shown.mid(1, shown.size() - 2);
            const QString checked = renamedText(shown, Qt::AutoText, [&](const QString &name, bool) {
                leaveOutOfText(name, term.start);
                return QString();
            });
            if (checked != shown)
                replace(term.start, term.start + term.length, sheetsyntax::quoted(checked));
            lastSignificant = richText.value();
            i = richText.value() + 1;
            continue;
        }
        const auto value = nested.constFind(i);
        if (value != nested.constEnd()) {
            // Qt 5 gives a widget the sheet of the rule that wins for it each time it styles the
            // widget, styling it again at once when the sheet is another: a winner that changes
            // with what the sheets do to the widget (its own sheet's rules for itself, a property
            // a selector tests) makes that endless, until the stack runs out; and an empty sheet
            // for a widget that Qt is styling by a sheet of its own frees the style in use.
            QString reason;
            QString checked;
            bool innerEdited = false;
            if (depth > 0) {
                reason = text(QT_TRANSLATE_NOOP("SheetPictures",
                                                "It gives a style sheet through qproperty-styleSheet inside a style "
                                                "sheet given that way, which Qt 5 gives over and over until the "
                                                "program fails."));
            } else if (!blocks.isEmpty() && !picksFixedWidgets(p, tokens, blocks.last(), blockBraces.last())) {
                reason = text(QT_TRANSLATE_NOOP("SheetPictures",
                                                "It gives a style sheet through qproperty-styleSheet to widgets chosen "
                                                "by a pseudo-state or by a property a style sheet can change (only the "
                                                "screen's own such as id and type may choose them), which Qt 5 can "
                                                "give over and over until the program fails."));
            } else if (value.value() >= 0) {
                const Token &term = tokens.at(value.value());
                QString inner = sheetsyntax::lexem(p, term);
                if (term.kind == Kind::String)
                    inner = inner.mid(1, inner.size() - 2);
                else if (value.value() != i)
                    inner.prepend(sheetsyntax::lexem(p, t));
                const QPair<QString, int> place = placeOf(term.start);
                checked = rewriteLevel(inner, call, depth + 1, place.first, place.second, &innerEdited);
            }
            if (reason.isEmpty() && checked.isEmpty()) {
                if (innerEdited) {
                    // Every rule of it left out, each said: the rule that gives it goes with them.
                    dropRule = true;
                } else {
                    reason = text(QT_TRANSLATE_NOOP("SheetPictures",
                                                    "It gives through qproperty-styleSheet no style sheet as text, or "
                                                    "an empty one, which Qt 5 fails on for a widget styled by a sheet "
                                                    "of its own."));
                }
            }
            if (!reason.isEmpty() || dropRule) {
                // Left out; the value is read on as any tokens are.
                if (!reason.isEmpty())
                    refuse(QString(), reason, t.start);
            } else {
                const Token &term = tokens.at(value.value());
                if (innerEdited)
                    replace(t.start, term.start + term.length, sheetsyntax::quoted(checked));
                lastSignificant = value.value();
                i = value.value() + 1;
                continue;
            }
        }
        if (t.kind == Kind::Function && t.length >= 4
            && sheetsyntax::lexem(p, t).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0) {
            const int close = urlEnd(tokens, i);
            if (close < 0) {
                int lineEnd = t.start + t.length;
                while (lineEnd < p.size() && lineEnd - (t.start + t.length) < 200 && p.at(lineEnd) != QLatin1Char('\n'))
                    ++lineEnd;
                refuse(p.mid(t.start, lineEnd - t.start),
                       text(QT_TRANSLATE_NOOP("SheetPictures", "It is not written as url(name) or url(\"name\").")),
                       t.start);
                replace(t.start, t.start + t.length, QStringLiteral("url()"));
                ++i;
                continue;
            }
            // The name as Qt's parser takes it: the tokens up to the closing parenthesis after the
            // whitespace and comments that follow the opening one, each with its escapes read, and
            // without the first and last character when it begins with a quote.
            QString name;
            for (int k = nextSignificant(i + 1); k < close; ++k)
                name += sheetsyntax::lexem(p, tokens.at(k));
            if (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('\''))) {
                name.remove(0, 1);
                name.chop(1);
            }
            const int end = tokens.at(close).start + tokens.at(close).length;
            if (name.isEmpty()) {
                replace(t.start, end, QStringLiteral("url()")); // names nothing, opens nothing
            } else if (depth > 0 && !sharesItsPictures(property)) {
                refuse(name,
                       text(QT_TRANSLATE_NOOP("SheetPictures",
                                              "It is named in a style sheet that qproperty-styleSheet gives, which Qt "
                                              "reads for every widget that takes it; there only background, "
                                              "background-image and border-image, whose picture all those widgets "
                                              "share, may name one.")),
                       t.start);
                replace(t.start, end, QStringLiteral("url()"));
            } else {
                QString reason;
                const QString url = urlFor(name, placeOf(t.start).first + QLatin1Char('|') + pathOf(name), depth > 0,
                                           call, &reason);
                if (url.isEmpty()) {
                    refuse(name, reason, t.start);
                    replace(t.start, end, QStringLiteral("url()"));
                } else {
                    replace(t.start, end, url);
                }
            }
            lastSignificant = close;
            i = close + 1;
            continue;
        }
        if ((t.kind == Kind::Length || t.kind == Kind::Number) && !property.isEmpty()) {
            // A font's size within the largest font; a length of a widget's box (a margin, a
            // border, a padding, a letter spacing) within the largest such; a width or a height (a
            // minimum, a maximum, Qt's size properties) within the display's, any other length (a
            // radius, a subcontrol's offset) within a longer reach. A plain number of a font is its
            // weight.
            const QString name = property.toLower();
            const QString lexem = sheetsyntax::lexem(p, t);
            const bool font = name.contains(QLatin1String("font"));
            const bool box = !font && isBoxProperty(property);
            QString bounded;
            if (font) {
                if (t.kind == Kind::Length)
                    bounded = boundedFontSize(lexem);
            } else {
                const QSize display = screenextent::maxSize();
                const int most = box                                      ? screenextent::maxBoxLength()
                                 : name.contains(QLatin1String("height")) ? display.height()
                                 : name.contains(QLatin1String("width")) || name.contains(QLatin1String("size"))
                                         ? qMax(display.width(), display.height())
                                         : screenextent::maxLength();
                bounded = boundedLength(lexem, t.kind == Kind::Length || isExtentProperty(property), most);
            }
            if (!bounded.isEmpty()) {
                noteBounded(lexem, bounded, font ? Bound::Font : box ? Bound::Box : Bound::Extent, t.start);
                replace(t.start, t.start + t.length, bounded);
                lastSignificant = i;
                ++i;
                continue;
            }
        }
        if (t.kind == Kind::String && property.compare(QLatin1String("qproperty-font"), Qt::CaseInsensitive) == 0) {
            const QString given = sheetsyntax::lexem(p, t);
            const QString bounded = boundedFontText(given.mid(1, given.size() - 2));
            if (!bounded.isEmpty()) {
                noteBounded(given, bounded, Bound::Font, t.start);
                replace(t.start, t.start + t.length, sheetsyntax::quoted(bounded));
                lastSignificant = i;
                ++i;
                continue;
            }
        }
        switch (t.kind) {
        case Kind::LBrace:
        case Kind::Semicolon:
        case Kind::RBrace:
            property.clear();
            break;
        case Kind::Colon:
            if (parens == 0)
                property = lastSignificant >= 0 && tokens.at(lastSignificant).kind == Kind::Ident
                                   ? sheetsyntax::lexem(p, tokens.at(lastSignificant))
                                   : QString();
            // The object name is what an id selector (#name) tests.
            if (property.compare(QLatin1String("qproperty-objectName"), Qt::CaseInsensitive) == 0)
                refuse(QString(),
                       text(QT_TRANSLATE_NOOP("SheetPictures",
                                              "It sets a widget's objectName, by which style sheets choose widgets "
                                              "(#name), which can make Qt 5 give sheets over and over until the "
                                              "program fails.")),
                       t.start);
            break;
        case Kind::Function:
        case Kind::LParen:
            ++parens;
            break;
        case Kind::RParen:
            parens = qMax(0, parens - 1);
            break;
        default:
            break;
        }
        if (t.kind != Kind::Space)
            lastSignificant = i;
        ++i;
        if (t.kind == Kind::LBrace) {
            blocks << selectorStart;
            blockBraces << i - 1;
            selectorStart = i;
            ++braces;
        } else if (t.kind == Kind::RBrace) {
            if (!blocks.isEmpty()) {
                blocks.removeLast();
                blockBraces.removeLast();
            }
            selectorStart = i;
            if (braces > 0 && --braces == 0)
                endRule(t.start + t.length);
        } else if (t.kind == Kind::Semicolon) {
            selectorStart = i;
            if (braces == 0)
                endRule(t.start + t.length);
        }
    }
    endRule(p.size());
    call.ruleCharges = outer;
    if (outer)
        *outer += kept;
    *edited = out != p;
    return *edited ? sheetsyntax::encode(out) : sheet;
}

void SheetPictures::releaseText(const QString &key)
{
    const auto given = m_texts.find(key);
    if (given == m_texts.end())
        return;
    const QSet<QString> charges = given->charges;
    const QObject *receiver = given->receiver;
    m_texts.erase(given);
    for (const QString &charge : charges)
        release(charge, receiver);
}

void SheetPictures::forgetGone()
{
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        if (!it->watched) {
            const QObject *gone = it->receiver;
            const QSet<QString> charges = it->charges;
            it = m_texts.erase(it);
            for (const QString &key : charges)
                release(key, gone);
        } else {
            ++it;
        }
    }
}

SheetPictures *SheetPictures::ownerOf(const QWidget *widget)
{
    SheetPictures *owner = nullptr;
    for (SheetPictures *pictures : qAsConst(instances())) {
        const QObject *screen = pictures->m_screen;
        if (!screen)
            continue;
        // A screen being built is not yet the screen: its widgets stand in the same window.
        for (const QObject *o = widget; o && !owner; o = o->parent()) {
            if (o == screen || o == screen->parent())
                owner = pictures;
        }
        if (owner)
            break;
    }
    // One being built, before it joins its screen's window: the screen set up last.
    if (!owner && instances().contains(lastScreenSet()))
        owner = lastScreenSet();
    return owner;
}

void SheetPictures::tellFor(const QWidget *widget, const QString &key, const QString &message)
{
    SheetPictures *owner = widget ? ownerOf(widget) : nullptr;
    if (!owner) {
        qCWarning(lcScreen).noquote() << message;
        return;
    }
    const QString said = QStringLiteral("widget|") + QString::number(quintptr(widget), 16) + QLatin1Char('|') + key;
    if (owner->m_said.contains(said))
        return;
    owner->m_said.insert(said);
    qCWarning(lcScreen).noquote() << message;
    if (owner->tell)
        owner->tell(message);
}

QString SheetPictures::textFor(const QWidget *widget, const QString &text, const char *role)
{
    if (!widget)
        return text;
    SheetPictures *owner = ownerOf(widget);
    if (!owner) {
        // A widget while no screen is set up: no picture of its text is let through.
        const Qt::TextFormat format = qstrcmp(role, "text") == 0 ? textFormatOf(widget) : Qt::AutoText;
        return renamedText(text, format, [widget](const QString &name, bool) {
            qCWarning(lcScreen).noquote()
                    << "the picture" << name << "of a text of" << widget << "is left out: no screen is set up";
            return QString();
        });
    }
    return owner->checkedText(widget, text, QString::fromLatin1(role));
}

QString SheetPictures::checkedText(const QWidget *widget, const QString &value, const QString &role)
{
    forgetGone();
    const QString holder = QString::number(quintptr(widget), 16) + QLatin1Char('|') + role;
    // Checked as the widget shows it now: a label's format given later checks it again. A tool
    // tip's label takes Qt's choice by the text.
    const Qt::TextFormat format = role == QLatin1String("text") ? textFormatOf(widget) : Qt::AutoText;
    const auto given = m_texts.constFind(holder);
    if (given != m_texts.constEnd() && given->text == value && given->format == format)
        return given->shown;
    releaseText(holder);
    if (!mayNamePictures(value))
        return value;
    // Outside a screen's build, the pictures take what the screen's others leave of the budget.
    std::unique_ptr<storedpicture::ScreenBudget> budget;
    if (!storedpicture::buildUnderWay())
        budget = std::make_unique<storedpicture::ScreenBudget>(
                ScreenCopyBudget::screenPixels(qobject_cast<const QWidget *>(m_screen.data())));
    const auto *base = dynamic_cast<const WidgetBase *>(widget);
    const QString id = base ? base->getId() : widget->objectName();
    QHash<QString, QString> copies; // the charges, with the copies their pictures are shown from
    QSet<QString> kept;
    TextGiven entry;
    entry.receiver = widget;
    entry.watched = widget;
    entry.text = value;
    entry.format = format;
    const auto leaveOut = [&](const QString &name, const QString &reason) {
        const QString said = QStringLiteral("text|") + id + QLatin1Char('|') + name;
        if (m_said.contains(said))
            return;
        m_said.insert(said);
        const QString message
                = text(QT_TRANSLATE_NOOP("SheetPictures", "The text of the widget %1: the picture %2 is left out: %3"))
                          .arg(id, name, reason);
        qCWarning(lcScreen).noquote() << message;
        if (tell)
            tell(message);
    };
    entry.shown = renamedText(
            value, format,
            [&](const QString &name, bool sheet) -> QString {
                if (sheet) {
                    leaveOut(name,
                             text(QT_TRANSLATE_NOOP("SheetPictures", "It names a style sheet, which a text does not "
                                                                     "read.")));
                    return QString();
                }
                const QString file = textPictureFile(name);
                if (file.isEmpty()) {
                    leaveOut(name, text(QT_TRANSLATE_NOOP("SheetPictures", "It names no picture file.")));
                    return QString();
                }
                Picture &p = picture(file);
                if (!p.reason.isEmpty()) {
                    leaveOut(name, p.reason);
                    return QString();
                }
                // Each widget's text document decodes the picture for itself.
                const QString key = QStringLiteral("text|") + holder + QLatin1Char('|') + pathOf(file);
                auto charge = m_charges.find(key);
                if (charge == m_charges.end()) {
                    if (!storedpicture::takePixels(p.pixels)) {
                        leaveOut(name, overBudgetText());
                        return QString();
                    }
                    charge = m_charges.insert(key, Charge{p.pixels, pathOf(file), {}, false});
                    m_pixelsTaken += p.pixels;
                    ++p.charges;
                }
                charge->holders.insert(widget);
                entry.charges.insert(key);
                copies.insert(key, p.copy);
                return p.copy;
            },
            &kept);
    // Its sizes within what the display shows, said once for the widget.
    bool sized = false;
    entry.shown = boundedTextSizes(entry.shown, shownAs(entry.shown, format), &sized);
    if (sized) {
        const QString said = QStringLiteral("text|") + id + QLatin1String("|sizes");
        if (!m_said.contains(said)) {
            m_said.insert(said);
            const QSize part = screenextent::maxPartSize();
            const QSize lengths = screenextent::maxBoxSum();
            const QString message
                    = text(QT_TRANSLATE_NOOP("SheetPictures",
                                             "The text of the widget %1 holds sizes past what the display shows: it "
                                             "is shown with its fonts and the spaces between its letters and words "
                                             "at most %2 pixels, its pictures at most %3 x %4 pixels, and its "
                                             "margins, paddings, borders, spacings, indents and the widths and "
                                             "heights of its tables adding together at most %5 pixels across and %6 "
                                             "down, which leaves the rest of the screen, its E-stop among it, room "
                                             "on the display."))
                              .arg(id)
                              .arg(screenextent::maxFontPixels())
                              .arg(part.width())
                              .arg(part.height())
                              .arg(lengths.width())
                              .arg(lengths.height());
            qCWarning(lcScreen).noquote() << message;
            if (tell)
                tell(message);
        }
    }
    // A picture that the text as given to Qt does not show takes nothing.
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        if (!kept.contains(it.value())) {
            entry.charges.remove(it.key());
            release(it.key(), widget);
        }
    }
    if (entry.shown == value && entry.charges.isEmpty())
        return value;
    m_texts.insert(holder, entry);
    return entry.shown;
}
