// The machine-control program.
#include "config/datapaths.h"
#include "config/ui/profilesdialog.h"
#include "device/devicedelegat.h"
#include "diagnostics/crashhandler.h"
#include "engine/engine.h"
#include "link/zerbindescriptor.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowlog.h"
#include "mainwindow/profilestart.h"
#include "pathview/pathviewfactory.h"
#include "scripting/enginescripthost.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QMetaType>
#include <QStyleFactory>
#include <QSurfaceFormat>
#include <QTimer>

#include <memory>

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
    settings.reporterProgram = QDir(applicationDir()).filePath(QStringLiteral("crash_reporter.exe"));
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    // The engine makes its script objects through the script host: installed before any engine.
    installEngineScriptHost();

    QSurfaceFormat format;
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSamples(8);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);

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

    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaTypeStreamOperators<QList<QString>>("QList<QString>");

    installCrashHandler(Engine::getInstance());
    // Screens build the real tool-path view from here on.
    registerPathViewWidget();

    // The profile choice (the stored default profile, or the dialog) runs once the event loop
    // runs, after the locale, the value types and the crash layer above are in place: the
    // default profile's start loads its configuration at once.
    QTimer::singleShot(0, profiles.get(), [p = profiles.get()] { p->show(); });

    const int code = app.exec();
    crashhandler::uninstall();
    app.removeEventFilter(window.get());
    profiles.reset();
    window.reset();
    lock.unlock();
    return code;
}
