#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace cli
{

// The arguments of one command, read by QCommandLineParser. Every command
// answers --help with its usage, options and notes on stdout (status 0), and
// reports a wrong argument in one line that starts with the command's name
// (status 2).
class CommandLine
{
public:
    // command: the name as typed ("card", "skin"); synopsis: the forms of the
    // command after "dashplay-cli"; summary: one sentence on what it does.
    CommandLine(QString command, QStringList synopsis, QString summary);

    // An option without a value (--pulse) and one with a value (--at SECONDS).
    void AddFlag(const QString &name, const QString &description);
    void AddValue(const QString &name, const QString &valueName, const QString &description);
    // Text shown after the options (the keys a command takes, its formats).
    void SetNotes(const QString &notes) { m_notes = notes; }

    // Reads args (those after the command's name). False when the command
    // ends here, with status set: 0 after --help, 2 after a wrong argument
    // (already reported).
    bool Parse(const QStringList &args, int &status);

    bool IsSet(const QString &name) const { return m_parser.isSet(name); }
    QString Value(const QString &name) const { return m_parser.value(name); }
    // Every value of an option given more than once.
    QStringList Values(const QString &name) const { return m_parser.values(name); }
    const QStringList &Positional() const { return m_positional; }

    // Reports a wrong use in one line, "COMMAND: PROBLEM (usage: ...)", and
    // returns the status to exit with (2). An empty problem gives the usage.
    int UsageError(const QString &problem = {}) const;
    QString HelpText() const;
    const QString &Command() const { return m_command; }

    // One action of a command that has several ("pack build"): its name and
    // what runs it, given the words after the name.
    struct Action {
        QLatin1String name;
        int (*run)(const CommandLine &line, const QStringList &args);
    };
    // Runs the action the first positional word names; a usage error when it
    // names none of them or is missing.
    int RunAction(std::initializer_list<Action> actions) const;

private:
    QString ParseProblem(const QStringList &args) const;

    struct ValueOption {
        QString name, valueName;
    };
    struct Described {
        QString names, description;
    };
    QString m_command;
    QStringList m_synopsis;
    QString m_summary;
    QString m_notes;
    QCommandLineParser m_parser;
    std::vector<Described> m_options;
    std::vector<ValueOption> m_valueOptions;
    QStringList m_positional;
};

} // namespace cli
