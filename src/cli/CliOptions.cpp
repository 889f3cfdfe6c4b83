#include "cli/CliOptions.h"
#include "core/platform/TextUtil.h"

#include <QList>

namespace qv::cli {

namespace {

struct OptionDef {
    const char *name;
    const char *valueName; // null: a flag
    const char *help;
};

struct CommandDef {
    const char *name;
    const char *synopsis;
    const char *summary;
    const char *details;
    QList<OptionDef> options;
    int minArgs;
    int maxArgs; // -1: no limit
};

const QList<OptionDef> &globalOptions() {
    static const QList<OptionDef> options = {
        {"host", "[https://]HOST[:PORT]",
         "the service host; default: the session's host, or at log-in the program's host list "
         "(quorvane.ini, where the client reads it) probed like the client does"},
        {"json", nullptr, "one JSON object per result line"},
        {"session", "FILE", "the session file; default: $XDG_CONFIG_HOME/quorvane/cli-session.json"},
        {"config-dir", "DIR",
         "the folder holding client.cfg; default: the client's (the program's folder, or ~/.config/quorvane "
         "when installed)"},
        {"keys", "TEXT",
         "code keywords, separated by commas (default: client.cfg, else 验证码,校检码,激活码)"},
        {"code-type", "N", "0 a code is digits only, 1 digits and letters (default: client.cfg, else 0)"},
        {"help", nullptr, "this help; with a command, the command's help"},
    };
    return options;
}

const QList<CommandDef> &commands() {
    static const QList<CommandDef> defs = {
        {"login",
         "login USER",
         "log in and keep the session for the later commands",
         "The password is read from the environment variable QUORVANE_PASSWORD when it is set, otherwise as "
         "one\n"
         "line from standard input (not echoed on a terminal). It is never taken from the command line and "
         "never\n"
         "stored: the session file (readable by its owner only) keeps the user name, the service host and "
         "the\n"
         "service's session cookie.",
         {},
         1,
         1},
        {"info", "info", "show the account figures", "", {}, 0, 0},
        {"projects",
         "projects [--search TEXT] [--type N] [--favourites] [--page N]",
         "list the service's projects",
         "30 projects a page; the page line goes to standard error.",
         {{"search", "TEXT", "only projects whose name holds TEXT"},
          {"type", "N", "0 receive SMS, 1 send SMS, 2 both"},
          {"favourites", nullptr, "only the favourites"},
          {"page", "N", "the page to show (default 1)"}},
         0,
         0},
        {"rent",
         "rent --project PID [--count N] [--operator N] [--province ID] [--city ID] [--number NUM]",
         "rent numbers for a project and print them",
         "The request reaches the service once; nothing resends it. The numbers stay rented until released.",
         {{"project", "PID", "the project"},
          {"count", "N", "how many numbers, 1 to 10 (default 1)"},
          {"operator", "N", "0 any (default), 1 电信, 2 移动, 3 联通, 4 170虚拟运营商"},
          {"province", "ID", "only numbers of this province"},
          {"city", "ID", "only numbers of this city"},
          {"number", "NUM", "this particular number (11 digits)"}},
         0,
         0},
        {"wait",
         "wait NUMBER [--project PID] [--timeout SECONDS]",
         "wait for the SMS of a rented number and print it and its code",
         "Polls the service like a number task of the client, at the polling period of client.cfg (default 3 "
         "s).\n"
         "Prints the SMS text, then the code alone on the last line. Exits 0 with a code, 5 when the SMS "
         "holds no\n"
         "code, 3 when nothing came in time, 4 when the service could not be asked. Releases nothing.\n"
         "--project defaults to the project the number was rented for with this session.",
         {{"project", "PID", "the project the number was rented for"},
          {"timeout", "SECONDS",
           "give up after this long (default and longest 300: a task ends after 5 minutes)"}},
         1,
         1},
        {"release",
         "release NUMBER... | --all",
         "release rented numbers",
         "",
         {{"all", nullptr, "release every number of the account"}},
         0,
         -1},
        {"blacklist",
         "blacklist NUMBER [--project PID]",
         "blacklist a number for a project (it is released)",
         "--project defaults to the project the number was rented for with this session.",
         {{"project", "PID", "the project"}},
         1,
         1},
        {"send",
         "send NUMBER --to RECEIVER --text TEXT [--project PID] [--timeout SECONDS]",
         "send an SMS from a rented number and follow its delivery",
         "Exits 0 once the service reports the SMS delivered, 2 when it refuses or reports a failed "
         "delivery.\n"
         "--project defaults to the project the number was rented for with this session.",
         {{"to", "RECEIVER", "one of the project's receiving numbers"},
          {"text", "TEXT", "the SMS text"},
          {"project", "PID", "the project"},
          {"timeout", "SECONDS", "give up following the delivery after this long (default 300)"}},
         1,
         1},
        {"logout", "logout", "forget the session (removes the session file)", "", {}, 0, 0},
        {"help", "help [COMMAND]", "show the help of a command", "", {}, 0, 1},
    };
    return defs;
}

const CommandDef *findCommand(const QString &name) {
    for (const CommandDef &c : commands())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

const OptionDef *findIn(const QList<OptionDef> &list, const QString &name) {
    for (const OptionDef &o : list)
        if (name == QLatin1String(o.name)) return &o;
    return nullptr;
}

// Any command's option of that name: options are read before the command is known.
const OptionDef *findAnywhere(const QString &name) {
    if (const OptionDef *o = findIn(globalOptions(), name)) return o;
    for (const CommandDef &c : commands())
        if (const OptionDef *o = findIn(c.options, name)) return o;
    return nullptr;
}

bool isPasswordOption(const QString &name) {
    const QString n = name.toLower();
    return n == QLatin1String("password") || n == QLatin1String("pwd") || n == QLatin1String("pass") ||
           n == QLatin1String("p");
}

QString optionLines(const QList<OptionDef> &options) {
    QString text;
    for (const OptionDef &o : options) {
        QString left = QStringLiteral("  --") + QLatin1String(o.name);
        if (o.valueName) left += QLatin1Char(' ') + QLatin1String(o.valueName);
        text += left.leftJustified(24) + QLatin1Char(' ') + QString::fromUtf8(o.help) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QStringList commandNames() {
    QStringList names;
    for (const CommandDef &c : commands())
        names << QLatin1String(c.name);
    return names;
}

CliArgs parseArgs(const QStringList &arguments) {
    CliArgs a;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("-h")) {
            a.help = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            if (isPasswordOption(arg.mid(1))) {
                a.error =
                    QStringLiteral("the password is never taken from the command line: give it on standard "
                                   "input or in QUORVANE_PASSWORD");
            } else {
                a.error = QStringLiteral("unknown option %1").arg(arg);
            }
            return a;
        }
        QString name = arg.mid(2);
        std::optional<QString> value;
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (isPasswordOption(name)) {
            a.error =
                QStringLiteral("the password is never taken from the command line: give it on standard input "
                               "or in QUORVANE_PASSWORD");
            return a;
        }
        const OptionDef *known = findAnywhere(name);
        if (!known) {
            a.error = QStringLiteral("unknown option --%1").arg(name);
            return a;
        }
        if (name == QLatin1String("help")) {
            a.help = true;
            continue;
        }
        if (!known->valueName) {
            if (value) {
                a.error = QStringLiteral("--%1 takes no value").arg(name);
                return a;
            }
            a.flags.insert(name);
            continue;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                a.error = QStringLiteral("--%1 needs a value").arg(name);
                return a;
            }
            value = arguments.at(++i);
        }
        a.values.insert(name, *value);
    }

    if (!positional.isEmpty()) a.command = positional.takeFirst();
    a.args = positional;
    if (a.command.isEmpty()) {
        if (!a.help) a.error = QStringLiteral("no command given");
        return a;
    }
    const CommandDef *cmd = findCommand(a.command);
    if (!cmd) {
        a.error = QStringLiteral("unknown command %1").arg(a.command);
        return a;
    }
    if (a.command == QLatin1String("help")) a.help = true;
    // Every option given must be the program's or this command's.
    QStringList given = a.values.keys();
    given += QStringList(a.flags.cbegin(), a.flags.cend());
    for (const QString &name : given) {
        if (!findIn(globalOptions(), name) && !findIn(cmd->options, name)) {
            a.error = QStringLiteral("%1 takes no --%2").arg(a.command, name);
            return a;
        }
    }
    if (a.help) return a;
    const int n = int(a.args.size());
    if (n < cmd->minArgs || (cmd->maxArgs >= 0 && n > cmd->maxArgs)) {
        a.error = QStringLiteral("usage: quorvane-cli %1").arg(QLatin1String(cmd->synopsis));
        return a;
    }
    return a;
}

QString generalHelp() {
    QString text = QStringLiteral("Usage: quorvane-cli [OPTIONS] COMMAND [ARGS]\n"
                                  "The SMS verification-code service from the command line.\n\nCommands:\n");
    for (const CommandDef &c : commands())
        text += (QStringLiteral("  ") + QLatin1String(c.name)).leftJustified(14) +
                QString::fromUtf8(c.summary) + QLatin1Char('\n');
    text += QStringLiteral("\nOptions of every command:\n") + optionLines(globalOptions());
    text += QStringLiteral(
        "\nResults go to standard output, errors to standard error with the service's message.\n"
        "Exit codes: 0 success, 1 usage (or not logged in), 2 refused by the service, 3 time-out, 4 "
        "network,\n"
        "5 an SMS without a code (wait), 6 no answer to a rent or send that may have been done all the "
        "same.\n"
        "Run 'quorvane-cli help COMMAND' for the options of a command.\n");
    return text;
}

QString commandHelp(const QString &command) {
    const CommandDef *c = findCommand(command);
    if (!c) return {};
    QString text = QStringLiteral("Usage: quorvane-cli ") + QLatin1String(c->synopsis) + QLatin1Char('\n') +
                   QString::fromUtf8(c->summary) + QLatin1Char('\n');
    if (*c->details) text += QLatin1Char('\n') + QString::fromUtf8(c->details) + QLatin1Char('\n');
    if (!c->options.isEmpty()) text += QStringLiteral("\nOptions:\n") + optionLines(c->options);
    text += QStringLiteral("\nOptions of every command:\n") + optionLines(globalOptions());
    return text;
}

std::optional<int> intOption(const CliArgs &a, const QString &name, int min, int max, QString *error) {
    const std::optional<int> v = qv::parseInt(a.value(name), qv::IntText::Exact);
    if (!v || *v < min || *v > max) {
        if (error)
            *error = QStringLiteral("--%1 must be a whole number from %2 to %3").arg(name).arg(min).arg(max);
        return std::nullopt;
    }
    return v;
}

} // namespace qv::cli
