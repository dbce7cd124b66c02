#pragma once

#include "protocol/holdpoint.h"

#include <QByteArray>
#include <QString>

class QFile;

// The one rule for reading a file the operator named or a folder holds (programs, scripts, cam
// files, screens, style sheets, configurations, archives, firmware images, pictures), on any
// thread: only a regular file is opened, and no more than a limit is read.
// - A device, a pipe or a socket is refused before it is opened: /dev/zero has no end, and
//   opening a FIFO for reading waits for a writer, which may never come. The opening itself
//   never waits either: a name swapped for a pipe after the check is opened without waiting,
//   found to be no regular file and closed.
// - A file reporting more than the limit is refused before anything is read; a file that grows
//   while it is read, or reports no size (files of /proc), is refused once it passes the limit.
// The callers say in their own words why a file was refused; `error` carries the system's text
// where there is one. Pictures are read by the same rule, their size checked before they are
// decoded (base/boundedfile.h, which the machine side and the windows include).
//
// It lives with the lowest library so that the firmware uploader, which links only the bootloader
// client, reads its images by it too.
namespace boundedfile {

// Limits of the files the program reads whole, far above any real one.
constexpr qint64 kMiB = qint64(1) << 20;
// A screen file, a style sheet, a script opened in the script editor.
constexpr qint64 kMaxUiFileBytes = 16 * kMiB;
// A profile's configuration file.
constexpr qint64 kMaxConfigFileBytes = 64 * kMiB;
// A controller's or a module's firmware image (a few hundred kilobytes).
constexpr qint64 kMaxFirmwareFileBytes = 16 * kMiB;
// A backup, an exported profile and each file packed into one: as much as a byte array holds
// (readOpened's own bound).
constexpr qint64 kMaxArchiveFileBytes = 1024 * kMiB - 1;

enum class Status {
    Ok,
    Missing,    // nothing at the path (a dangling link too)
    NotRegular, // a folder, a device, a pipe or a socket
    TooLarge,   // more than the limit
    OpenFailed, // the system refused to open it (error says why)
    ReadFailed, // the system failed while reading (error says why)
    // Pictures (base/boundedfile.h: readPicture)
    NotPicture,    // no picture that can be read, or one that fails to decode (error says why)
    SizeUnknown,   // a picture whose size cannot be read before it is decoded
    TooManyPixels, // a picture of more pixels than its limit
};

struct Result
{
    Status status = Status::Ok;
    QByteArray bytes; // the whole file when status is Ok, else empty
    QString error;    // the system's text for OpenFailed and ReadFailed

    bool ok() const { return status == Status::Ok; }
};

// Why a read failed, for the operator (translated in the context "BoundedFile"); empty for Ok.
QString reasonText(Status status, qint64 maxBytes, const QString &error = QString());
inline QString reasonText(const Result &result, qint64 maxBytes)
{
    return reasonText(result.status, maxBytes, result.error);
}

// Reads the file at path whole, by the rule above.
Result read(const QString &path, qint64 maxBytes);

// Whether the path names something that the rule refuses without opening it: Ok for a regular
// file, Missing or NotRegular otherwise.
Status check(const QString &path);

// Opens the file at path for reading by the rule above, for a caller that reads it itself (a
// part of it, or through a reader of its own): Ok with file open, or the refusal (Missing,
// NotRegular, OpenFailed with *error) with file closed. A resource of the program (":/...") is
// opened as Qt opens it.
Status open(QFile &file, const QString &path, QString *error = nullptr);

// Passed by open() (and so by every reading of the rule) between its check of the name and the
// opening: a test swaps the name for a pipe there.
HoldPoint &checkedHoldPoint();

// The reading part for a file the caller has opened itself (for reading): refuses a sequential
// device (a file swapped for a pipe between the check and the opening) and reads at most
// maxBytes. Leaves bytes empty unless the result is Ok.
Status readOpened(QFile &file, qint64 maxBytes, QByteArray &bytes, QString *error = nullptr);

// A reading of the program's own on the window's thread, which no screen's widget asked for: a
// picture the program reads and checks itself (a laser image, a picture chosen in the screen
// editor, the sheets' own check of a picture) and every whole-file read of read() above, whose
// bytes Qt never decodes by the file's name. While one lives on a thread, the screen's guard
// (screen/screenopenguard.h) holds what that thread opens to the rule of regular files only, not to
// the screen's picture rules. The innermost scope decides: work for the screen begun inside a
// reading (a widget styled with the picture just read) sets the reading aside until it ends, and
// so does every event a nested event loop delivers meanwhile (suspend and resume).
class CheckedReading
{
public:
    CheckedReading();
    ~CheckedReading();
    CheckedReading(const CheckedReading &) = delete;
    CheckedReading &operator=(const CheckedReading &) = delete;
    static bool active();
    // Sets this thread's readings aside (active() is false until resume); returns what resume
    // takes back.
    static int suspend();
    static void resume(int suspended);
};

} // namespace boundedfile
