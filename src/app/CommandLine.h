#pragma once

#include <QString>
#include <QStringList>

namespace app
{

// What the player was asked for on its command line:
//   dashplay [FOLDER]     start, and list and play the recordings below FOLDER
//   dashplay [FILE]       start, list the recordings of FILE's folder and play FILE
//   dashplay --help       print the usage and exit
//   dashplay --version    print the version and exit
// "--" ends the options, so a path may start with "-".
struct CommandLine {
    QString path; // the folder or recording named; what it is is the caller's to find out
    bool help = false;
    bool version = false;
    QString error; // non-empty: the arguments are wrong; the text says why
};

// Reads the arguments after the program name. Qt's own options (-platform
// ...) must be gone already; QApplication removes them.
CommandLine ParseCommandLine(const QStringList &arguments);

// Whether the raw arguments (Qt's options still among them) can be answered
// before any window system is touched: --help, -h, --version, or a long
// option ("--name") that neither the player nor Qt knows. Single-dash
// options are left to Qt.
bool AnsweredWithoutWindow(const QStringList &arguments);

// The text --help prints (ends with a line feed).
QString UsageText(const QString &program);

} // namespace app
