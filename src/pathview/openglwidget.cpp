/*
 * Sets up the OpenGL side that the path views share: surface format, shader programs, vertex array
 * and basic drawing state. The constructor asks for the format, and init, which needs a current
 * context, binds the vertex array, lets the subclass build its programs and buffers through
 * createPrograms and createBuffers, sets the state and loads the data last. Subclasses get their
 * shaders from makeProgram and can begin a frame with prepareFrame.
 */
#include "pathview/openglwidget.h"

#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "pathview/pathviewcolors.h"

#include <QFile>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>
#if !QT_CONFIG(opengles2)
#include <QOpenGLFunctions_1_1>
#endif

Q_LOGGING_CATEGORY(lcOpenGLView, "kestrin.pathview")

// The shaders live in this static library's resources, which are registered on first use.
static void initShaderResources()
{
    // The static local makes the registration run once, however many widgets are built.
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside the
    // anonymous one.
    static const bool done = [] {
        Q_INIT_RESOURCE(pathviewshaders);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QString readShader(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QSurfaceFormat OpenGLWidget::programFormat()
{
    QSurfaceFormat format;
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSamples(8);
    format.setDepthBufferSize(24);
    return format;
}

// QOpenGLWidget draws into a framebuffer of its own, where the multisampling takes place, so the
// window needs no samples.
QSurfaceFormat OpenGLWidget::windowFormat()
{
    QSurfaceFormat format = programFormat();
    format.setSamples(0);
    return format;
}

OpenGLWidget::OpenGLWidget(QWidget *parent) : QOpenGLWidget(parent, Qt::WindowFlags())
{
    initShaderResources();
    // The format has to be set before the widget is first shown, as the context is created with
    // it.
    setFormat(programFormat());
}

OpenGLWidget::~OpenGLWidget()
{
    // The vertex array belongs to the context, which must be current to delete it. A widget that
    // was never initialised has nothing to free.
    if (vao.isCreated() && context()) {
        makeCurrent();
        vao.destroy();
        doneCurrent();
    }
}

void OpenGLWidget::init()
{
    QOpenGLFunctions *gl = context()->functions();
    const auto *version = reinterpret_cast<const char *>(gl->glGetString(GL_VERSION));
    qCDebug(lcOpenGLView) << "OpenGL Version:" << (version ? version : "");

    // Stays 0 if the context does not know the query, as a failing glGetIntegerv leaves its target
    // untouched.
    GLint maxVertices = 0;
    gl->glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &maxVertices);
    maxElementsVertices = evenVertexLimit(maxVertices);

    const QColor bg = pathviewcolors::orBlack(colorpalettes::pathViewBackgroundColor());
    gl->glClearColor(float(bg.redF()), float(bg.greenF()), float(bg.blueF()), float(bg.alphaF()));

    // A repeated init keeps the existing array. It is bound before createBuffers so that attribute
    // settings made there are recorded in it.
    if (!vao.isCreated())
        vao.create();
    vao.bind();

    createPrograms();
    createBuffers();

    gl->glEnable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    setFixedFunctionState();
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Set once programs, buffers and state exist, and before reloadData, which therefore already
    // finds it true.
    initialized = true;
    reloadData();
}

bool OpenGLWidget::hasFixedFunctionState(const QOpenGLContext *context)
{
    // OpenGL ES and core profiles have no shade model and no texture switch; there the calls
    // would only raise GL errors.
    return context && !context->isOpenGLES() && context->format().profile() != QSurfaceFormat::CoreProfile;
}

void OpenGLWidget::setFixedFunctionState()
{
#if !QT_CONFIG(opengles2)
    // Smooth shading and texturing switched on as a fixed-function context keeps them; the
    // shaders do their own shading, so a context without this state draws the same.
    if (!hasFixedFunctionState(context()))
        return;
    auto *legacy = context()->versionFunctions<QOpenGLFunctions_1_1>();
    if (!legacy || !legacy->initializeOpenGLFunctions())
        return;
    legacy->glShadeModel(GL_SMOOTH);
    legacy->glEnable(GL_TEXTURE_2D);
#endif
}

// Returns a program even when reading, compiling or linking failed; the failure shows only in the
// log. The program has no parent, so the caller owns it.
QOpenGLShaderProgram *OpenGLWidget::makeProgram(const QString &vertexName, const QString &fragmentName)
{
    bool ok = false;
    const QString vertexSource = readShader(vertexShaderPath(vertexName), &ok);
    if (!ok)
        qCWarning(lcOpenGLView) << "Read vertex shader error" << vertexName;
    const QString fragmentSource = readShader(fragmentShaderPath(fragmentName), &ok);
    if (!ok)
        qCWarning(lcOpenGLView) << "Read fragment shader error" << fragmentName;

    auto *program = new QOpenGLShaderProgram();
    program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource);
    program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    program->link();
    if (!program->log().isEmpty())
        qCWarning(lcOpenGLView) << Q_FUNC_INFO << vertexName << fragmentName << program->log();
    return program;
}

void OpenGLWidget::prepareFrame()
{
    QOpenGLFunctions *gl = context()->functions();
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL state outlives a frame, so depth settings changed while drawing the last one would carry
    // over. With GL_LESS, the first of two fragments at equal depth stays.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glDepthFunc(GL_LESS);
}
