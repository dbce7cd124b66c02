#include "pathview/pathviewfactory.h"

#include "engine/engine.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/simglwidget.h"
#include "screen/widgetfactory.h"

namespace {

// The engine keeps no list of executed points yet: the views draw the executed part from the
// current line, and this empty list stands for the points until the engine publishes them.
const QList<Vector3> &noExecutedPoints()
{
    static const QList<Vector3> points;
    return points;
}

} // namespace

void registerPathViewWidget()
{
    WidgetFactory::installMaker(QStringLiteral("SimGLWidget"), [](QWidget *parent) -> QWidget * {
        Engine *engine = WidgetFactory::machineWidgetsEngine();
        GLWidgetManager::instance()->attachEngine(engine);
        return new SimGLWidget(engine ? engine->getPathSegments() : nullptr, &noExecutedPoints(), parent);
    });
}
