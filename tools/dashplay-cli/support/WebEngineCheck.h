#pragma once

#include <QString>
#include <QStringView>

namespace cli
{

// The web engine refuses to start as root with its sandbox on, and then ends
// the whole process without a word. Returns the one line a command prints
// instead ("COMMAND: the web engine does not run ..."), or an empty string
// when the web engine can start here.
QString WebEngineStartProblem(const QString &command);

// True when a skin document holds a control whose window is a web view (a
// map), so that loading it starts the web engine.
bool SkinDocumentNeedsWebEngine(QStringView document);

} // namespace cli
