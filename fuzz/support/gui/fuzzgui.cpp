#include "support/gui/fuzzgui.h"

#include "base/ui/application.h"
#include "engine/engine.h"
#include "protocol/crc32.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/widgetfactory.h"
#include "scripting/enginescripthost.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_FUZZ_LSAN 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace fuzzgui {

namespace {

// The engine's components without the machine model and without a thread of its own.
class FuzzEngine : public Engine
{
public:
    FuzzEngine() { createObjects(); }
};

void quietGuiHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void initGuiQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static KestrinApplication *app = nullptr;
    if (app)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietGuiHandler);
    // The program's own application object, so the screen's work is told as in the program.
    app = new KestrinApplication(argc, argv);
#ifdef KESTRIN_FUZZ_LSAN
    // Qt 5.15 never frees the offscreen platform's screens, and fontconfig keeps what its first
    // font lookup allocates for the process: both are the libraries' own, made once here, and
    // LeakSanitizer passes over them rather than report them as the first input's leak.
    for (QScreen *screen : QGuiApplication::screens()) {
        __lsan_ignore_object(screen);
        __lsan_ignore_object(screen->handle());
    }
    {
        __lsan::ScopedDisabler fontsOnce;
        QLabel text(QStringLiteral("Kestrin"));
        text.grab();
    }
#endif
    // Bindings answer their defaults and send nowhere; the machine widgets (G-code list, MDI line,
    // offset table, ...) read an engine that was never started.
    // Both live as long as the process: their destructors would run after the application's.
    InputBinding::useAdapter(new EngineUiAdapter(nullptr, nullptr));
    // Every engine has its script objects, as the program's has.
    installEngineScriptHost();
    WidgetFactory::useEngine(new FuzzEngine);
}

namespace {

QByteArray pngFile(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray littleEndian(quint32 v)
{
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

void enterSheetPictureFolder()
{
    static QTemporaryDir *folder = nullptr;
    if (folder) {
        QDir::setCurrent(folder->path());
        return;
    }
    folder = new QTemporaryDir;
    const QDir dir(folder->path());
    ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600);
    QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero")));
    dir.mkdir(QStringLiteral("folder"));
    // The FIFO's name as Qt reads "fi\66 o" (a hex escape takes no space after it).
    ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fif o"))).constData(), 0600);
    writeFile(dir.filePath(QStringLiteral("budget.png")), pngFile(4096, 2048));
    // A small file of a large picture: 6000 x 6000, past the budget.
    writeFile(dir.filePath(QStringLiteral("big6000.png")), pngFile(6000, 6000));
    writeFile(dir.filePath(QStringLiteral("small.png")), pngFile(3, 2));
    // A header of 16000 x 16000 and an image that does not follow: only a decoder would find out.
    const QByteArray ihdr = QByteArray("IHDR") + bigEndian(16000) + bigEndian(16000) + QByteArray("\x08\x02\0\0\0", 5);
    const QByteArray idat = QByteArray("IDAT") + QByteArray(16, '\0');
    const QByteArray past = QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr))
                            + bigEndian(16) + idat + bigEndian(crc32(idat)) + bigEndian(0) + QByteArray("IEND")
                            + bigEndian(crc32(QByteArray("IEND")));
    writeFile(dir.filePath(QStringLiteral("past.png")), past);
    const QByteArray ico = QByteArray("\0\0\1\0\1\0", 6) + QByteArray("\1\1\0\0\1\0\x20\0", 8)
                           + littleEndian(quint32(past.size())) + littleEndian(22) + past;
    writeFile(dir.filePath(QStringLiteral("lying.ico")), ico);
    QDir::setCurrent(folder->path());
}

void paint(QWidget *widget)
{
    // The layouts settle first, as they do in the program before anything is painted or saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    widget->ensurePolished();
    widget->grab();
}

} // namespace fuzzgui
