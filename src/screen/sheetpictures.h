#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QTemporaryDir;
class QWidget;

// The pictures a screen's style sheets name through url() (background-image, border-image, image,
// a qproperty-pixmap, ...). Qt opens and decodes such a name for every widget a rule styles and
// every look of it, on the GUI thread: a FIFO blocks the program in the opening, and a small file
// of a huge picture costs a decode and its pixels per widget. So Qt never sees a name from the
// sheet. Every sheet the screen hands Qt passes through here first, read as Qt's parser reads it
// (screen/sheetsyntax.h), and every url() in it is checked by the rules of the screen's stored
// pictures:
// - only a regular file is read (boundedfile), never a FIFO, a device, a folder or a link to one;
// - the picture is a PNG, JPEG or BMP, whose image header gives the size the decoding makes (a
//   container such as an ICO can hold a far larger picture than its directory says); the size is
//   read from the header before anything is decoded;
// - each url() takes the picture's pixels from the screen's picture budget (storedpicture), which
//   the stored pictures share.
// A value Qt sets as a widget's own style sheet (qproperty-styleSheet: a string, a name) is a
// style sheet too, checked the same way, with rules more. Qt reads such a sheet once for every
// widget that takes it and decodes its pictures anew for each of them, except those of
// background, background-image and border-image (loaded through its pixmap cache, which the
// checked copies are already in): those three are the only places such a sheet may name a
// picture. And Qt 5 sets such a value each time it styles a widget, styling the widget again at
// once when the value is another one: so a value is left out that could change with what the
// sheets do to the widget it is for (one inside a sheet given that way, which may be for that
// widget itself; one in a rule whose selector picks the widget by a pseudo-state or by a property
// other than the program's fixed ones), and a qproperty-objectName with it, which would change
// what an id selector picks; an empty value, which makes Qt free the style it is using, too.
// A url() that passes points at a checked copy of the file that is decoded once, held here and
// found by Qt in its pixmap cache by every widget the rule styles. A rule (a selector with its
// block, or one declaration of a sheet of declarations alone) with a url() that fails is left out
// of the sheet.
// A text Qt shows as rich text (a label's text, a tool tip) names pictures too, which Qt opens
// and decodes itself as it lays the text out: an <img>, a markdown image, a background image of
// an inline style or a table, a style sheet of a <link> or an @import. Whether Qt reads a text as
// rich text or markdown is the widget's format as much as the text (a style sheet or a script can
// set a label's format after its text), so a text that holds a tag or a markdown image is read by
// Qt's own parsers in both forms (in text documents that load nothing), whatever it looks like;
// each picture is checked by the rules above and takes its pixels for the widget that shows it
// (each widget's document decodes its own). What reaches Qt names no other picture in either
// form: the text with every name replaced by its checked copy when all passed (so a paragraph's
// background picture is kept), else the text as Qt writes its document back (rich or markdown, as
// the widget shows it now) without the pictures left out, or, for a text shown plain, the same
// characters as a rich text that names nothing. Plain texts and texts that name nothing reach Qt
// as they are. Under all of it, screen/screenopenguard.h refuses what Qt opens by name past these
// checks.
// GUI thread only.
class SheetPictures
{
public:
    SheetPictures();
    ~SheetPictures();
    SheetPictures(const SheetPictures &) = delete;
    SheetPictures &operator=(const SheetPictures &) = delete;

    // A rule left out: the picture as the sheet names it (empty for a rule left out for what it
    // nests), the reason for the operator and the piece of the sheet that holds it.
    struct Refusal
    {
        QString picture;
        QString reason;
        int piece = 0;
        // A picture of a text the sheet gives (qproperty-text): the text is kept without it.
        bool inText = false;
        // A size past what the display shows, kept in its rule as boundedTo (picture holds the
        // size as the sheet writes it, property the property it sizes).
        QString boundedTo;
        QString property;
    };

