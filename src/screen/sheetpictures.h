#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class QTemporaryDir;

// The pictures a screen's style sheets name through url() (background-image, border-image, image,
// a qproperty-pixmap, ...). Qt opens and decodes such a name for every widget a rule styles and
// every look of it, on the GUI thread: a FIFO blocks the program in the opening, and a small file
// of a huge picture costs a decode and its pixels per widget. So Qt never sees a name from the
// sheet. Before a sheet is set, every url() in it is checked by the rules of the screen's stored
// pictures:
// - only a regular file is read (boundedfile), never a FIFO, a device, a folder or a link to one;
// - the picture is a PNG, JPEG or BMP, whose image header gives the size the decoding makes (a
//   container such as an ICO can hold a far larger picture than its directory says); the size is
//   read from the header before anything is decoded;
// - each url() takes the picture's pixels from the screen's picture budget (storedpicture), which
//   the stored pictures share.
// A url() that passes points at a checked copy of the file that is decoded once, held here and
// found by Qt in its pixmap cache by every widget the rule styles. A rule (a selector with its
// block) with a url() that fails is left out of the sheet. GUI thread only.
class SheetPictures
{
public:
    SheetPictures();
    ~SheetPictures();
    SheetPictures(const SheetPictures &) = delete;
    SheetPictures &operator=(const SheetPictures &) = delete;

    // A url() left out, with the name as the sheet writes it and the reason for the operator.
    struct Refusal
    {
        QString picture;
        QString reason;
    };

    // Forgets the sheets and pictures of the last screen (a new set-up begins).
    void reset();
    // The sheet as Qt may see it (see above). A sheet rewritten before since the last reset comes
    // back as it came then, taking nothing from the budget again and refusing nothing anew;
    // otherwise refusals (when given) receives each picture left out, once per name.
    QString rewrite(const QString &sheet, QList<Refusal> *refusals = nullptr);
    // The decoded pictures held (one per file, however often it is named).
    int heldPictures() const;

    // The most bytes of a picture file read, and of the pictures of a screen's sheets together;
    // the most picture files a screen's sheets may name. Far above a real screen's, low enough
    // that reading and copying them takes no more than a moment.
    static constexpr qint64 kMaxPictureFileBytes = qint64(16) << 20;
    static constexpr qint64 kMaxPicturesBytes = qint64(64) << 20;
    static constexpr int kMaxPictureFiles = 500;

private:
    struct Picture;
    // The url() of the sheet, taken whole: an empty text when the picture cannot be used (reason
    // says why); taken receives the pixels taken from the budget.
    QString urlFor(const QString &name, QString *reason, qint64 *taken);
    Picture &picture(const QString &name);

    std::unique_ptr<QTemporaryDir> m_copies;
    QHash<QString, std::shared_ptr<Picture>> m_pictures;
    QHash<QString, QString> m_sheets;
    int m_copyNumber = 0;
    qint64 m_bytesRead = 0;
    int m_filesRead = 0;
};
