// The command line of quorvane-cli: what parses, what is refused, and the help of every command.
#include "cli/CliOptions.h"

#include <QTest>

using namespace qv::cli;

// Qt Test calls a slot ending in _data first and then runs its partner once per row. The names in
// QFETCH must match the columns, and a row must fill them in the order they were added.
class TestCliOptions : public QObject {
    Q_OBJECT
  private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void passwordNeverOnTheCommandLine_data();
    void passwordNeverOnTheCommandLine();
    void helpForEveryCommand();
    void intOptionRange_data();
    void intOptionRange();
};

void TestCliOptions::accepted_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("values"); // name=value pairs joined by ";", sorted by name
    QTest::addColumn<QStringList>("flags");

    QTest::newRow("login") << QStringList{"login", "demo001"} << "login" << QStringList{"demo001"} << ""
                           << QStringList{};
    QTest::newRow("global options before the command")
        << QStringList{"--json", "--host", "127.0.0.1:8080", "info"} << "info" << QStringList{}
        << "host=127.0.0.1:8080" << QStringList{"json"};
    // Both spellings end up in the same map, and options that follow the number do not leak into
    // the arguments.
    QTest::newRow("name=value form and options after the arguments")
        << QStringList{"wait", "13800000000", "--project=1001", "--timeout", "60"} << "wait"
        << QStringList{"13800000000"} << "project=1001;timeout=60" << QStringList{};
    QTest::newRow("rent with every filter")
        << QStringList{"rent", "--project",  "1001", "--count", "2",  "--operator",
                       "3",    "--province", "3",    "--city",  "302"}
        << "rent" << QStringList{} << "city=302;count=2;operator=3;project=1001;province=3" << QStringList{};
    QTest::newRow("release several") << QStringList{"release", "1", "2", "3"} << "release"
                                     << QStringList{"1", "2", "3"} << "" << QStringList{};
    QTest::newRow("release all") << QStringList{"release", "--all"} << "release" << QStringList{} << ""
                                 << QStringList{"all"};
    QTest::newRow("projects") << QStringList{"projects", "--search", "商城", "--favourites", "--page", "2"}
                              << "projects" << QStringList{} << "page=2;search=商城"
                              << QStringList{"favourites"};
    // An option that needs a value takes the next item whatever it looks like, so --hello becomes
    // the text and is not refused as an unknown option.
    QTest::newRow("a value that starts with dashes")
        << QStringList{"send", "1", "--to", "2", "--text", "--hello"} << "send" << QStringList{"1"}
        << "text=--hello;to=2" << QStringList{};
    // The marker itself is dropped and --all lands in args. The flags stay empty, unlike in the
    // "release all" row.
    QTest::newRow("after -- everything is an argument")
        << QStringList{"release", "--", "--all"} << "release" << QStringList{"--all"} << "" << QStringList{};
    QTest::newRow("extraction options")
        << QStringList{"wait", "1", "--keys", "验证码，code", "--code-type", "1"} << "wait"
        << QStringList{"1"} << "code-type=1;keys=验证码，code" << QStringList{};
}

void TestCliOptions::accepted() {
    QFETCH(QStringList, argv);
    QFETCH(QString, command);
    QFETCH(QStringList, args);
    QFETCH(QString, values);
    QFETCH(QStringList, flags);
    const CliArgs a = parseArgs(argv);
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY(!a.help);
    QCOMPARE(a.command, command);
    QCOMPARE(a.args, args);
    QStringList pairs;
    // The pairs keep the order in which the container is walked, so the expected text must list
    // the names sorted, as in city, count, operator, project, province.
    for (auto it = a.values.begin(); it != a.values.end(); ++it)
        pairs << it.key() + "=" + it.value();
    QCOMPARE(pairs.join(';'), values);
    QStringList gotFlags(a.flags.begin(), a.flags.end());
    // Sorting removes any dependence on the order of the flag container. A row with several flags
    // must therefore list them alphabetically.
    gotFlags.sort();
    QCOMPARE(gotFlags, flags);
}

