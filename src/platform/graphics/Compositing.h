#pragma once

#include <QByteArray>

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

// Chooses how web views are composited, once, after the QGuiApplication
// exists and before the first window is created. A web view in a widget
// window makes Qt compose the whole window through OpenGL; where OpenGL only
// rasterises on the processor, that costs several times what decoding the
// pictures does, so such machines get Qt Quick's software renderer. A
// QT_QUICK_BACKEND chosen by the user is left alone. Returns the choice.
Compositing ChooseWebViewCompositing();

} // namespace platform
