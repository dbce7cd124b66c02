#include "screen/screenopenguard.h"

#include "base/boundedfile.h"
#include "base/ui/application.h"
#include "screen/screenlog.h"
#include "screen/storedpicture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString guardText(const char *source)
{
    return QCoreApplication::translate("ScreenOpenGuard", source);
}

// Stands for a name the guard holds to its rules: Qt's own engine for the name answers everything
// (so that a QFileInfo still tells a FIFO from a file, and a picture can still be written over),
// but an opening that allows refuses fails at once.
class ScreenGuardedEngine : public QAbstractFileEngine
{
public:
    ScreenGuardedEngine(QAbstractFileEngine *inner, std::function<bool(QIODevice::OpenMode)> allows)
        : m_inner(inner), m_allows(std::move(allows))
    { }

    bool open(QIODevice::OpenMode mode) override
    {
        if (!m_allows(mode)) {
            setError(QFile::OpenError, guardText(QT_TRANSLATE_NOOP("ScreenOpenGuard", "Not opened for the screen.")));
            return false;
        }
        return m_inner->open(mode);
    }
    bool close() override { return m_inner->close(); }
    bool flush() override { return m_inner->flush(); }
    bool syncToDisk() override { return m_inner->syncToDisk(); }
    qint64 size() const override { return m_inner->size(); }
    qint64 pos() const override { return m_inner->pos(); }
    bool seek(qint64 pos) override { return m_inner->seek(pos); }
    bool isSequential() const override { return m_inner->isSequential(); }
    bool remove() override { return m_inner->remove(); }
    bool copy(const QString &newName) override { return m_inner->copy(newName); }
    bool rename(const QString &newName) override { return m_inner->rename(newName); }
    bool renameOverwrite(const QString &newName) override { return m_inner->renameOverwrite(newName); }
    bool link(const QString &newName) override { return m_inner->link(newName); }
    bool mkdir(const QString &dirName, bool parents) const override { return m_inner->mkdir(dirName, parents); }
    bool rmdir(const QString &dirName, bool parents) const override { return m_inner->rmdir(dirName, parents); }
    bool setSize(qint64 size) override { return m_inner->setSize(size); }
    bool caseSensitive() const override { return m_inner->caseSensitive(); }
    bool isRelativePath() const override { return m_inner->isRelativePath(); }
    QStringList entryList(QDir::Filters filters, const QStringList &names) const override
    {
        return m_inner->entryList(filters, names);
    }
    FileFlags fileFlags(FileFlags type) const override { return m_inner->fileFlags(type); }
    bool setPermissions(uint perms) override { return m_inner->setPermissions(perms); }
    QByteArray id() const override { return m_inner->id(); }
    QString fileName(FileName file) const override { return m_inner->fileName(file); }
    uint ownerId(FileOwner owner) const override { return m_inner->ownerId(owner); }
    QString owner(FileOwner owner) const override { return m_inner->owner(owner); }
    bool setFileTime(const QDateTime &newDate, FileTime time) override { return m_inner->setFileTime(newDate, time); }
    QDateTime fileTime(FileTime time) const override { return m_inner->fileTime(time); }
    void setFileName(const QString &file) override { m_inner->setFileName(file); }
    int handle() const override { return m_inner->handle(); }
    bool cloneTo(QAbstractFileEngine *target) override { return m_inner->cloneTo(target); }
    Iterator *beginEntryList(QDir::Filters filters, const QStringList &names) override
    {
        return m_inner->beginEntryList(filters, names);
    }
    Iterator *endEntryList() override { return m_inner->endEntryList(); }
    qint64 read(char *data, qint64 maxlen) override { return m_inner->read(data, maxlen); }
    qint64 readLine(char *data, qint64 maxlen) override { return m_inner->readLine(data, maxlen); }
    qint64 write(const char *data, qint64 len) override { return m_inner->write(data, len); }
    bool extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output) override
    {
        return m_inner->extension(extension, option, output);
    }
    bool supportsExtension(Extension extension) const override { return m_inner->supportsExtension(extension); }

private:
    std::unique_ptr<QAbstractFileEngine> m_inner;
    std::function<bool(QIODevice::OpenMode)> m_allows;
};

bool onTheWindowsThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString resolvedPathOf(const QString &name)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(name).constData(), resolved))
        return QString();
    return QFile::decodeName(resolved);
}

