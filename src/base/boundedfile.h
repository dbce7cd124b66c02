#pragma once

// The one rule for reading a file from outside (protocol/boundedfile.h: a regular file only,
// refused before it is opened otherwise, at most a limit read), and the pictures read by it.
#include "protocol/boundedfile.h"

#include <QImage>
#include <QSize>

namespace boundedfile {

// A picture the operator chooses (a laser picture, a picture for a screen in the screen editor):
// an uncompressed 32-bit picture of 8192 x 8192 pixels.
constexpr qint64 kMaxPictureFileBytes = 256 * kMiB;

struct Picture
{
    Status status = Status::Ok;
    QImage image; // the decoded picture when status is Ok, else null
    QSize size;   // the size its header gives (also when it is refused for it)
    QString error;
    // The limits it was read with (for the reason).
    qint64 maxBytes = 0;
    qint64 maxPixels = 0;

    bool ok() const { return status == Status::Ok; }
};

// Reads the picture at path by the rule (a regular file of at most maxBytes, refused before it is
// opened otherwise) and decodes it from the opened file, never by its name, only once the size its
// header gives is known and holds at most maxPixels: a small file can announce 20000 x 20000
// pixels, whose decoding takes gigabytes. The kind of picture is read from its bytes, whatever
// its name says; one whose header gives no size (which its decoding would find only as it goes)
// is refused. Any thread; the picture is the caller's own (a CheckedReading on the window's
// thread).
Picture readPicture(const QString &path, qint64 maxBytes, qint64 maxPixels);

// Why the picture was refused, for the operator (translated in the context "BoundedFile"); empty
// for Ok.
QString reasonText(const Picture &picture);

} // namespace boundedfile
