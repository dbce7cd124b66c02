#include "screen/storedpicture.h"

#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QtEndian>

namespace storedpicture {

namespace {

ScreenBudget *current = nullptr;

} // namespace

struct BudgetAccess
{
    // Takes pixels from the budget of the build under way, or from the picture's own budget
    // (local) outside a build. False when they are more than is left; nothing is taken then.
    static bool take(qint64 pixels, qint64 &local)
    {
        qint64 &used = BudgetAccess::used(local);
        if (pixels > kMaxScreenPixels - used)
            return false;
        used += pixels;
        return true;
    }
    static qint64 &used(qint64 &local) { return current ? current->m_used : local; }
    static void refuse(const QString &owner)
    {
        if (current)
            current->m_refused << owner;
    }
    static ScreenBudget *&active() { return current; }
};

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The pixels of the picture that Qt's data stream holds at offset in bytes, read from its header
// alone: -1 when the format gives no size before decoding or the size is not a picture's.
qint64 headerPixels(const QByteArray &bytes, qint64 offset)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !buffer.seek(offset))
        return -1;
    // Without a format the reader guesses it from the contents, as the data stream's reading does.
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return -1;
    return qint64(size.width()) * size.height();
}

// Where the picture at offset ends: a PNG (what Qt's data stream writes) by its chunks up to the
// end chunk; any other format by reading it (its size has been checked). -1 when it has no end.
qint64 pictureEnd(const QByteArray &bytes, qint64 offset)
{
    if (bytes.mid(int(offset), kPngSignature.size()) == kPngSignature) {
        qint64 at = offset + kPngSignature.size();
        for (;;) {
            if (at + 12 > bytes.size())
                return -1;
            const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
            const QByteArray type = bytes.mid(int(at + 4), 4);
            at += qint64(length) + 12;
            if (at > bytes.size())
                return -1;
            if (type == "IEND")
                return at;
        }
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !buffer.seek(offset))
        return -1;
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return -1;
    return buffer.pos();
}

// Checks the picture that follows a non-zero null marker at the stream's position and moves the
// stream past it.
Status checkPicture(const QByteArray &bytes, QDataStream &in, qint64 &local)
{
    const qint64 offset = in.device()->pos();
    const qint64 pixels = headerPixels(bytes, offset);
    if (pixels < 0)
        return Status::Damaged;
    if (!BudgetAccess::take(pixels, local))
        return Status::OverLimit;
    const qint64 end = pictureEnd(bytes, offset);
    if (end < 0 || !in.device()->seek(end))
        return Status::Damaged;
    return Status::Ok;
}

QByteArray streamBytes(const QString &text)
{
    return QByteArray::fromBase64(text.toUtf8());
}

Status finish(Status status, const QString &owner)
{
    if (status == Status::OverLimit)
        BudgetAccess::refuse(owner);
    return status;
}

// Checks every picture of an icon written by Qt's data stream, the way the stream reads them back.
Status checkIcon(const QByteArray &bytes, qint64 &local)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    QString key;
    in >> key;
    if (in.status() != QDataStream::Ok)
        return Status::Damaged;
    // No icon, or a theme icon (a name the system's theme gives its pictures for).
    if (key.isEmpty() || key == QLatin1String("QIconLoaderEngine"))
        return Status::Ok;
    // The icons of pictures that the editor stores; other engines read files or render drawings
    // named in the stream at whatever size is asked.
    if (key != QLatin1String("QPixmapIconEngine"))
        return Status::Damaged;
    qint32 entries = 0;
    in >> entries;
    for (qint32 i = 0; i < entries && in.status() == QDataStream::Ok; ++i) {
        if (in.atEnd())
            break; // the stream's reading stops here too
        qint32 marker = 0;
        in >> marker;
        if (in.status() != QDataStream::Ok)
            return Status::Damaged;
        if (marker != 0) {
            const Status picture = checkPicture(bytes, in, local);
            if (picture != Status::Ok)
                return picture;
        }
        QString fileName;
        QSize size;
        quint32 mode = 0;
        quint32 state = 0;
        in >> fileName >> size >> mode >> state;
        // An entry without its picture is read from the file it names.
        if (marker == 0 && !fileName.isEmpty())
            return Status::Damaged;
        // An entry of a mode or state that no icon has is never found when the icon is painted,
        // and Qt's icon then asks itself again and again for a picture until the stack runs out.
        if (mode > QIcon::Selected || state > QIcon::Off)
            return Status::Damaged;
    }
    return in.status() == QDataStream::Ok ? Status::Ok : Status::Damaged;
}

} // namespace

ScreenBudget::ScreenBudget(qint64 alreadyUsed)
    : m_used(qMax<qint64>(0, alreadyUsed)), m_previous(BudgetAccess::active())
{
    BudgetAccess::active() = this;
}

ScreenBudget::~ScreenBudget()
{
    BudgetAccess::active() = m_previous;
}

bool takePixels(qint64 pixels)
{
    qint64 local = 0;
    return pixels >= 0 && BudgetAccess::take(pixels, local);
}

bool buildUnderWay()
{
    return BudgetAccess::active() != nullptr;
}

void returnPixels(qint64 pixels)
{
    qint64 local = 0;
    qint64 &used = BudgetAccess::used(local);
    used = qMax<qint64>(0, used - qMax<qint64>(0, pixels));
}

Status readPixmap(const QString &text, QPixmap &pixmap, const QString &owner)
{
    pixmap = QPixmap();
    const QByteArray bytes = streamBytes(text);
    qint64 local = 0;
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        qint32 marker = 0;
        in >> marker;
        if (in.status() != QDataStream::Ok)
            return Status::Damaged;
        if (marker == 0)
            return Status::Ok; // a stored null pixmap
        const qint64 pixels = headerPixels(bytes, buffer.pos());
        if (pixels < 0)
            return Status::Damaged;
        if (!BudgetAccess::take(pixels, local))
            return finish(Status::OverLimit, owner);
    }
    QDataStream in(bytes);
    in >> pixmap;
    if (in.status() != QDataStream::Ok || pixmap.isNull()) {
        pixmap = QPixmap();
        return Status::Damaged;
    }
    return Status::Ok;
}

Status readIcon(const QString &text, QIcon &icon, const QString &owner)
{
    icon = QIcon();
    const QByteArray bytes = streamBytes(text);
    qint64 local = 0;
    const qint64 before = BudgetAccess::used(local);
    const Status checked = checkIcon(bytes, local);
    if (checked != Status::Ok) {
        // Pictures of the icon checked before the one refused are not decoded either.
        BudgetAccess::used(local) = before;
        return finish(checked, owner);
    }
    QDataStream in(bytes);
    in >> icon;
    if (in.status() != QDataStream::Ok) {
        icon = QIcon();
        return Status::Damaged;
    }
    return Status::Ok;
}

} // namespace storedpicture
