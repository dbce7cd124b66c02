#include "pathview/pathviewfactory.h"

#include "engine/engine.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/simglwidget.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetfactory.h"

void registerPathViewWidget()
{
    WidgetFactory::installMaker(QStringLiteral("SimGLWidget"), [](QWidget *parent) -> QWidget * {
        Engine *engine = WidgetFactory::machineWidgetsEngine();
        GLWidgetManager::instance()->attachEngine(engine);
        auto *view = new SimGLWidget(engine ? engine->getPathSegments() : nullptr,
                                     engine ? engine->getRealTrajectory() : nullptr, parent);
        // The program-wide view controller tells every view the line its engine runs; it follows
        // the program's one engine, so a view built for another engine is left out.
        if (engine && engine == Engine::createdInstance())
            QObject::connect(ViewController::getInstance(), &ViewController::actualGCodeLineChanged_SIG, view,
                             &SimGLWidget::actualGCodeLineChanged_SLOT);
        return view;
    });
}
