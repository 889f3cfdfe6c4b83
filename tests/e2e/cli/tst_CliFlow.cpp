// quorvane-cli driven as a user drives it, against quorvane-sim: log in, rent, wait for the code, send,
// release, and every way a command can fail (usage, refusal, time-out, network).
#include "SimHarness.h"
#include "TestFiles.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/ClientConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

namespace {
const QString kUser = QStringLiteral("demo001");
const QString kPassword = QStringLiteral("demo123456");

// What one run of the program left behind. exit stays -1 when the program did not start or was
// killed after the limit, and is -2 after a crash, so neither passes for an expected code. The
// tests expect 0 for success, 1 for a usage error or no session, 2 for a refusal or a failed
// delivery, 3 for a wait without an SMS, 4 for a network failure and 5 for an SMS without a code.
struct Run {
    int exit = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

// Each line of standard output as a JSON object; the test fails on a line that is not one.
QList<QJsonObject> jsonLines(const Run &r) {
    QList<QJsonObject> objects;
    for (const QString &line : r.lines()) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &e);
        if (e.error != QJsonParseError::NoError || !doc.isObject()) {
            qWarning("not a JSON object: %s", qPrintable(line));
            // One bad line throws away the objects before it as well, so a caller that checks the
            // count sees 0 and not a partial list.
            return {};
        }
        objects << doc.object();
    }
    return objects;
}

// A loopback port nobody listens on: a stopped service.
int closedPort() {
    QTcpServer s;
    // Without a port argument the system picks a free one. It has to be read before close(), as
    // serverPort() gives 0 once the server no longer listens.
    if (!s.listen(QHostAddress::LocalHost)) return 1;
    const int port = s.serverPort();
    s.close();
    return port;
}
} // namespace

class TestCliFlow : public QObject {
    Q_OBJECT
    SimHarness m_sim;
    std::unique_ptr<QTemporaryDir> m_home; // XDG_CONFIG_HOME of the program: the session file
    std::unique_ptr<QTemporaryDir> m_cfg;  // the folder of client.cfg

    QString sessionPath() const { return m_home->filePath("quorvane/cli-session.json"); }

    // Runs the program with the test's folders; input goes to its standard input.
    Run cli(const QStringList &args, const QByteArray &input = {}, const QStringList &env = {}) {
        return runProgram(qEnvironmentVariable("QV_TEST_BIN_DIR") + "/quorvane-cli",
                          QStringList{"--config-dir", m_cfg->path()} + args, input, env);
    }

    Run runProgram(const QString &program, const QStringList &args, const QByteArray &input = {},
                   const QStringList &env = {}) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // A password set in the environment of the test run would otherwise reach the program. A
        // test that wants one passes it in env, which is applied after this removal.
        e.remove("QUORVANE_PASSWORD");
        e.insert("XDG_CONFIG_HOME", m_home->path());
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(program, args);
        Run r;
        if (!p.waitForStarted(10000)) return r;
        p.write(input);
        // End of input: a program that reads on after the password line gets the end of the stream
        // instead of waiting until the limit below.
        p.closeWriteChannel();
        // The limit is twice the longest --timeout the tests pass (30 s). After kill() the second
        // wait lets the process end before QProcess is destroyed; the result keeps exit -1 and
        // empty output.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Logs in with the password on standard input.
    bool login() {
        // The newline ends the password line. The host is given here; the commands that follow a
        // log-in name neither host nor password and live off the saved session.
        const Run r = cli({"--host", m_sim.host(), "login", kUser}, kPassword.toUtf8() + "\n");
        if (r.exit != 0) qWarning("login: %d %s", r.exit, qPrintable(r.err));
        return r.exit == 0;
    }

    // client.cfg as the client writes it, with a short polling period.
    void writeConfig(const QString &keys, int codeType, int codeTime = 1) {
        // The file goes into the folder that cli() passes as --config-dir, so this has to run
        // before the command that should see it. A codeTime of 1 lets several polls fit into a
        // short wait.
        TSysInfo sys;
        sys.setGetKey(keys);
        sys.CodeType = qint8(codeType);
        sys.setGetCodeTime(codeTime);
        sys.AutoGetCode = false; // the program searches all the same: that is what wait is for
        QVERIFY(qv::config::SaveSysInfo(m_cfg->path(), sys).isEmpty());
    }

