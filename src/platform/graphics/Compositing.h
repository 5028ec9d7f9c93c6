#pragma once

#include <QByteArray>
#include <QString>

namespace platform
{

// How the scene of a web view is drawn and put into its window.
enum class Compositing {
    Hardware, // OpenGL on a graphics processor
    Software, // Qt Quick's software renderer
};

// Whether an OpenGL renderer (its GL_RENDERER string) only rasterises on the
// processor, as Mesa's llvmpipe and softpipe do on a machine without a
// graphics processor (a virtual machine, a remote desktop, Xvfb). An empty
// name means that no OpenGL context could be made.
bool IsSoftwareRenderer(const QByteArray &rendererName);

// Whether this machine has a graphics processor that OpenGL can render on:
// a DRM device node in `driFolder` (a render node or a card). Without one,
// every OpenGL context is Mesa's software rasteriser.
bool HasGraphicsDevice(const QString &driFolder = QStringLiteral("/dev/dri"));

// Chooses, before the QGuiApplication is made, whether Qt's X11 windows load
// an OpenGL integration at all. Loading it (GLX, Mesa's DRI driver, its
// rasteriser threads) is a good part of the start-up's time and memory, and
// on a machine without a graphics processor nothing would use it: the web
// views are composited in software there (ChooseWebViewCompositing). A
// QT_XCB_GL_INTEGRATION or QT_QUICK_BACKEND set by the user is left alone.
// Returns whether the integration was turned off.
bool ChooseGlIntegration();

// Chooses how web views are composited, once, after the QGuiApplication
// exists and before the first window is created. A web view in a widget
// window makes Qt compose the whole window through OpenGL; where OpenGL only
// rasterises on the processor, that costs several times what decoding the
// pictures does, so such machines get Qt Quick's software renderer. A
// QT_QUICK_BACKEND chosen by the user is left alone. Returns the choice.
Compositing ChooseWebViewCompositing();

} // namespace platform