    // Forgets the sheets and pictures of the last screen (a new set-up begins).
    void reset();
    // The sheet as Qt may see it (see above), for the receiver that is given it: the pieces
    // joined as Qt receives them (a screen's files and its widgets' own sheets), read as one
    // sheet. The pixels its url() take stay taken while the receiver holds the sheet: the next
    // sheet for the same receiver gives back those the new one does not name (but not those of
    // the sheets its qproperty-styleSheet values gave, which the widgets keep). A url() at the
    // same place of the same piece counts once, for every receiver given it (the colour carriers
    // and the screen both take the screen's files). refusals (when given) receives each rule left
    // out and each size bounded (screen/screenextent.h) that was not said since the last reset.
    QString rewrite(const QStringList &pieces, const QObject *receiver, QList<Refusal> *refusals = nullptr);
    // One sheet for no receiver in particular.
    QString rewrite(const QString &sheet, QList<Refusal> *refusals = nullptr)
    {
        return rewrite(QStringList{sheet}, nullptr, refusals);
    }
    // The text as Qt may show it on the widget in the widget's format now ("textFormat", else Qt's
    // choice by the text; see above): the screen's checker whose screen or window holds the widget
    // checks it, else the one whose screen was set last (a widget being built stands in no window
    // yet), said through its tell; with no screen, no picture passes. The pixels its pictures take stay taken while the widget shows
    // the text, from the budget of the build under way or else from what the screen leaves.
    // role tells the widget's texts apart (its "text", its "toolTip").
    static QString textFor(const QWidget *widget, const QString &text, const char *role = "text");
    // Told of each picture of a widget's text that is left out, once per widget and picture, and
    // of each text whose sizes are bounded, once per widget.
    std::function<void(const QString &message)> tell;
    // Tells the checker of the widget's screen (found as textFor finds it) the message, once per
    // widget and key until the next set-up.
    static void tellFor(const QWidget *widget, const QString &key, const QString &message);

    // The private folder of the checked copies Qt reads (empty before the first).
    QString copiesFolder() const;
    // The decoded pictures held (one per file, however often it is named).
    int heldPictures() const;
    // The pixels the sheets of the receivers take from the screen's budget now.
    qint64 pixelsTaken() const;
    // The screen whose sheets these are: its pictures and theirs share its budget, which
    // pixelsTakenFor tells the editor's copies about.
    void setScreen(const QObject *screen);
    // The pixels the style sheets of the screen take (0 for a screen whose sheets are not here).
    static qint64 pixelsTakenFor(const QObject *screen);

    // The most bytes of a picture file read, and of the pictures of a screen's sheets together;
    // the most picture files a screen's sheets may name. Far above a real screen's, low enough
    // that reading and copying them takes no more than a moment.
    static constexpr qint64 kMaxPictureFileBytes = qint64(16) << 20;
    static constexpr qint64 kMaxPicturesBytes = qint64(64) << 20;
    static constexpr int kMaxPictureFiles = 500;

private:
    static SheetPictures *ownerOf(const QWidget *widget);
    struct Picture;
    struct Charge
    {
        qint64 pixels = 0;
        QString path;
        QSet<const QObject *> holders;
        // Named by a sheet Qt gave a widget from a qproperty-styleSheet value: the widget keeps
        // that sheet when the one that gave it is replaced, so it stays taken until the next
        // screen.
        bool lasting = false;
    };
    struct Given
    {
        QPointer<const QObject> watched; // to notice a receiver that is gone
        QStringList pieces;
        QString sheet;
        QSet<QString> charges;
    };
    struct Call;
    // Reads one sheet of a call (the given one, or one a qproperty-styleSheet value nests) and
    // gives it as Qt may see it; edited tells whether that differs from the sheet as it came.
    QString rewriteLevel(const QString &sheet, Call &call, int depth, const QString &keyPrefix, int piece,
                         bool *edited);
    // The url() of the sheet for the picture: empty when it cannot be used (reason says why).
    // key names the url() in its sheet for the charges.
    QString urlFor(const QString &name, const QString &key, bool lasting, Call &call, QString *reason);
    Picture &picture(const QString &name);
    // The widget's text as Qt may show it, its pictures' charges held for the widget.
    QString checkedText(const QWidget *widget, const QString &text, const QString &role);
    void releaseText(const QString &key);
    void forgetGone();
    void release(const QString &key, const QObject *holder);
    void releaseGiven(const QObject *receiver);
    int pieceId(const QString &piece);

    std::unique_ptr<QTemporaryDir> m_copies;
    QHash<QString, std::shared_ptr<Picture>> m_pictures;
    QHash<QString, Charge> m_charges;
    QHash<const QObject *, Given> m_given;
    struct TextGiven
    {
        const QObject *receiver = nullptr;
        QPointer<const QObject> watched;
        QString text;
        int format = 0; // the widget's text format it was checked for
        QString shown;
        QSet<QString> charges;
    };
    QHash<QString, TextGiven> m_texts; // by the widget's address and the text's role
    QSet<QString> m_said;
    QHash<QString, int> m_pieceIds;
    QPointer<const QObject> m_screen;
    qint64 m_pixelsTaken = 0;
    int m_copyNumber = 0;
    qint64 m_bytesRead = 0;
    int m_filesRead = 0;
};