QByteArray suffixOf(const QString &fileName)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? QFile::encodeName(fileName.mid(dot + 1)).toLower() : QByteArray();
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// The first bytes of the regular file at name (the same file the status describes), at most
// limit; empty when it cannot be read without waiting.
QByteArray pictureHeaderOf(const QString &name, const struct stat &st, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    struct stat opened;
    // Swapped for something else since the status was read: nothing is read from it.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == st.st_ino
        && opened.st_dev == st.st_dev) {
        bytes.resize(int(qMin<qint64>(limit, qMax<qint64>(opened.st_size, 0))));
        qint64 total = 0;
        while (total < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            total += got;
        }
        bytes.resize(int(total));
    }
    ::close(fd);
    return bytes;
}

enum class PictureKind {
    None,    // no picture Qt's readers would take
    Sized,   // PNG, JPEG, GIF, BMP, PNM: the header gives the size the decoding makes
    Unsized, // any other picture (SVG, icon containers, TIFF, ...): it can make far more than it says
};

quint32 bigEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int k = 0; k < bytes; ++k)
        v = (v << 8) | quint8(b.at(at + k));
    return v;
}

quint32 littleEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | quint8(b.at(at + k));
    return v;
}

// The pictures whose first bytes are short and common in text: taken only with a header Qt's
// readers would take too (a BMP's reserved words zero and a header size it knows; a PNM's width and
// height written as numbers).
bool isBmp(const QByteArray &h)
{
    if (h.size() < 26 || !h.startsWith("BM") || littleEndian(h, 6, 4) != 0)
        return false;
    const quint32 size = littleEndian(h, 14, 4);
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool isPnm(const QByteArray &h)
{
    if (h.size() < 3 || h.at(0) != 'P' || h.at(1) < '1' || h.at(1) > '6' || !QByteArray(" \t\r\n").contains(h.at(2)))
        return false;
    // Two numbers follow, past whitespace and comments.
    int numbers = 0;
    int at = 2;
    while (at < h.size() && numbers < 2) {
        const char c = h.at(at);
        if (c == '#') {
            while (at < h.size() && h.at(at) != '\n')
                ++at;
        } else if (c >= '0' && c <= '9') {
            while (at < h.size() && h.at(at) >= '0' && h.at(at) <= '9')
                ++at;
            ++numbers;
            continue;
        } else if (!QByteArray(" \t\r\n").contains(c)) {
            return false;
        }
        ++at;
    }
    return numbers == 2;
}

// The picture the first bytes of a file make for Qt's readers (which take a file by its content
// first), else its suffix.
PictureKind pictureKindOf(const QByteArray &h, const QByteArray &suffix)
{
    if (h.startsWith("\x89PNG\r\n\x1a\n") || h.startsWith("\xff\xd8\xff") || h.startsWith("GIF87a")
        || h.startsWith("GIF89a") || isBmp(h) || isPnm(h))
        return PictureKind::Sized;
    const QByteArray start = h.left(512).toLower();
    const bool gzip = h.startsWith("\x1f\x8b");
    if (start.contains("<svg") || (gzip && suffix == "svgz") || h.startsWith(QByteArray("\0\0\1\0", 4))
        || h.startsWith(QByteArray("\0\0\2\0", 4)) || h.startsWith(QByteArray("II*\0", 4))
        || h.startsWith(QByteArray("MM\0*", 4)) || (h.startsWith("RIFF") && h.mid(8, 4) == "WEBP")
        || h.startsWith("/* XPM */") || h.startsWith("#define") || h.startsWith("icns") || h.startsWith("DDS "))
        return PictureKind::Unsized;
    for (const char *sized : {"png", "jpg", "jpeg", "gif", "bmp", "pbm", "pgm", "ppm"}) {
        if (suffix == sized)
            return PictureKind::Sized;
    }
    for (const char *unsized : {"svg", "svgz", "ico", "cur", "tif", "tiff", "webp", "xpm", "xbm", "icns", "tga", "wbmp",
                                "dds", "jp2", "heic", "heif", "avif", "jxl"}) {
        if (suffix == unsized)
            return PictureKind::Unsized;
    }
    return PictureKind::None;
}

// The size a sized picture's header gives, invalid when it gives none.
QSize pictureSizeOf(const QByteArray &h)
{
    if (h.startsWith("\x89PNG\r\n\x1a\n")) {
        if (h.size() < 24 || h.mid(12, 4) != "IHDR")
            return QSize();
        const quint32 w = bigEndian(h, 16, 4);
        const quint32 hh = bigEndian(h, 20, 4);
        return w > quint32(INT_MAX) || hh > quint32(INT_MAX) ? QSize(INT_MAX, INT_MAX) : QSize(int(w), int(hh));
    }
    if (h.startsWith("GIF8")) {
        if (h.size() < 10)
            return QSize();
        return QSize(int(littleEndian(h, 6, 2)), int(littleEndian(h, 8, 2)));
    }
    if (h.startsWith("BM")) {
        if (h.size() < 26)
            return QSize();
        const quint32 headerSize = littleEndian(h, 14, 4);
        if (headerSize == 12)
            return QSize(int(littleEndian(h, 18, 2)), int(littleEndian(h, 20, 2)));
        const qint64 w = qint32(littleEndian(h, 18, 4));
        const qint64 hh = qint32(littleEndian(h, 22, 4));
        return QSize(int(qBound<qint64>(0, qAbs(w), INT_MAX)), int(qBound<qint64>(0, qAbs(hh), INT_MAX)));
    }
    if (h.startsWith("\xff\xd8")) {
        // The frame header (SOFn) gives the size; the markers before it are skipped by their lengths.
        int at = 2;
        while (at + 4 <= h.size()) {
            if (quint8(h.at(at)) != 0xff)
                return QSize();
            const quint8 marker = quint8(h.at(at + 1));
            if (marker == 0xff) {
                ++at;
                continue;
            }
            if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
                at += 2;
                continue;
            }
            const int length = int(bigEndian(h, at + 2, 2));
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
                if (at + 9 > h.size())
                    return QSize();
                return QSize(int(bigEndian(h, at + 7, 2)), int(bigEndian(h, at + 5, 2)));
            }
            if (length < 2)
                return QSize();
            at += 2 + length;
        }
        return QSize();
    }
    if (isPnm(h)) {
        // "P6 <width> <height> ...", comments from # to the line's end.
        QList<QByteArray> numbers;
        int at = 2;
        while (at < h.size() && numbers.size() < 2) {
            const char c = h.at(at);
            if (c == '#') {
                while (at < h.size() && h.at(at) != '\n')
                    ++at;
            } else if (c >= '0' && c <= '9') {
                int end = at;
                while (end < h.size() && h.at(end) >= '0' && h.at(end) <= '9')
                    ++end;
                numbers << h.mid(at, end - at);
                at = end;
                continue;
            } else if (!QByteArray(" \t\r\n").contains(c)) {
                return QSize();
            }
            ++at;
        }
        if (numbers.size() < 2)
            return QSize();
        bool okW = false;
        bool okH = false;
        const qint64 w = numbers.at(0).left(12).toLongLong(&okW);
        const qint64 hh = numbers.at(1).left(12).toLongLong(&okH);
        if (!okW || !okH)
            return QSize(INT_MAX, INT_MAX);
        return QSize(int(qMin<qint64>(w, INT_MAX)), int(qMin<qint64>(hh, INT_MAX)));
    }
    return QSize();
}

