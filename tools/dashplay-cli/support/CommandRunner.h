#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <string_view>

namespace cli
{

// Makes the application object a command needs before it runs.
using ApplicationMaker = std::unique_ptr<QCoreApplication> (*)(int &argc, char **argv);

// Files and numbers only: a QCoreApplication.
std::unique_ptr<QCoreApplication> CoreApplication(int &argc, char **argv);
// Draws with QPainter: a QGuiApplication, offscreen (GuiApplication.cpp).
std::unique_ptr<QCoreApplication> GuiApplication(int &argc, char **argv);
// Builds windows (skinned dialogs, the player): a QApplication, offscreen
// (WidgetsApplication.cpp).
std::unique_ptr<QCoreApplication> WidgetsApplication(int &argc, char **argv);

struct Command {
    const char *name;
    int (*run)(const QStringList &args);
    ApplicationMaker application;
};

// Runs command with the process's arguments (argv[1] is its name): makes its
// application object, keeps the toolkit's own notes off stderr
// (QT_LOGGING_RULES lets them through for debugging) and turns running out of
// memory into a one-line failure. Returns the exit status.
int RunCommand(const Command &command, int argc, char **argv);

// The command of `commands` called name, or none.
template <std::size_t N> const Command *FindCommand(const Command (&commands)[N], const char *name)
{
    for (const Command &c : commands)
        if (name && std::string_view(name) == c.name)
            return &c;
    return nullptr;
}

} // namespace cli
