#include "support/gui/fuzzgui.h"

#include "engine/engine.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/widgetfactory.h"
#include "scripting/enginescripthost.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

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
    static QApplication *app = nullptr;
    if (app)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietGuiHandler);
    app = new QApplication(argc, argv);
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

void paint(QWidget *widget)
{
    // The layouts settle first, as they do in the program before anything is painted or saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    widget->ensurePolished();
    widget->grab();
}

} // namespace fuzzgui