// The window thread's own state of the screen's work: what ScreenWork and the deliveries set.
bool g_screenWork = false;

// The kinds of event whose handling makes Qt open and decode what a widget's style, texts and
// properties name: polish and style, layout and geometry, showing and painting, fonts, palette,
// tool tips, property changes. Input, timers and queued calls are none of them.
bool decodesForTheWidget(QEvent::Type type)
{
    switch (type) {
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::StyleChange:
    case QEvent::StyleAnimationUpdate:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::ContentsRectChange:
    case QEvent::ParentChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::EnabledChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::WindowIconChange:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true;
    default:
        return false;
    }
}

// The state a delivery or a ScreenWork found, packed for its end: the screen's work, and the
// readings of the program's own it set aside.
quintptr packedState(bool screenWork, int readings)
{
    return (quintptr(readings) << 1) | (screenWork ? 1u : 0u);
}

} // namespace

// Tells the screen's work from the program's for each event the window's thread delivers, for the
// guards that live (one per screen manager). The window thread's only.
class ScreenOpenDeliveries : public KestrinApplication::DeliveryWatch
{
public:
    static ScreenOpenDeliveries &instance()
    {
        // Never destroyed: a delivery under way when the last guard goes still ends here.
        static auto *deliveries = new ScreenOpenDeliveries;
        return *deliveries;
    }

