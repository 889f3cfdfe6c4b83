// The client and the command line against quorvane-sim serving TLS with a throwaway certificate of a
// private CA named by caFile: the whole road works, and keeps one handshake per connection, not per request.
#include "SimClient.h"
#include "TestCertificates.h"
#include "core/codes/NumberTask.h"
#include "core/platform/AppSettings.h"
#include "core/service/TlsConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qvtest::TestCertificates;

namespace {
const QString kUser = QStringLiteral("demo001");
const QString kPassword = QStringLiteral("demo123456");

struct Run {
    int exit = -1;
    QString out, err;
};
} // namespace

class TestTlsFlow : public QObject {
    Q_OBJECT
    TestCertificates m_certs;
    QProcess m_sim;
    int m_port = 0;
    QNetworkAccessManager m_nam;
    QTemporaryDir m_home;

    QString root() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }

    QByteArray control(const QByteArray &verb, const QString &path, const QByteArray &body = {}) {
        QNetworkRequest req(QUrl(root() + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        req.setSslConfiguration(qv::net::tlsConfiguration());
        req.setTransferTimeout(10000);
        QNetworkReply *r = m_nam.sendCustomRequest(req, verb, body);
        QSignalSpy done(r, &QNetworkReply::finished);
        if (!r->isFinished()) done.wait(15000);
        const QByteArray reply = r->readAll();
        r->deleteLater();
        return reply;
    }

    // Connections the simulator accepted and handshakes it made, so far.
    QPair<int, int> connections() {
        const QJsonObject o = QJsonDocument::fromJson(control("GET", "_sim/connections")).object();
        return {o.value("connections").toInt(-1), o.value("tls_handshakes").toInt(-1)};
    }

    // Requests of that service method the simulator received.
    int logged(const QString &method) {
        int n = 0;
        for (const QJsonValue &v : QJsonDocument::fromJson(control("GET", "_sim/log")).array())
            n += v.toObject().value("path").toString().endsWith("/" + method, Qt::CaseInsensitive);
        return n;
    }

    // quorvane-cli from a folder of its own, with a quorvane.ini beside it as a user would write one.
    Run cli(const QString &ini, const QStringList &args) {
        QTemporaryDir dir;
        const QString program = dir.filePath("quorvane-cli");
        QFile::copy(qEnvironmentVariable("QV_TEST_BIN_DIR") + "/quorvane-cli", program);
        QFile f(dir.filePath("quorvane.ini"));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write("[program]\n" + ini.toUtf8());
        f.close();
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QUORVANE_PASSWORD", kPassword);
        e.insert("XDG_CONFIG_HOME", m_home.path());
        p.setProcessEnvironment(e);
        p.start(program, QStringList{"--config-dir", dir.path()} + args);
        Run r;
        if (!p.waitForStarted(10000)) return r;
        p.closeWriteChannel();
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

    // A simulator of its own with that certificate; its port, 0 when it did not start.
    static int startSim(QProcess &p, const TestCertificates &certs, TestCertificates::Kind kind) {
        p.start(qEnvironmentVariable("QV_TEST_BIN_DIR") + "/quorvane-sim",
                {"--port", "0", "--tls-cert", certs.certFile(kind), "--tls-key", certs.keyFile(kind)});
        if (!p.waitForStarted(10000)) return 0;
        if (!QTest::qWaitFor([&p] { return p.canReadLine() || p.state() != QProcess::Running; }, 15000))
            return 0;
        const QRegularExpressionMatch m = QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)")
                                              .match(QString::fromLatin1(p.readLine()));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    // The simulator's log, read over a connection that takes the certificate the client refused: the test's
    // own look behind the scenes, never the product's way.
    QJsonArray logOfRefusedSim(int port, bool *ok) {
        QNetworkRequest req(QUrl(QStringLiteral("https://127.0.0.1:%1/_sim/log").arg(port)));
        req.setTransferTimeout(10000);
        QNetworkReply *r = m_nam.get(req);
        connect(r, &QNetworkReply::sslErrors, r, [r] { r->ignoreSslErrors(); });
        QSignalSpy done(r, &QNetworkReply::finished);
        if (!r->isFinished()) done.wait(15000);
        const QJsonDocument doc = QJsonDocument::fromJson(r->readAll());
        *ok = r->error() == QNetworkReply::NoError && doc.isArray();
        r->deleteLater();
        return doc.array();
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_certs.isValid());
        qv::AppSettings s = qv::AppSettings::builtIn();
        s.caFile = m_certs.caFile();
        qv::AppSettings::setInstance(s);
        m_sim.start(qEnvironmentVariable("QV_TEST_BIN_DIR") + "/quorvane-sim",
                    {"--port", "0", "--sms-delay", "300-600", "--tls-cert",
                     m_certs.certFile(TestCertificates::Good), "--tls-key",
                     m_certs.keyFile(TestCertificates::Good)});
        QVERIFY(m_sim.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.canReadLine() || m_sim.state() != QProcess::Running, 15000);
        const QRegularExpressionMatch m = QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)")
                                              .match(QString::fromLatin1(m_sim.readLine()));
        QVERIFY2(m.hasMatch(), m_sim.readAllStandardError().constData());
        m_port = m.captured(1).toInt();
        const QJsonObject health = QJsonDocument::fromJson(control("GET", "_sim/health")).object();
        QCOMPARE(health.value("port").toInt(), m_port);
    }

    void cleanupTestCase() {
        m_sim.terminate();
        if (!m_sim.waitForFinished(15000)) m_sim.kill();
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
    }

    void clientRoad() {
        const QPair<int, int> before = connections();
        const int logBefore = int(QJsonDocument::fromJson(control("GET", "_sim/log")).array().size());
        SimClient client(root());
        QVERIFY2(client.login(kUser, kPassword), qPrintable(client.code->CodeErrMsg));
        TCode &code = *client.code;
        // 1008 both receives and sends.
        const tUserInfo got = code.GetMobNum(tGetMobParam{"0", "1008", "0", "", "0", "0", "0", "0", "1"});
        QVERIFY2(got.RetMob != "-1", qPrintable(code.CodeErrMsg));

        TMobTask task;
        task.sPid = "1008";
        task.number = got.RetMob;
        task.HideSend(2);
        QSignalSpy found(&task, &TMobTask::codeFound);
        task.AskMsg();
        QVERIFY(found.wait(30000));
        QVERIFY(!found.first().first().toString().isEmpty());
        QVERIFY(task.pollCount() >= 1);

        task.btnsendClick(QStringLiteral("10690000"), QStringLiteral("TLS 测试"));
        QTRY_VERIFY_WITH_TIMEOUT(logged("SendSms") == 1, 20000);
        task.Stop();

        const tListRecord page =
            code.GetAddMoney(CodeCmdType::GetMsgRecord, TGetAdjParam{"1", "30", "", "", "", ""});
        QVERIFY2(page.Count > 0, qPrintable(code.CodeErrMsg));
        QVERIFY2(code.RelaseMob(got.RetMob).IsDispoe, qPrintable(code.CodeErrMsg));

        const QPair<int, int> after = connections();
        const int handshakes = after.second - before.second;
        // Each connection made one handshake; the blocking calls, the task's posts and this test's own
        // control requests each stay on about one connection, far fewer than the requests made.
        QCOMPARE(after.first - before.first, handshakes);
        const int requests =
            int(QJsonDocument::fromJson(control("GET", "_sim/log")).array().size()) - logBefore;
        QVERIFY2(handshakes <= 3 && requests >= 3 * handshakes,
                 qPrintable(QStringLiteral("%1 handshakes, %2 requests").arg(handshakes).arg(requests)));
    }

    void cliRoad() {
        const QString ini =
            QStringLiteral("hosts=https://127.0.0.1:%1\ncaFile=%2\n").arg(m_port).arg(m_certs.caFile());
        const QPair<int, int> before = connections();
        Run r = cli(ini, {"login", kUser});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        r = cli(ini, {"rent", "--project", "1001"});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        const QString number = r.out.trimmed();
        QVERIFY2(QRegularExpression("^\\d{11}$").match(number).hasMatch(), qPrintable(number));
        r = cli(ini, {"wait", number, "--timeout", "30"});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QVERIFY(QRegularExpression("\\d{4}\\s*$").match(r.out).hasMatch());
        r = cli(ini, {"release", number});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        r = cli(ini, {"logout"});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        const QPair<int, int> after = connections();
        QCOMPARE(after.first - before.first, after.second - before.second);
    }

    // A refused certificate: the log-in ends with the network text, and neither its body nor any other
    // request reaches the service.
    void refusedCertificates_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("self-signed") << int(TestCertificates::SelfSigned);
        QTest::newRow("wrong host name") << int(TestCertificates::WrongHost);
        QTest::newRow("expired") << int(TestCertificates::Expired);
    }

    void refusedCertificates() {
        QFETCH(int, kind);
        QProcess sim;
        const int port = startSim(sim, m_certs, TestCertificates::Kind(kind));
        QVERIFY(port > 0);
        {
            SimClient client(QStringLiteral("https://127.0.0.1:%1/").arg(port));
            QVERIFY(!client.login(kUser, kPassword));
            QCOMPARE(client.code->failureText(), TCode::defaultErrText());
        }
        bool read = false;
        const QJsonArray log = logOfRefusedSim(port, &read);
        sim.terminate();
        if (!sim.waitForFinished(15000)) sim.kill();
        QVERIFY(read);
        QCOMPARE(log.size(), 0);
    }

    // The private CA is what makes the certificate good: without caFile the same service is refused with
    // the network exit code and text, and requireTls refuses a plain host before anything is sent.
    void cliRefusals() {
        const QString host = QStringLiteral("https://127.0.0.1:%1").arg(m_port);
        const int logins = logged("CheckLogin");
        Run r = cli(QString(), {"--host", host, "login", kUser});
        QCOMPARE(r.exit, 4); // a network failure
        QCOMPARE(logged("CheckLogin"), logins);
        r = cli(QStringLiteral("requireTls=1\n"),
                {"--host", QStringLiteral("127.0.0.1:%1").arg(m_port), "login", kUser});
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains(QStringLiteral("https")), qPrintable(r.err));
        QCOMPARE(logged("CheckLogin"), logins);
    }
};

QTEST_GUILESS_MAIN(TestTlsFlow)
#include "tst_TlsFlow.moc"
