#pragma once
// CliOptions: the command line of quorvane-cli (subcommands, their options and help texts) and its parsing.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::cli {

// Exit codes of the program.
enum Exit : int {
    ExitOk = 0,
    ExitUsage = 1,   // the command line, or a missing log-in
    ExitRefused = 2, // the service answered no
    ExitTimeout = 3, // nothing came in the time given
    ExitNetwork = 4, // no usable answer from the service
    ExitNoCode = 5,  // an SMS came, but no code could be taken out of it
    ExitUnknown = 6, // a rent, send or money move got no answer: it may have been done
};

// One command line, parsed. Options are stored without their leading dashes.
struct CliArgs {
    QString command;               // "" when none was given
    QStringList args;              // the command's positional arguments
    QMap<QString, QString> values; // options with a value
    QSet<QString> flags;           // options without one
    bool help = false;             // --help, -h or the command "help"
    QString error;                 // empty when the line is well formed

    bool has(const QString &name) const { return values.contains(name) || flags.contains(name); }
    QString value(const QString &name) const { return values.value(name); }
};

// Parses the arguments after the program name. Options may stand before or after the command, as
// "--name value" or "--name=value"; "--" ends the options. Unknown options, options the command does not
// take, missing values and a wrong count of positional arguments leave a text in error.
CliArgs parseArgs(const QStringList &arguments);

// The commands, in the order the help lists them.
QStringList commandNames();
// The general help, and the help of one command (empty for an unknown name).
QString generalHelp();
QString commandHelp(const QString &command);

// An option's value read as a whole number within [min, max]; the error names the option.
std::optional<int> intOption(const CliArgs &a, const QString &name, int min, int max, QString *error);

} // namespace qv::cli
