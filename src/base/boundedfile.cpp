#include "base/boundedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

namespace boundedfile {

namespace {

qint64 pixelsOf(const QSize &size)
{
    return qint64(size.width()) * qint64(size.height());
}

} // namespace

Picture readPicture(const QString &path, qint64 maxBytes, qint64 maxPixels)
{
    // Decoded from the file opened here, never by a name Qt would open itself.
    const CheckedReading ownPicture;
    Picture picture;
    picture.maxBytes = maxBytes;
    picture.maxPixels = maxPixels;
    QFile file;
    picture.status = open(file, path, &picture.error);
    if (picture.status != Status::Ok)
        return picture;
    if (file.size() > maxBytes) {
        picture.status = Status::TooLarge;
        return picture;
    }
    // The kind from the bytes alone: a name ending in .png says nothing of what the file holds.
    QImageReader reader(&file);
    if (!reader.canRead()) {
        picture.status = Status::NotPicture;
        picture.error = reader.errorString();
        return picture;
    }
    picture.size = reader.size();
    if (!picture.size.isValid() || picture.size.isEmpty()) {
        picture.status = Status::SizeUnknown;
        return picture;
    }
    if (pixelsOf(picture.size) > maxPixels) {
        picture.status = Status::TooManyPixels;
        return picture;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        picture.status = Status::NotPicture;
        picture.error = reader.errorString();
        return picture;
    }
    // A decoder that made more than its header said is held to the limit all the same.
    if (pixelsOf(image.size()) > maxPixels) {
        picture.size = image.size();
        picture.status = Status::TooManyPixels;
        return picture;
    }
    picture.image = std::move(image);
    return picture;
}

QString reasonText(const Picture &picture)
{
    if (picture.status == Status::TooManyPixels && picture.size.isValid()) {
        return QCoreApplication::translate("BoundedFile",
                                           "It is a picture of %1 x %2 pixels, more than the limit of %3 million "
                                           "pixels.")
                .arg(picture.size.width())
                .arg(picture.size.height())
                .arg(QString::number(double(picture.maxPixels) / 1e6, 'g', 3));
    }
    return reasonText(picture.status, picture.maxBytes, picture.error);
}

} // namespace boundedfile