    void add(const ScreenOpenGuard *guard)
    {
        if (m_guards.isEmpty())
            KestrinApplication::setDeliveryWatch(this);
        m_guards.append(guard);
    }
    void remove(const ScreenOpenGuard *guard)
    {
        m_guards.removeAll(guard);
        if (m_guards.isEmpty())
            KestrinApplication::setDeliveryWatch(nullptr);
    }
    bool lives(const ScreenOpenGuard *guard) const { return m_guards.contains(guard); }

    quintptr enter(QObject *receiver, QEvent *event) override
    {
        const quintptr entered = packedState(g_screenWork, boundedfile::CheckedReading::suspend());
        g_screenWork = forTheScreen(receiver, event);
        return entered;
    }
    void leave(quintptr entered) override
    {
        g_screenWork = (entered & 1u) != 0;
        boundedfile::CheckedReading::resume(int(entered >> 1));
    }

private:
    bool forTheScreen(QObject *receiver, QEvent *event) const
    {
        if (!decodesForTheWidget(event->type()) || !receiver->isWidgetType())
            return false;
        const auto *widget = static_cast<const QWidget *>(receiver);
        for (const ScreenOpenGuard *guard : m_guards) {
            if (guard->isScreenWidget && guard->isScreenWidget(widget))
                return true;
        }
        return false;
    }

    QList<const ScreenOpenGuard *> m_guards;
};

ScreenOpenGuard::ScreenWork::ScreenWork()
{
    if (!onTheWindowsThread())
        return;
    m_own = true;
    m_was = g_screenWork;
    m_readings = boundedfile::CheckedReading::suspend();
    g_screenWork = true;
}

ScreenOpenGuard::ScreenWork::~ScreenWork()
{
    if (!m_own)
        return;
    g_screenWork = m_was;
    boundedfile::CheckedReading::resume(m_readings);
}

bool ScreenOpenGuard::ScreenWork::underWay()
{
    return onTheWindowsThread() && g_screenWork;
}

ScreenOpenGuard::ScreenOpenGuard()
{
    for (const QString &folder : QIcon::themeSearchPaths() + QIcon::fallbackSearchPaths()) {
        if (folder.startsWith(QLatin1Char(':')))
            continue;
        const QString real = resolvedPathOf(folder);
        if (!real.isEmpty())
            m_themeFolders << real;
    }
    ScreenOpenDeliveries::instance().add(this);
}

ScreenOpenGuard::~ScreenOpenGuard()
{
    ScreenOpenDeliveries::instance().remove(this);
}

void ScreenOpenGuard::reset()
{
    m_taken = 0;
    m_counted.clear();
    m_said.clear();
}

void ScreenOpenGuard::refused(const QString &name, const QString &reason) const
{
    if (m_said.contains(name))
        return;
    m_said.insert(name);
    const QString message
            = guardText(QT_TRANSLATE_NOOP("ScreenOpenGuard", "The file %1 is not opened for the screen: %2"))
                      .arg(QDir::toNativeSeparators(name), reason);
    qCWarning(lcScreen).noquote() << message;
    if (!tell)
        return;
    // Said after the call of Qt that met it (a layout, a paint) has returned.
    const std::function<void(const QString &)> say = tell;
    QTimer::singleShot(0, QCoreApplication::instance(), [say, message] { say(message); });
}

QAbstractFileEngine *ScreenOpenGuard::create(const QString &fileName) const
{
    // Qt asks from every thread, and again for the names the guard looks at itself. The guard's
    // state is the window thread's: another thread is turned away before it reads any of it.
    if (!onTheWindowsThread() || m_inside || fileName.isEmpty() || fileName.startsWith(QLatin1Char(':')))
        return nullptr;
    m_inside = true;
    QAbstractFileEngine *engine = check(fileName);
    m_inside = false;
    return engine;
}

