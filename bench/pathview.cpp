// The tool-path view's geometry over the 300,000-line surfacing program (the same zig-zag rows
// over a wavy surface as the interpreter benchmark loads): the line pieces of every segment with
// the line bookkeeping, the chunking, and the upload of the chunks into GL vertex buffers on
// Mesa (run under xvfb-run; without a GL context the upload benchmark reports an error).
#include "device/devicedelegat.h"
#include "interpreter/interpreter.h"
#include "params/params.h"
#include "pathview/glwidgetmanager.h"
#include "pathview/openglwidget.h"
#include "pathview/pathgeometry.h"
#include "pathview/simglwidget.h"
#include "segments/pathsegment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

constexpr int kSurfacingLines = 300000;

struct Loaded
{
    DeviceDelegat device;
    Params params;
    PathSegmentList program;
    PathSegmentList motion;
    QList<int> lineIndex;
    std::unique_ptr<Interpreter> interp;
    bool ok = false;

    explicit Loaded(const QString &path)
    {
        params.setDeviceDelegat(&device);
        params.setRefPosition(Vector6());
        interp.reset(new Interpreter(&params, &program, &motion, &lineIndex));
        ok = interp->loadFile(path);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

Loaded *g_loaded = nullptr;

void writeSurfacing(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    out << "G21 G90 G17 F3000\nG0 X0 Y0 Z5\n";
    const int perRow = 500;
    for (int i = 2; i < kSurfacingLines; ++i) {
        const int row = i / perRow;
        const int col = (row % 2 == 0) ? i % perRow : perRow - 1 - i % perRow;
        const double x = col * 0.2;
        const double y = row * 0.5;
        const double z = -1.0 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03);
        out << "G1 X" << QString::number(x, 'f', 3) << " Y" << QString::number(y, 'f', 3) << " Z"
            << QString::number(z, 'f', 4) << '\n';
    }
}

// What a view's rebuild does before it touches GL.
void BM_PathGeometry(benchmark::State &state)
{
    if (!g_loaded->ok)
        state.SkipWithError("load failed");
    pathgeometry::PathGroups groups;
    for (auto _ : state) {
        groups.clear();
        groups.build(pathgeometry::drawnSegmentsOf(g_loaded->program));
        benchmark::DoNotOptimize(groups.group(2).vertexFloats.data());
    }
    state.SetItemsProcessed(state.iterations() * g_loaded->program.size());
    state.counters["floats"] = double(groups.group(2).vertexFloats.size());
}

// The geometry and its upload in chunks, as the view's rebuild makes them.
void BM_PathGeometryAndBuffers(benchmark::State &state)
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!g_loaded->ok || !context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    GLint maxVertices = 0;
    context.functions()->glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &maxVertices);
    const int chunk = pathgeometry::chunkFloats(maxVertices - maxVertices % 2);
    pathgeometry::PathGroups groups;
    for (auto _ : state) {
        groups.clear();
        groups.build(pathgeometry::drawnSegmentsOf(g_loaded->program));
        std::vector<std::unique_ptr<QOpenGLBuffer>> buffers;
        for (const auto &entry : groups.groups()) {
            const auto &floats = entry.second.vertexFloats;
            int offset = 0;
            for (int n : pathgeometry::chunkSizes(int(floats.size()), chunk)) {
                auto b = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
                b->create();
                b->bind();
                b->allocate(floats.data() + offset, n * int(sizeof(float)));
                offset += n;
                buffers.push_back(std::move(b));
            }
        }
        context.functions()->glFinish();
        state.counters["buffers"] = double(buffers.size());
        for (auto &b : buffers)
            b->destroy();
    }
    state.SetItemsProcessed(state.iterations() * g_loaded->program.size());
    context.doneCurrent();
}

// The view itself: its rebuild after a load, from the manager's rebuild until the new path is in
// (built on the pool, its buffers made on this thread), and one frame while the tool moves (drawn
// by the GL driver and read back).
struct ShownView
{
    QList<Vector3> executed;
    SimGLWidget view;
    bool ready = false;

    ShownView() : view(&g_loaded->program, &executed)
    {
        view.resize(800, 600);
        view.show();
        QElapsedTimer t;
        t.start();
        while (!view.glReady() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The view's own first build, once its GL context is there.
        while (GLWidgetManager::instance()->isRebuilding() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ready = view.glReady() && view.context();
    }
};

// The manager's rebuild until every view has its new path: the views build on the pool and take
// the result back on this thread.
void rebuildViewsAndWait()
{
    GLWidgetManager *manager = GLWidgetManager::instance();
    manager->minMaxPositionsChanged_SLOT(Vector6(0, 0, -2, 0, 0, 0), Vector6(100, 300, 5, 0, 0, 0));
    QElapsedTimer t;
    t.start();
    while (manager->isRebuilding() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ViewRebuildToReady(benchmark::State &state)
{
    ShownView shown;
    if (!g_loaded->ok || !shown.ready) {
        state.SkipWithError("no OpenGL view (run under xvfb-run)");
        return;
    }
    GLWidgetManager *manager = GLWidgetManager::instance();
    int ready = 0;
    const QMetaObject::Connection c
            = QObject::connect(manager, &GLWidgetManager::trajectoryViewReady_SIG, [&ready] { ++ready; });
    for (auto _ : state)
        rebuildViewsAndWait();
    QObject::disconnect(c);
    if (ready != int(state.iterations()))
        state.SkipWithError("the view did not report ready");
}

void BM_ViewFrameWhileToolMoves(benchmark::State &state)
{
    ShownView shown;
    if (!g_loaded->ok || !shown.ready) {
        state.SkipWithError("no OpenGL view (run under xvfb-run)");
        return;
    }
    rebuildViewsAndWait();
    shown.view.setStandardView(6);
    int i = 0;
    for (auto _ : state) {
        shown.view.scene.toolPosition = QVector3D(float(i % 500) * 0.2f, float(i / 500) * 0.5f, 0.0f);
        shown.view.lineNrChanged(i++ * 37 % 300000);
        // Renders the frame and reads it back (800 x 600): an upper bound of the frame's draw time.
        benchmark::DoNotOptimize(shown.view.grabFramebuffer());
    }
}

BENCHMARK(BM_PathGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathGeometryAndBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewRebuildToReady)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewFrameWhileToolMoves)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The views draw into the surfaces the program gives them (multisampled).
    QSurfaceFormat::setDefaultFormat(OpenGLWidget::programFormat());
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.*.debug=false\nkestrin.*.info=false"));
    registerInterpreterMetaTypes();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("surfacing.nc"));
    writeSurfacing(path);
    Loaded loaded(path);
    g_loaded = &loaded;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
