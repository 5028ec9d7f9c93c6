/*
 * Wraps QCommandLineParser so that the commands share one style of help and error lines. A command
 * adds its options first, then calls Parse, and only after a true result reads the positional
 * words or runs an action. Each option is recorded twice, in the parser for reading and in
 * m_options for HelpText, so both have to be kept in step.
 */
#include "support/CommandLine.h"

#include "support/Cli.h"

#include <algorithm>

namespace cli
{

CommandLine::CommandLine(QString command, QStringList synopsis, QString summary)
    : m_command(std::move(command)), m_synopsis(std::move(synopsis)), m_summary(std::move(summary))
{
    // "-at" reads as "--at", never as "-a -t"; options may follow the files.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The description stays empty because HelpText prints from m_options, not from the parser.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QString()));
    m_options.push_back({QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit.")});
}

void CommandLine::AddFlag(const QString &name, const QString &description)
{
    m_parser.addOption(QCommandLineOption(name, description));
    m_options.push_back({QStringLiteral("--") + name, description});
}

void CommandLine::AddValue(const QString &name, const QString &valueName, const QString &description)
{
    m_parser.addOption(QCommandLineOption(name, description, valueName));
    // Remembered so that ParseProblem can name the missing value.
    m_valueOptions.push_back({name, valueName});
    m_options.push_back({QStringLiteral("--%1 %2").arg(name, valueName), description});
}

// Errors win over help: "--help" together with an unknown option ends with status 2. The
// positional words are stored only on success.
bool CommandLine::Parse(const QStringList &args, int &status)
{
    // The parser takes the program's name first.
    if (!m_parser.parse(QStringList{QStringLiteral("dashplay-cli")} + args)) {
        status = UsageError(ParseProblem(args));
        return false;
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        out(HelpText());
        status = 0;
        return false;
    }
    m_positional = m_parser.positionalArguments();
    return true;
}

QString CommandLine::ParseProblem(const QStringList &args) const
{
    // Only the first unknown name is reported, with two dashes even if it was typed with one.
    if (const QStringList unknown = m_parser.unknownOptionNames(); !unknown.isEmpty())
        return QStringLiteral("unknown option --%1").arg(unknown.front());
    // The parser's only other complaint: an option given last without its value.
    for (const ValueOption &o : m_valueOptions)
        if (!args.isEmpty() &&
            (args.back() == QStringLiteral("--") + o.name || args.back() == QStringLiteral("-") + o.name))
            return QStringLiteral("--%1 needs %2").arg(o.name, o.valueName);
    return m_parser.errorText();
}

int CommandLine::RunAction(std::initializer_list<Action> actions) const
{
    // Gives an empty name when there are no words, which leads to the plain usage below.
    const QString name = m_positional.value(0);
    for (const Action &action : actions)
        if (name == action.name)
            return action.run(*this, m_positional.mid(1));
    return UsageError(name.isEmpty() ? QString() : QStringLiteral("no action \"%1\"").arg(name));
}

int CommandLine::UsageError(const QString &problem) const
{
    QStringList forms;
    for (const QString &form : m_synopsis)
        forms << QStringLiteral("dashplay-cli ") + form;
    const QString usage = QStringLiteral("usage: ") + forms.join(QStringLiteral(" | "));
    QString reason = problem;
    // Trailing full stops would stand before the bracket: "no file." becomes "xml: no file (usage:
    // ...)".
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return fail(reason.isEmpty() ? QStringLiteral("%1: %2").arg(m_command, usage)
                                 : QStringLiteral("%1: %2 (%3)").arg(m_command, reason, usage),
                2);
}

// Later forms are indented by seven spaces, the length of "usage: ", so they line up below the
// first.
QString CommandLine::HelpText() const
{
    QString text;
    for (qsizetype i = 0; i < m_synopsis.size(); ++i)
        text += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
                QStringLiteral("dashplay-cli ") + m_synopsis[i] + QLatin1Char('\n');
    text += QLatin1Char('\n') + m_summary + QLatin1Char('\n');
    // The longest option text sets the column: with "--format FORMAT" (15 characters) names are
    // padded to 17, so "--pulse" gets 10 spaces.
    qsizetype width = 0;
    for (const Described &o : m_options)
        width = std::max(width, o.names.size());
    text += QStringLiteral("\noptions:\n");
    for (const Described &o : m_options)
        text += QStringLiteral("  ") + o.names.leftJustified(width + 2) + o.description + QLatin1Char('\n');
    if (!m_notes.isEmpty())
        text += QLatin1Char('\n') + m_notes +
                (m_notes.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"));
    return text;
}

} // namespace cli