QAbstractFileEngine *ScreenOpenGuard::check(const QString &fileName) const
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return nullptr; // nothing there (Qt fails on its own), or a folder
    const QString name = fileName;
    const ScreenOpenGuard *guard = this;
    if (!S_ISREG(st.st_mode)) {
        return new ScreenGuardedEngine(QAbstractFileEngine::create(fileName), [guard, name](QIODevice::OpenMode) {
            if (onTheWindowsThread() && ScreenOpenDeliveries::instance().lives(guard))
                guard->refused(name,
                               boundedfile::reasonText(boundedfile::Status::NotRegular, boundedfile::kMaxUiFileBytes));
            return false;
        });
    }
    // The program's and the operator's own files: only what Qt opens for the screen is a picture
    // of the screen's.
    if (!ScreenWork::underWay() || boundedfile::CheckedReading::active())
        return nullptr;
    // What picture it holds, by its first bytes, else by its suffix. (Qt's own image reader is no
    // help here: Qt may ask with its image plugins' lock held, as a QImageWriter does.)
    if (pictureKindOf(pictureHeaderOf(fileName, st, 512), suffixOf(fileName)) == PictureKind::None)
        return nullptr; // no picture
    const QString real = resolvedPathOf(fileName);
    if (copiesFolder) {
        const QString copies = resolvedPathOf(copiesFolder());
        if (isInsideFolder(real, copies))
            return nullptr; // counted where it was checked
    }
    for (const QString &folder : m_themeFolders) {
        if (isInsideFolder(real, folder))
            return nullptr;
    }
    // Decided as Qt opens it: a look at the name (a QFileInfo) decodes nothing, and writing
    // decodes nothing either.
    return new ScreenGuardedEngine(QAbstractFileEngine::create(fileName), [guard, name](QIODevice::OpenMode mode) {
        if (!(mode & QIODevice::ReadOnly) || !onTheWindowsThread() || !ScreenOpenDeliveries::instance().lives(guard)
            || !ScreenWork::underWay() || boundedfile::CheckedReading::active())
            return true;
        QString reason;
        if (guard->mayRead(name, &reason))
            return true;
        guard->refused(name, reason);
        return false;
    });
}

bool ScreenOpenGuard::mayRead(const QString &name, QString *reason) const
{
    struct stat st;
    if (::stat(QFile::encodeName(name).constData(), &st) != 0)
        return true; // gone: Qt's own opening fails
    if (!S_ISREG(st.st_mode)) {
        // Swapped for a FIFO or a device since it was looked at.
        *reason = boundedfile::reasonText(boundedfile::Status::NotRegular, boundedfile::kMaxUiFileBytes);
        return false;
    }
    // The same file, unchanged, decodes to the same picture: counted once until the next screen.
    const QString identity = QStringLiteral("%1|%2|%3|%4|%5.%6")
                                     .arg(resolvedPathOf(name))
                                     .arg(quint64(st.st_dev))
                                     .arg(quint64(st.st_ino))
                                     .arg(qint64(st.st_size))
                                     .arg(qint64(st.st_mtim.tv_sec))
                                     .arg(qint64(st.st_mtim.tv_nsec));
    if (m_counted.contains(identity))
        return true;
    QByteArray header = pictureHeaderOf(name, st, kMaxHeaderBytes);
    const PictureKind kind = pictureKindOf(header, suffixOf(name));
    if (kind == PictureKind::None)
        return true; // no picture any more
    if (kind == PictureKind::Unsized) {
        *reason = guardText(QT_TRANSLATE_NOOP("ScreenOpenGuard",
                                              "It is a picture whose size cannot be read before it is "
                                              "decoded (only PNG, JPEG, BMP, GIF and PNM are read)."));
        return false;
    }
    const QSize size = pictureSizeOf(header);
    if (!size.isValid() || size.isEmpty()) {
        *reason = guardText(QT_TRANSLATE_NOOP("ScreenOpenGuard", "Its size cannot be read from its header."));
        return false;
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 used = screenPixels ? screenPixels() : 0;
    if (pixels > storedpicture::kMaxScreenPixels - used - m_taken) {
        *reason = guardText(QT_TRANSLATE_NOOP("ScreenOpenGuard",
                                              "Qt would decode its %1 x %2 pixels, past what the screen's other "
                                              "pictures leave of the limit of %3 pixels (%4 x %5)."))
                          .arg(size.width())
                          .arg(size.height())
                          .arg(storedpicture::kMaxScreenPixels)
                          .arg(storedpicture::kMaxScreenPixelsWidth)
                          .arg(storedpicture::kMaxScreenPixelsHeight);
        return false;
    }
    m_taken += pixels;
    m_counted.insert(identity);
    return true;
}
