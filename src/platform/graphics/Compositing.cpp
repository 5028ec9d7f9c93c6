/*
 * Decides in two steps whether Qt draws through OpenGL or in software. ChooseGlIntegration looks
 * only for device nodes and leaves its answer in QT_XCB_GL_INTEGRATION. ChooseWebViewCompositing
 * reads that variable later, and creates a context to ask for the renderer's name only if neither
 * variable has settled the matter.
 */
#include "platform/graphics/Compositing.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace platform
{

namespace
{

// GL_RENDERER of the default context, or empty when none can be made.
QByteArray DefaultRendererName()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    // The string belongs to the context, so it is copied before doneCurrent. A null name becomes
    // empty, which IsSoftwareRenderer counts as software.
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray result = name ? QByteArray(name) : QByteArray();
    context.doneCurrent();
    return result;
}

} // namespace

bool IsSoftwareRenderer(const QByteArray &rendererName)
{
    if (rendererName.isEmpty())
        return true;
    const QByteArray name = rendererName.toLower();
    for (const char *software : {"llvmpipe", "softpipe", "software rasterizer", "swrast", "swiftshader"})
        if (name.contains(software))
            return true;
    return false;
}

bool HasGraphicsDevice(const QString &driFolder)
{
    // Device nodes are neither regular files nor folders, so QDir lists them only with the System
    // filter. A missing folder gives an empty list.
    const QStringList nodes =
        QDir(driFolder).entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System);
    return !nodes.isEmpty();
}

bool ChooseGlIntegration()
{
    // A variable set to an empty string counts as set here.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") || qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return false;
    if (HasGraphicsDevice())
        return false;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return true;
}

Compositing ChooseWebViewCompositing()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        return qgetenv("QT_QUICK_BACKEND") == "software" ? Compositing::Software : Compositing::Hardware;
    // Without an OpenGL integration no context can be made: nothing to ask.
    if (qgetenv("QT_XCB_GL_INTEGRATION") != "none" && !IsSoftwareRenderer(DefaultRendererName()))
        return Compositing::Hardware;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return Compositing::Software;
}

} // namespace platform