    QStringList rentedNumbers() {
        // Asks the simulator and not the program, so it shows what is really rented, whatever the
        // program printed or saved. A reply that is no JSON array counts as no rentals.
        const QJsonArray a =
            QJsonDocument::fromJson(m_sim.control("GET", "_sim/rentals?user=" + kUser)).array();
        QStringList numbers;
        for (const QJsonValue &v : a)
            numbers << v.toObject().value("number").toString();
        return numbers;
    }

  private slots:
    void initTestCase() { QVERIFY2(m_sim.open(), qPrintable(m_sim.errorString())); }
    void init() {
        QVERIFY(m_sim.reset());
        m_home = std::make_unique<QTemporaryDir>();
        m_cfg = std::make_unique<QTemporaryDir>();
    }

    // One session from log-in to log-out. Two numbers are rented so that the plain and the JSON
    // form of wait have an SMS each to report.
    void mainRoad() {
        writeConfig(TSysInfo::defaultGetKey(), 0);
        QVERIFY(login());

        const Run rent = cli({"rent", "--project", "1001", "--count", "2"});
        QCOMPARE(rent.exit, 0);
        const QStringList numbers = rent.lines();
        QCOMPARE(numbers.size(), 2);
        for (const QString &n : numbers)
            QVERIFY2(QRegularExpression("^\\d{11}$").match(n).hasMatch(), qPrintable(n));
        QCOMPARE(rentedNumbers().size(), 2);

        // Plain: the SMS, then the code alone on the last line. 1001's codes have four digits.
        const Run plain = cli({"wait", numbers[0], "--timeout", "30"});
        QCOMPARE(plain.exit, 0);
        QCOMPARE(plain.lines().size(), 2);
        const QString code = plain.lines().last();
        QVERIFY2(QRegularExpression("^\\d{4}$").match(code).hasMatch(), qPrintable(plain.out));
        QVERIFY(plain.lines().first().contains(code));

        // JSON: the project comes from the session, which knows what was rented for which project.
        const Run json = cli({"--json", "wait", numbers[1], "--timeout", "30"});
        QCOMPARE(json.exit, 0);
        const QList<QJsonObject> objects = jsonLines(json);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].value("number").toString(), numbers[1]);
        QCOMPARE(objects[0].value("project").toString(), QString("1001"));
        QVERIFY(QRegularExpression("^\\d{4}$").match(objects[0].value("code").toString()).hasMatch());
        QVERIFY(objects[0].value("sms").toString().contains(objects[0].value("code").toString()));

        // Waiting released nothing.
        QCOMPARE(rentedNumbers().size(), 2);

        const Run info = cli({"--json", "info"});
        QCOMPARE(info.exit, 0);
        const QList<QJsonObject> figures = jsonLines(info);
        QCOMPARE(figures.size(), 1);
        QCOMPARE(figures[0].value("user").toString(), kUser);
        QCOMPARE(figures[0].value("type").toString(), QStringLiteral("用户"));
        QVERIFY(figures[0].value("money").toString() != QString("100")); // two SMS were charged

        const Run release = cli({"release", numbers[0], numbers[1]});
        QCOMPARE(release.exit, 0);
        QCOMPARE(release.lines(), QStringList({numbers[0] + " released", numbers[1] + " released"}));
        QVERIFY(rentedNumbers().isEmpty());

        QCOMPARE(cli({"logout"}).exit, 0);
        QVERIFY(!QFile::exists(sessionPath()));
        // With the session file gone the program reports its own error, exit 1; in
        // sessionEndedByTheService() the file exists and the service refuses, exit 2.
        const Run after = cli({"info"});
        QCOMPARE(after.exit, 1);
        QVERIFY(after.err.contains("not logged in"));
    }

    void waitTimesOut() {
        // Polling every 3 s (no client.cfg): a one-second wait ends before the first poll.
        QVERIFY(login());
        const Run rent = cli({"rent", "--project", "1001"});
        QCOMPARE(rent.exit, 0);
        const QString number = rent.lines().value(0);
        const Run wait = cli({"wait", number, "--project", "1001", "--timeout", "1"});
        QCOMPARE(wait.exit, 3);
        // Standard output stays empty on a time-out, so a script that reads the code from it gets
        // nothing. The number stays rented, because wait does not release it.
        QVERIFY(wait.out.isEmpty());
        QVERIFY2(wait.err.contains("no SMS for " + number), qPrintable(wait.err));
        QCOMPARE(rentedNumbers(), QStringList{number});
    }

    // The service rents and charges, and the answer is lost: the numbers are out there, and the user is told
    // so and how to free them, with an exit code of its own.
    void rentWithoutAnswer() {
        QVERIFY(login());
        m_sim.control("POST", "_sim/fault", R"({"method":"GetMobileNum","mode":"drop","count":1})");
        const Run rent = cli({"rent", "--project", "1001"});
        QCOMPARE(rent.exit, 6);
        QVERIFY(rent.out.isEmpty());
        QVERIFY2(rent.err.contains("release --all"), qPrintable(rent.err));
        QCOMPARE(rentedNumbers().size(), 1);
        QCOMPARE(cli({"release", "--all"}).exit, 0);
        QVERIFY(rentedNumbers().isEmpty());
    }

    // Ctrl-C while a rent is on its way: the request ends, its number is printed and saved, then the signal
    // ends the program.
    void interruptedRentKeepsItsNumber() {
        QVERIFY(login());
        m_sim.control("POST", "_sim/fault",
                      R"({"method":"GetMobileNum","mode":"delay","ms":1500,"count":1})");
        m_sim.control("POST", "_sim/log/clear", "");
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_CONFIG_HOME", m_home->path());
        p.setProcessEnvironment(e);
        p.start(qEnvironmentVariable("QV_TEST_BIN_DIR") + "/quorvane-cli",
                {"--config-dir", m_cfg->path(), "rent", "--project", "1001"});
        QVERIFY(p.waitForStarted(10000));
        // The rent has reached the service when its log shows it.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.control("GET", "_sim/log").contains("GetMobileNum"), 10000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit); // the signal, once the rent was done
        const QString number = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        QCOMPARE(rentedNumbers(), QStringList{number});
        QFile f(sessionPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(f.readAll()).object().value("numbers").toObject().contains(number));
    }

    // An earlier wait met a poll that handed the SMS out (and charged it) with its answer lost, and no
    // records: the next wait finds the SMS in the records before its first poll.
    void waitFindsAnSmsChargedEarlier() {
        writeConfig(TSysInfo::defaultGetKey(), 0);
        QVERIFY(login());
        m_sim.control("POST", "_sim/config", R"({"sms_delay":"120000-120000"})");
        const QString number = cli({"rent", "--project", "1001"}).lines().value(0);
        QVERIFY(!number.isEmpty());
        const QJsonObject inject{{"number", number}, {"text", QStringLiteral("您的验证码是4321")}};
        m_sim.control("POST", "_sim/inject", QJsonDocument(inject).toJson());
        m_sim.control("POST", "_sim/fault", R"({"method":"GetMsg","mode":"drop","count":0})");
        m_sim.control("POST", "_sim/fault", R"({"method":"GetMsgRecord","mode":"close","count":0})");
        const Run first = cli({"wait", number, "--timeout", "3"});
        m_sim.control("POST", "_sim/fault/clear", "{}");
        QCOMPARE(first.exit, 4);
        const Run second = cli({"wait", number, "--timeout", "20"});
        QCOMPARE(second.exit, 0);
        QCOMPARE(second.lines().last(), QString("4321"));
    }

    // A release whose answer was lost freed the number all the same: the next release says it is no longer
    // held, and the session lets it go.
    void secondReleaseAfterALostAnswer() {
        QVERIFY(login());
        const QString number = cli({"rent", "--project", "1001"}).lines().value(0);
        QVERIFY(!number.isEmpty());
        m_sim.control("POST", "_sim/fault", R"({"method":"DisposeNum","mode":"drop","count":1})");
        const Run lost = cli({"release", number});
        QCOMPARE(lost.exit, 4);
        QVERIFY(rentedNumbers().isEmpty());
        const Run again = cli({"release", number});
        QCOMPARE(again.exit, 0);
        QCOMPARE(again.lines(), QStringList{number + " is no longer held"});
        QFile f(sessionPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!QJsonDocument::fromJson(f.readAll()).object().value("numbers").toObject().contains(number));
    }

    // An SMS's terminal escape sequences do not reach the terminal.
    void controlCharactersNotPrinted() {
        writeConfig(TSysInfo::defaultGetKey(), 0);
        QVERIFY(login());
        m_sim.control("POST", "_sim/config", R"({"sms_delay":"120000-120000"})");
        const QString number = cli({"rent", "--project", "1001"}).lines().value(0);
        QVERIFY(!number.isEmpty());
        const QString text = QStringLiteral("\x1b]0;retitled\x07\x1b[2J验证码8642\tend\x7f");
        m_sim.control("POST", "_sim/inject",
                      QJsonDocument(QJsonObject{{"number", number}, {"text", text}}).toJson());
        const Run wait = cli({"wait", number, "--timeout", "20"});
        QCOMPARE(wait.exit, 0);
        for (QChar c : wait.out)
            QVERIFY2(c.unicode() >= 0x20 || c == u'\n' || c == u'\t', qPrintable(wait.out));
        QVERIFY(!wait.out.contains(QChar(0x7f)));
        QVERIFY(wait.out.contains(QStringLiteral("验证码8642\tend")));
    }

    void wrongPassword() {
        const Run r = cli({"--host", m_sim.host(), "login", kUser}, "not-the-password\n");
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(QStringLiteral("用户名或密码错误！")), qPrintable(r.err));
        QVERIFY(!QFile::exists(sessionPath()));
    }

    // Three kinds of network failure, all with exit 4: nobody listens at the host, the connection
    // closes on each call of a logged-in session, and just the polls of a wait fail.
    void stoppedService() {
        const QString host = "127.0.0.1:" + QString::number(closedPort());
        const Run r = cli({"--host", host, "login", kUser}, kPassword.toUtf8() + "\n");
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains(QStringLiteral("用户登陆失败！")), qPrintable(r.err));

        // Logged in, then the service goes silent: every call ends without a reply.
        QVERIFY(login());
        // Method "*" covers all calls, and count 0 keeps the fault up until the clear, which is
        // needed because the log-in session is used again for the rent further down.
        m_sim.control("POST", "_sim/fault", R"({"method":"*","mode":"close","count":0})");
        const Run info = cli({"info"});
        m_sim.control("POST", "_sim/fault/clear", "{}");
        QCOMPARE(info.exit, 4);
        QVERIFY2(info.err.contains(QStringLiteral("网络延时或服务器忙，获取用户信息失败，请重试！")),
                 qPrintable(info.err));

        // Polls that get no answer until the time-out: a network failure, not a missing SMS.
        writeConfig(TSysInfo::defaultGetKey(), 0);
        const QString number = cli({"rent", "--project", "1001"}).lines().value(0);
        QVERIFY(!number.isEmpty());
        m_sim.control("POST", "_sim/fault", R"({"method":"GetMsg","mode":"close","count":0})");
        // The one-second period set above matters: with the default of 3 s a three-second wait
        // could end before a poll has failed, and the result would be exit 3 as in waitTimesOut().
        const Run wait = cli({"wait", number, "--timeout", "3"});
        m_sim.control("POST", "_sim/fault/clear", "{}");
        QCOMPARE(wait.exit, 4);
        QVERIFY2(wait.err.contains(TCode::defaultErrText()), qPrintable(wait.err));
    }

    // runProgram() is used directly, without --config-dir or --host, so the copy has to take both
    // its host list and its keywords from the files in its own folder.
    void hostFromProgramSettings() {
        // A copy of the program with its own quorvane.ini and client.cfg: the probe skips the stopped host.
        QTemporaryDir dir;
        const QString program = dir.filePath("quorvane-cli");
        QVERIFY(QFile::copy(qEnvironmentVariable("QV_TEST_BIN_DIR") + "/quorvane-cli", program));
        QFile ini(dir.filePath("quorvane.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Hosts are separated by a bar and the stopped one stands first, so the log-in succeeds
        // only when the program moves on to the second; the message checked below names the host
        // it settled on.
        ini.write("[program]\nhosts=127.0.0.1:" + QByteArray::number(closedPort()) + "|" +
                  m_sim.host().toUtf8() + "\n");
        ini.close();
        TSysInfo sys;
        sys.setGetKey(QStringLiteral("动态码"));
        sys.setGetCodeTime(1);
        QVERIFY(qv::config::SaveSysInfo(dir.path(), sys).isEmpty());

        const Run login = runProgram(program, {"login", kUser}, kPassword.toUtf8() + "\n");
        QCOMPARE(login.exit, 0);
        QCOMPARE(login.out.trimmed(), QString("logged in as %1 at %2").arg(kUser, m_sim.rootUrl()));

        m_sim.control("POST", "_sim/config", R"({"sms_delay":"120000-120000"})");
        const QString number = runProgram(program, {"rent", "--project", "1001"}).out.trimmed();
        QVERIFY(!number.isEmpty());
        // Two keywords with different codes tell the settings apart: 动态码 from client.cfg leads to
        // 5678, while 验证码 stands before 1234.
        const QJsonObject inject{{"number", number}, {"text", QStringLiteral("动态码5678，验证码1234")}};
        m_sim.control("POST", "_sim/inject", QJsonDocument(inject).toJson());
        const Run wait = runProgram(program, {"wait", number, "--timeout", "30"});
        QCOMPARE(wait.exit, 0);
        QCOMPARE(wait.lines().last(), QString("5678")); // the keyword of client.cfg, not the default one
    }

    void sessionFileHoldsNoPassword() {
        // The password from the environment this time.
        const Run r = cli({"--host", m_sim.host(), "login", kUser}, {}, {"QUORVANE_PASSWORD=" + kPassword});
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.out.trimmed(), QString("logged in as %1 at %2").arg(kUser, m_sim.rootUrl()));
        // Octal 0600: the owner alone may read and write the file, since the session cookie in it
        // is enough to run commands without a password.
        QCOMPARE(testfiles::fileMode(sessionPath()), 0600);
        QFile f(sessionPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(!content.contains(kPassword.toUtf8()));
        QVERIFY(content.contains("QVSESSION="));
        QCOMPARE(cli({"info"}).exit, 0);
    }

    void passwordOnCommandLineRefused() {
        // The emptied request log gives the last check its meaning: 0 entries afterwards show that
        // the program refused the option before it contacted the service. The error must not
        // repeat the password either.
        m_sim.control("POST", "_sim/log/clear", "");
        const Run r = cli({"--host", m_sim.host(), "login", kUser, "--password", kPassword});
        QCOMPARE(r.exit, 1);
        QVERIFY(r.err.contains("never taken from the command line"));
        QVERIFY(!r.err.contains(kPassword));
        QCOMPARE(QJsonDocument::fromJson(m_sim.control("GET", "_sim/log")).array().size(), 0);
    }

    // init() leaves the rows logged out. "rent" without a project still expects its own message,
    // so the options have to be checked before the session. 11 is the first count above the limit
    // of 10, and 0 the first time-out below the limit of 1.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("no command") << QStringList{} << "no command given";
        QTest::newRow("rent without project") << QStringList{"rent"} << "rent needs --project PID";
        QTest::newRow("too many numbers") << QStringList{"rent", "--project", "1001", "--count", "11"}
                                          << "--count must be a whole number from 1 to 10";
        QTest::newRow("a wrong particular number")
            << QStringList{"rent", "--project", "1001", "--number", "123"} << QStringLiteral("号码不正确!");
        QTest::newRow("zero time-out") << QStringList{"wait", "13900000000", "--timeout", "0"}
                                       << "--timeout must be a whole number from 1 to 300";
        QTest::newRow("numbers and --all")
            << QStringList{"release", "1", "--all"} << "give numbers or --all, not both";
        QTest::newRow("bad host") << QStringList{"--host", "a/b", "login", "x"} << "--host takes a host name";
        QTest::newRow("empty keywords")
            << QStringList{"wait", "1", "--keys", " , "} << QStringLiteral("关键词不能为空！");
        QTest::newRow("not logged in") << QStringList{"info"} << "not logged in";
    }

    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const Run r = cli(args, kPassword.toUtf8() + "\n");
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // There is no log-in here: help has to work without a session, go to standard output and end
    // with 0.
    void help() {
        const Run general = cli({"--help"});
        QCOMPARE(general.exit, 0);
        QVERIFY(general.out.contains("Exit codes"));
        const Run rent = cli({"rent", "--help"});
        QCOMPARE(rent.exit, 0);
        QVERIFY(rent.out.startsWith("Usage: quorvane-cli rent --project PID"));
    }

    void sessionEndedByTheService() {
        QVERIFY(login());
        // The simulator forgets the session while the file still holds its cookie, so the refusal
        // comes from the service, and the error has to mention login as the way on.
        m_sim.control("POST", "_sim/sessions/clear", "");
        const Run r = cli({"info"});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(QStringLiteral("用户还没有登陆，请先登陆！")), qPrintable(r.err));
        QVERIFY(r.err.contains("login"));
    }

    void rentRefused() {
        // 13801101001 is rented by another user.
        QVERIFY(login());
        const Run r = cli({"rent", "--project", "1001", "--number", "13801101001"});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(QStringLiteral("当前号码已被其他用户占用，请5分钟后再试！")),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void projectsList() {
        QVERIFY(login());
        const Run r = cli({"--json", "projects", "--favourites"});
        QCOMPARE(r.exit, 0);
        const QList<QJsonObject> rows = jsonLines(r);
        QCOMPARE(rows.size(), 8);
        QStringList pids;
        for (const QJsonObject &o : rows) {
            pids << o.value("pid").toString();
            QVERIFY(o.value("favourite").toBool());
        }
        QVERIFY(pids.contains("1001") && pids.contains("1032"));
        // The page summary goes to standard error, which leaves standard output with one JSON
        // object per line.
        QCOMPARE(r.err.trimmed(), QStringLiteral("页数 1/1 共8条记录"));

        const Run plain = cli({"projects", "--search", QStringLiteral("云购"), "--type", "0"});
        QCOMPARE(plain.exit, 0);
        QVERIFY2(plain.lines().value(0).startsWith(QStringLiteral("1001\t云购商城\t")),
                 qPrintable(plain.out));
    }

    // The text decides the outcome at the simulator: "please fail" ends in a failed delivery with
    // exit 2, while a receiver outside the project's list is refused with the same code but
    // another message.
    void sendFollowsDelivery_data() {
        QTest::addColumn<bool>("ownReceiver");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("delivered") << true << QStringLiteral("hello") << 0 << QStringLiteral("发送成功");
        QTest::newRow("delivery failed")
            << true << QStringLiteral("please fail") << 2 << QStringLiteral("发送失败！");
        QTest::newRow("receiver not of the project")
            << false << QStringLiteral("hello") << 2
            << QStringLiteral("接收号码不存在于项目指定的号码列表中！");
    }

    void sendFollowsDelivery() {
        QFETCH(bool, ownReceiver);
        QFETCH(QString, text);
        QFETCH(int, exit);
        QFETCH(QString, message);
        writeConfig(TSysInfo::defaultGetKey(), 0);
        QVERIFY(login());
        // This number is not in the project's list. With ownReceiver it is replaced by the first
        // entry of the comma-separated recvMob of project 1007, as "a,b" gives "a"; if the project
        // is not found, the number stays and the check below stops the test.
        QString receiver = "10690000000";
        if (ownReceiver) {
            const Run list = cli({"--json", "projects", "--type", "1"});
            for (const QJsonObject &o : jsonLines(list))
                if (o.value("pid").toString() == "1007")
                    receiver = o.value("recvMob").toString().section(',', 0, 0);
            QVERIFY(receiver.startsWith("1069") && receiver != "10690000000");
        }
        const Run rent = cli({"rent", "--project", "1007"});
        QCOMPARE(rent.exit, 0);
        const Run r =
            cli({"send", rent.lines().value(0), "--to", receiver, "--text", text, "--timeout", "30"});
        QCOMPARE(r.exit, exit);
        QVERIFY2((exit == 0 ? r.out : r.err).contains(message), qPrintable(r.out + r.err));
    }

    // The rows share one SMS with the code ab12cd. Code type 1 returns it whole, type 0 returns
    // the digits 12 alone, and a keyword that does not occur in the SMS gives no code and exit 5.
    // In the last two rows the command line has to win over client.cfg.
    void extractionSettings_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("code");
        QTest::newRow("client.cfg keywords and code type") << QStringList{} << 0 << "ab12cd";
        QTest::newRow("--code-type over client.cfg") << QStringList{"--code-type", "0"} << 0 << "12";
        QTest::newRow("--keys over client.cfg") << QStringList{"--keys", QStringLiteral("验证码")} << 5 << "";
    }

    void extractionSettings() {
        QFETCH(QStringList, extra);
        QFETCH(int, exit);
        QFETCH(QString, code);
        writeConfig(QStringLiteral("动态码，口令"), 1);
        // Only the injected SMS arrives in the test's time.
        m_sim.control("POST", "_sim/config", R"({"sms_delay":"120000-120000"})");
        QVERIFY(login());
        const QString number = cli({"rent", "--project", "1001"}).lines().value(0);
        QVERIFY(!number.isEmpty());
        bool ok = false;
        const QJsonObject inject{{"number", number},
                                 {"text", QStringLiteral("您的动态码是 ab12cd，请勿泄露。")}};
        m_sim.control("POST", "_sim/inject", QJsonDocument(inject).toJson(), &ok);
        QVERIFY(ok);
        const Run r = cli(QStringList{"--json", "wait", number, "--timeout", "30"} + extra);
        QCOMPARE(r.exit, exit);
        const QList<QJsonObject> objects = jsonLines(r);
        // The SMS is printed even when no code is found: with exit 5 there is still one object,
        // with the whole text and an empty code.
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].value("code").toString(), code);
        QCOMPARE(objects[0].value("sms").toString(), QStringLiteral("您的动态码是 ab12cd，请勿泄露。"));
        if (exit == 5) QVERIFY(r.err.contains("no code found"));
    }

    void blacklistAndReleaseAll() {
        QVERIFY(login());
        const QStringList numbers = cli({"rent", "--project", "1001", "--count", "3"}).lines();
        QCOMPARE(numbers.size(), 3);
        const Run black = cli({"blacklist", numbers[0]}); // the project from the session
        QCOMPARE(black.exit, 0);
        QCOMPARE(black.out.trimmed(), numbers[0] + " blacklisted");
        QCOMPARE(rentedNumbers().size(), 2);

        // A number that is not rented any more is no longer held, as the window says; the others still go.
        const Run some = cli({"release", numbers[0], numbers[1]});
        QCOMPARE(some.exit, 0);
        QCOMPARE(some.lines(), QStringList({numbers[0] + " is no longer held", numbers[1] + " released"}));

        const Run all = cli({"--json", "release", "--all"});
        QCOMPARE(all.exit, 0);
        QCOMPARE(jsonLines(all).value(0).value("released").toString(), QString("all"));
        QVERIFY(rentedNumbers().isEmpty());
        const Run wait = cli({"wait", numbers[2]});
        QCOMPARE(wait.exit, 1); // the session no longer knows its project
        QVERIFY(wait.err.contains("--project"));
    }
};

QTEST_GUILESS_MAIN(TestCliFlow)
#include "tst_CliFlow.moc"