// The messages are compared whole in refused(), so new wording in the parser, usage lines
// included, has to be repeated here.
void TestCliOptions::refused_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"fly"} << "unknown command fly";
    QTest::newRow("unknown option") << QStringList{"info", "--colour"} << "unknown option --colour";
    // Other commands know --project, so the message names the command; --colour in the row above
    // gets the general text.
    QTest::newRow("another command's option")
        << QStringList{"info", "--project", "1"} << "info takes no --project";
    QTest::newRow("missing value") << QStringList{"rent", "--project"} << "--project needs a value";
    QTest::newRow("value on a flag") << QStringList{"release", "--all=yes"} << "--all takes no value";
    QTest::newRow("login without user") << QStringList{"login"} << "usage: quorvane-cli login USER";
    QTest::newRow("wait with two numbers")
        << QStringList{"wait", "1", "2"}
        << "usage: quorvane-cli wait NUMBER [--project PID] [--timeout SECONDS]";
    QTest::newRow("short option") << QStringList{"-x", "info"} << "unknown option -x";
}

void TestCliOptions::refused() {
    QFETCH(QStringList, argv);
    QFETCH(QString, error);
    QCOMPARE(parseArgs(argv).error, error);
}

// The rows cover a separate value, one joined with =, one before the command and a short option.
// --pwd and -p must get the password message too, not the one for unknown options.
void TestCliOptions::passwordNeverOnTheCommandLine_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::newRow("--password") << QStringList{"login", "demo001", "--password", "x"};
    QTest::newRow("--password=") << QStringList{"login", "demo001", "--password=x"};
    QTest::newRow("--pwd") << QStringList{"--pwd", "x", "login", "demo001"};
    QTest::newRow("-p") << QStringList{"login", "demo001", "-p", "x"};
}

void TestCliOptions::passwordNeverOnTheCommandLine() {
    QFETCH(QStringList, argv);
    const CliArgs a = parseArgs(argv);
    QVERIFY(a.error.contains("never taken from the command line"));
    QVERIFY(a.error.contains("QUORVANE_PASSWORD"));
}

void TestCliOptions::helpForEveryCommand() {
    // Asking for help without a command is valid, although an empty command line is refused.
    QVERIFY(parseArgs({"--help"}).help);
    QVERIFY(parseArgs({"-h"}).help);
    QVERIFY(generalHelp().contains("Exit codes"));
    // Walking commandNames() brings a new command under test by itself: it needs help through both
    // forms and an entry in the general help.
    for (const QString &c : commandNames()) {
        const CliArgs viaOption = parseArgs({c, "--help"});
        QVERIFY2(viaOption.help && viaOption.error.isEmpty(), qPrintable(c));
        const CliArgs viaHelp = parseArgs({"help", c});
        QVERIFY(viaHelp.help && viaHelp.error.isEmpty());
        QVERIFY2(commandHelp(c).startsWith("Usage: quorvane-cli " + c), qPrintable(c));
        QVERIFY2(generalHelp().contains("  " + c), qPrintable(c));
    }
    QVERIFY(commandHelp("login").contains("QUORVANE_PASSWORD"));
    QVERIFY(commandHelp("fly").isEmpty());
}

// The limits 1 and 10 are tried along with their neighbours 0 and 11, then text that is no plain
// whole number. A leading blank is refused, not trimmed.
void TestCliOptions::intOptionRange_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("highest") << "10" << 10;
    QTest::newRow("below") << "0" << -1;
    QTest::newRow("above") << "11" << -1;
    QTest::newRow("not a number") << "two" << -1;
    QTest::newRow("blanks") << " 2" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCliOptions::intOptionRange() {
    QFETCH(QString, value);
    QFETCH(int, expected);
    const CliArgs a = parseArgs({"rent", "--project", "1", "--count", value});
    QString error;
    // The option is looked up without its dashes, while the message puts them back.
    const std::optional<int> n = intOption(a, "count", 1, 10, &error);
    if (expected < 0) {
        QVERIFY(!n);
        QCOMPARE(error, QString("--count must be a whole number from 1 to 10"));
    } else {
        // An empty result becomes -1, which cannot equal the positive number expected here, so it
        // fails the comparison and no empty optional is read.
        QCOMPARE(n.value_or(-1), expected);
    }
}

// The macro supplies a main() with a QCoreApplication, so no display is needed. The moc output is
// included below it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_CliOptions.moc"
