#pragma once

#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QString>
#include <QSurfaceFormat>

class QOpenGLContext;
class QOpenGLShaderProgram;

// The common base of the program's OpenGL views: the one-time GL set-up they share, shader
// programs from the shader resources, and the clear at the start of every frame. Views render with
// OpenGL 2.1 and GLSL 1.20.
class OpenGLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit OpenGLWidget(QWidget *parent = nullptr);
    ~OpenGLWidget() override;

    // The surface format the program gives its views (each view takes it as its own): double
    // buffered, 8 samples a pixel, a 24-bit depth buffer.
    static QSurfaceFormat programFormat();
    // The same without multisampling, for the windows the views are shown in (the program's main
    // makes it the default): a window only copies the views' finished pictures into its own, and
    // every repaint of any widget of such a window composes the window whole. On a software
    // renderer a multisampled window makes each of those compositions some three times as costly.
    static QSurfaceFormat windowFormat();

    int getMaxElementsVertices() const { return maxElementsVertices; }
    bool glReady() const { return initialized; }

    // Whether the context keeps the fixed-function state init sets (shade model, texturing): a
    // desktop context of the compatibility kind; not OpenGL ES, not a core profile.
    static bool hasFixedFunctionState(const QOpenGLContext *context);

    // GL_MAX_ELEMENTS_VERTICES made even, as stored by init.
    static int evenVertexLimit(int reported) { return reported % 2 != 0 ? reported - 1 : reported; }

protected:
    virtual void createPrograms() = 0;
    virtual void createBuffers() = 0;
    virtual void reloadData() { }

    // The shared set-up; the subclass calls it from initializeGL with its GL functions resolved.
    void init();
    // A linked program of the resources ":/<vertexName>.vert" and ":/<fragmentName>.frag"; owned by
    // the caller, returned even when it failed to build (the failure is logged).
    QOpenGLShaderProgram *makeProgram(const QString &vertexName, const QString &fragmentName);
    // Clears colour and depth and sets the depth test for a frame.
    void prepareFrame();

    int maxElementsVertices = 0;
    bool initialized = false;
    QOpenGLVertexArrayObject vao;

private:
    void setFixedFunctionState();
};
