// The machine-control program.
#include "base/heaptrim.h"
#include "base/ui/application.h"
#include "config/datapaths.h"
#include "config/ui/profilesdialog.h"
#include "device/devicedelegat.h"
#include "diagnostics/crashhandler.h"
#include "engine/engine.h"
#include "link/zerbindescriptor.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowlog.h"
#include "mainwindow/profilestart.h"
#include "pathview/openglwidget.h"
#include "pathview/pathviewfactory.h"
#include "scripting/enginescripthost.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QMetaType>
#include <QMutex>
#include <QStyleFactory>
#include <QSurfaceFormat>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Names the single-instance lock; one per user on the machine.
QString lockFilePath()
{
    return QDir::temp().filePath(QStringLiteral("kestrin-%1.lock").arg(QString::fromLocal8Bit(qgetenv("USER"))));
}

void installCrashHandler(Engine *engine)
{
    crashhandler::Settings settings;
    settings.dumpDir = profilesDir();
    // No crash reporter program ships on this platform: the handler names the dump and says how
    // to report the crash.
    settings.workingDir = applicationDir();
    // Queued into the engine thread (or direct there): the request leaves the crashing thread
    // alone and is made, bounded, by the crash layer's own thread.
    settings.requestEStop = [engine] {
        Q_EMIT engine->setState_SIG(EStop);
    };
    crashhandler::install(settings);

    crashhandler::setProfileDir(currentProfileName().isEmpty() ? QString() : profileDir());
    QObject::connect(engine, &Engine::setProfile_SIG, engine,
                     [] { crashhandler::setProfileDir(currentProfileName().isEmpty() ? QString() : profileDir()); });
    if (DeviceDelegat *device = engine->getDeviceDelegat()) {
        QObject::connect(device, &DeviceDelegat::connectionFinished_SIG, engine, [device](ConnectionResult result) {
            crashhandler::setControllerMac(
                    result == crOk && device->isConnected() ? device->getDeviceDescriptor().macText() : QString());
        });
        QObject::connect(device, &DeviceDelegat::deviceDisconnected_SIG, engine,
                         [] { crashhandler::setControllerMac(QString()); });
    }
}

// What Qt logs while the application object is made is held back: when no display can be
// opened, Qt ends the program with an abort after a few lines that speak of reinstalling; the
// operator gets one line that says what to do instead, and an exit code, not an abort.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QMutex g_heldMutex;
std::vector<HeldMessage> g_held;
bool g_displayRefused = false;

void holdApplicationStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker lock(&g_heldMutex);
    if (text.contains(QLatin1String("could not connect to display")))
        g_displayRefused = true;
    if (type != QtFatalMsg) {
        g_held.push_back({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (g_displayRefused && display.isEmpty()) {
        std::fputs("kestrin: no display: set DISPLAY, or run under a virtual display (for example with xvfb-run)\n",
                   stderr);
    } else if (g_displayRefused) {
        std::fprintf(stderr,
                     "kestrin: cannot open the display \"%s\": set DISPLAY to a display that runs, or run under a "
                     "virtual display (for example with xvfb-run)\n",
                     display.constData());
    } else {
        // Another reason (a platform plug-in that cannot load): Qt's own lines say which.
        for (const HeldMessage &held : g_held)
            std::fprintf(stderr, "%s\n", held.text.toLocal8Bit().constData());
        std::fprintf(stderr, "kestrin: %s\n", text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
    std::_Exit(1);
}

// Gives back the held lines, now that the application object exists.
void releaseApplicationStartMessages(QtMessageHandler previous)
{
    qInstallMessageHandler(previous);
    std::vector<HeldMessage> held;
    {
        QMutexLocker lock(&g_heldMutex);
        held.swap(g_held);
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        previous(message.type, context, message.text);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread: a reload of a large program gives its large buffers back to the system.
    heaptrim::mapLargeBlocksApart();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    const QtMessageHandler previousHandler = qInstallMessageHandler(holdApplicationStartMessage);
    KestrinApplication app(argc, argv);
    releaseApplicationStartMessages(previousHandler);
    // The engine makes its script objects through the script host: installed before any engine.
    installEngineScriptHost();

    QSurfaceFormat::setDefaultFormat(OpenGLWidget::windowFormat());

    qCDebug(lcMainWindow) << Q_FUNC_INFO << "style keys:" << QStyleFactory::keys();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QLockFile lock(lockFilePath());
    if (!lock.tryLock(100)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kestrin"), QObject::tr("Kestrin already running.\n"),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }

    QCoreApplication::setApplicationName(QStringLiteral("Kestrin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvern.com"));

    auto window = std::make_unique<MainWindow>();
    app.installEventFilter(window.get());
    std::unique_ptr<ProfilesDialog> profiles = makeProfileStart(window.get(), Engine::getInstance());
    if (!profiles) {
        // No profiles folder: nothing can be chosen. The engine the window made stops first.
        Engine::getInstance()->stop(StopActSource(ActSource(ActSourceType::profileDialogStopEvent, 0),
                                                  ActSource(ActSourceType::none, 0),
                                                  ActStopReason::closeProfileDialog));
        app.removeEventFilter(window.get());
        return 1;
    }

    qCDebug(lcMainWindow) << "current locale:" << QLocale(QString()).name();
    QLocale::setDefault(QLocale(QLocale::C, QLocale::AnyCountry));

    installCrashHandler(Engine::getInstance());
    // Screens build the real tool-path view from here on.
    registerPathViewWidget();

    // The profile choice (the stored default profile, or the dialog) runs once the event loop
    // runs, after the locale and the crash layer above are in place (the engine registered the
    // value types when the window made it): the default profile's start loads its configuration
    // at once.
    QTimer::singleShot(0, profiles.get(), [p = profiles.get()] { p->show(); });

    const int code = app.exec();
    crashhandler::uninstall();
    app.removeEventFilter(window.get());
    profiles.reset();
    window.reset();
    lock.unlock();
    return code;
}
