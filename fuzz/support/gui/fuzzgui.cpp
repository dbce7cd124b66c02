#include "support/gui/fuzzgui.h"

#include "engine/engine.h"
#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/widgetfactory.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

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
    // Bindings answer their defaults and send nowhere; the machine widgets (G-code list, MDI line,
    // offset table, ...) read an engine that was never started.
    // Both live as long as the process: their destructors would run after the application's.
    InputBinding::useAdapter(new EngineUiAdapter(nullptr, nullptr));
    WidgetFactory::useEngine(new FuzzEngine);
}

void paint(QWidget *widget)
{
    widget->ensurePolished();
    widget->grab();
}

} // namespace fuzzgui
