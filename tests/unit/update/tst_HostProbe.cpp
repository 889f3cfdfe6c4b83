/*
 * Checks how TCheckHost picks a service host from a list separated by "|". The probe asks the
 * candidates in turn for /check.txt, takes the first whose reply opens with a line that is exactly
 * "OK", and emits finished once. Failures, timeouts, over-long replies and refused certificates
 * pass on to the next candidate. Most tests pair a first server under test with a second that
 * answers "OK", so the host in UseHost and the request counts show whether the first was accepted
 * or passed over. The probe reports nothing before the event loop runs, which lets a test
 * construct it first and then attach its spy or set a timeout. The TLS tests change the
 * program-wide settings, so their Settings object must be created before the probe.
 */
#include "ScriptedServer.h"
#include "TestCertificates.h"
#include "core/platform/AppSettings.h"
#include "core/service/CallPolicy.h"
#include "core/update/HostProbe.h"
#include <QSignalSpy>
#include <QTest>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

QString hostOf(const ScriptedServer &s) {
    return QStringLiteral("127.0.0.1:%1").arg(s.port());
}
// Call it once and keep the result where the same host is needed again, as the port comes from a
// new call to refusedPort().
QString refusedHost() {
    return QStringLiteral("127.0.0.1:%1").arg(ScriptedServer::refusedPort());
}
QString tlsHostOf(const ScriptedServer &s) {
    return QStringLiteral("https://127.0.0.1:%1").arg(s.port());
}

// Program settings for one test, the built-in ones back afterwards.
struct Settings {
    explicit Settings(const QString &caFile, bool requireTls = false) {
        qv::AppSettings s = qv::AppSettings::builtIn();
        s.caFile = caFile;
        s.requireTls = requireTls;
        // This replaces the instance the whole program uses, so the object must stay alive as long
        // as the probe that relies on it.
        qv::AppSettings::setInstance(s);
    }
    // Goes back to the built-in settings and not to the ones before, so two of these must not be
    // nested.
    ~Settings() { qv::AppSettings::setInstance(qv::AppSettings::builtIn()); }
};

const qvtest::TestCertificates &certs() {
    // Made at the first call and shared by the tests after it, so the certificates are set up once
    // per program run.
    static const qvtest::TestCertificates c;
    return c;
}

} // namespace

class TestHostProbe : public QObject {
    Q_OBJECT
  private slots:
    void firstAnswersOk() {
        ScriptedServer a, b;
        QVERIFY(a.listen() && b.listen());
        a.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(a));
        QVERIFY(probe.hostAnswered());
        // One request to the first host and none to the second: the candidates are asked one after
        // the other, not side by side, and the search stops at the first answer.
        QCOMPARE(a.requestCount(), 1);
        QCOMPARE(a.requests().first().method, QByteArray("GET"));
        QCOMPARE(a.requests().first().path, QByteArray("/check.txt"));
        QCOMPARE(b.requestCount(), 0);
        // The reply "OK\r\n" gives one entry: the line end is cut off and leaves no empty second
        // line.
        QCOMPARE(probe.SLData, QStringList{"OK"});
        // Keeps the event loop going after the end, so that a second finished signal would be
        // counted.
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
    }

    void firstDownSecondAnswers() {
        ScriptedServer b;
        QVERIFY(b.listen());
        b.route("/check.txt", ScriptedResponse::ok("OK", "text/plain"));
        TCheckHost probe(refusedHost() + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(b));
        QVERIFY(probe.hostAnswered());
    }

    void oversizedCheckReplyIsNoAnswer() {
        // A check text is a line; a reply above a few KiB is not the service and is not held whole.
        QCOMPARE(qv::net::callPolicy(QByteArrayView("check.txt")).maxReplyBytes, qint64(4 * 1024));
        ScriptedServer a, b;
        QVERIFY(a.listen());
        QVERIFY(b.listen());
        // The reply opens with a valid "OK" line and would count if its length were ignored. At 4
        // MiB and 4 bytes it is more than 1024 times the cap.
        a.route("/check.txt",
                ScriptedResponse::ok("OK\r\n" + QByteArray(4 * 1024 * 1024, 'x'), "text/plain"));
        b.route("/check.txt", ScriptedResponse::ok("OK", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(b));
        QVERIFY(probe.hostAnswered());
    }

    // Replies past the check's cap, announced or arriving, end the candidate at once, not at the request's
    // deadline (here far beyond the wait), and the probe moves on.
    void overCapEndsAtOnce_data() {
        QTest::addColumn<QByteArray>("reply");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        // The first chunk is complete: size 4, then "OK" with its line end, then the line end that
        // closes the chunk. The start of the reply therefore looks like an answer.
        QByteArray chunks = ok + "Transfer-Encoding: chunked\r\n\r\n4\r\nOK\r\n\r\n";
        // Hex 1000 is 4096, so 16 chunks bring 65536 bytes on top of the first 4. The closing
        // chunk of size 0 is missing, so the reply has no end of its own.
        for (int i = 0; i < 16; ++i)
            chunks += "1000\r\n" + QByteArray(4096, 'x') + "\r\n";
        QTest::newRow("head announcing 999 999 999 bytes") << ok + "Content-Length: 999999999\r\n\r\n";
        // Hex 3B9AC9FF is 999,999,999. Four bytes of it follow, so the size in the chunk head has
        // to give the reply away, not the data received.
        QTest::newRow("chunk announcing 999 999 999 bytes")
            << ok + "Transfer-Encoding: chunked\r\n\r\n3B9AC9FF\r\nOK\r\n";
        QTest::newRow("chunks without end") << chunks;
        // 4 + 8192 = 8196 bytes, as announced: a well-formed reply whose one flaw is being longer
        // than 4096.
        QTest::newRow("whole reply past the cap")
            << ok + "Content-Length: 8196\r\n\r\nOK\r\n" + QByteArray(8192, 'x');
    }

    void overCapEndsAtOnce() {
        QFETCH(QByteArray, reply);
        ScriptedServer a, b;
        QVERIFY(a.listen() && b.listen());
        a.route("/check.txt", ScriptedResponse::raw(reply));
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        probe.setRequestTimeoutMs(120000);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        // The first host is not asked again after its reply was cut short.
        QCOMPARE(a.requestCount(), 1);
        QCOMPARE(probe.UseHost, hostOf(b));
        QVERIFY(probe.hostAnswered());
        QTRY_COMPARE(a.openConnectionCount(), 0); // the over-long reply's connection is let go
    }

    void noneAnswersKeepsLast() {
        ScriptedServer b;
        QVERIFY(b.listen()); // answers 404 to everything
        TCheckHost probe(refusedHost() + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        // With no answer at all, UseHost still names the last candidate, so a caller has to look
        // at hostAnswered() to tell this from success.
        QCOMPARE(probe.UseHost, hostOf(b));
        QVERIFY(!probe.hostAnswered());
        // The list is gone through once, with no second round after the last failure.
        QCOMPARE(b.requestCount(), 1);
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
    }

    void singleCandidateAlwaysUsed() {
        // Stored because the same text is compared with UseHost below.
        const QString host = refusedHost();
        TCheckHost probe(host);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, host);
        QVERIFY(!probe.hostAnswered());
    }

    // Which replies count as an answer; a second candidate answering "OK" shows that the first was passed.
    void replies_data() {
        QTest::addColumn<ScriptedResponse>("reply");
        QTest::addColumn<bool>("counts");
        QTest::newRow("OK and more lines")
            << ScriptedResponse::ok("OK\r\nsecond\r\nthird", "text/plain") << true;
        // A bare LF ends the first line as well as CRLF does, and the lines after it do not
        // matter.
        QTest::newRow("OK, LF") << ScriptedResponse::ok("OK\nx", "text/plain") << true;
        QTest::newRow("OK, no line end") << ScriptedResponse::ok("OK", "text/plain") << true;
        // The comparison is exact: no change of case and no trimming, as the next two rows show
        // for blanks on either side.
        QTest::newRow("lower case") << ScriptedResponse::ok("ok\r\n", "text/plain") << false;
        QTest::newRow("trailing blank") << ScriptedResponse::ok("OK \r\n", "text/plain") << false;
        QTest::newRow("leading blank") << ScriptedResponse::ok(" OK\r\n", "text/plain") << false;
        // The "OK" stands on the second line, and only the first is looked at.
        QTest::newRow("empty first line") << ScriptedResponse::ok("\r\nOK\r\n", "text/plain") << false;
        QTest::newRow("empty body") << ScriptedResponse::ok("", "text/plain") << false;
        QTest::newRow("HTML page") << ScriptedResponse::ok("<html>OK</html>", "text/html") << false;
        // The body would pass, so the status alone rules this reply out. The same holds for the
        // redirect below.
        QTest::newRow("server error with OK") << ScriptedResponse::withStatus(500, "OK\r\n") << false;
        QTest::newRow("redirect") << ScriptedResponse::withStatus(302, "OK").withHeader("Location",
                                                                                        "/elsewhere")
                                  << false;
        QTest::newRow("closed without reply") << ScriptedResponse::closeWithoutReply() << false;
        // The text begins with a valid line, but a transfer that breaks off is no answer, so the
        // probe cannot decide before the reply is complete.
        QTest::newRow("broken transfer") << ScriptedResponse::truncated("OK\r\nmore text here", 2) << false;
    }

    void replies() {
        QFETCH(ScriptedResponse, reply);
        QFETCH(bool, counts);
        ScriptedServer a, b;
        QVERIFY(a.listen() && b.listen());
        a.route("/check.txt", reply);
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, counts ? hostOf(a) : hostOf(b));
        // The second server's count confirms the choice from the other side: it is asked exactly
        // when the first reply did not count.
        QCOMPARE(b.requestCount(), counts ? 0 : 1);
    }

    void silentHostIsLeftBehind() {
        ScriptedServer a, b;
        QVERIFY(a.listen() && b.listen());
        a.route("/check.txt", ScriptedResponse::hang());
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        // Set after construction but before the event loop runs. The silent host is dropped after
        // 400 ms, well within the wait of 10 seconds.
        probe.setRequestTimeoutMs(400);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(b));
        QCOMPARE(a.requestCount(), 1);
        // The abandoned request must not end the probe a second time: it is gone once its connection is.
        QTRY_COMPARE(a.openConnectionCount(), 0);
        // Closing the connection may leave events in the queue. They are handled here, before the
        // count of finished signals is read.
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
    }

    void slowButInTimeCounts() {
        ScriptedServer a;
        QVERIFY(a.listen());
        // The reply comes after 200 ms against a limit of 5000 ms.
        a.route("/check.txt", ScriptedResponse::delayed(200, ScriptedResponse::ok("OK", "text/plain")));
        // The second candidate refuses connections, so giving up on the slow one would show as a
        // different UseHost.
        TCheckHost probe(hostOf(a) + QStringLiteral("|") + refusedHost());
        probe.setRequestTimeoutMs(5000);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(a));
    }

    // An https candidate is asked over TLS with its certificate checked against the system store and the
    // program's caFile; a refused certificate passes on to the next candidate, and nothing of the request
    // reached the refused host.
    void tlsCandidate_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withCaFile");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("private CA through caFile") << int(qvtest::TestCertificates::Good) << true << true;
        // The same certificate as in the row above. Without caFile its issuer is unknown to the
        // system store, so the file alone makes the difference.
        QTest::newRow("private CA, system store only")
            << int(qvtest::TestCertificates::Good) << false << false;
        // From here on caFile is set, so a missing authority is not the reason for the refusal:
        // the certificate itself has to fail.
        QTest::newRow("self-signed") << int(qvtest::TestCertificates::SelfSigned) << true << false;
        QTest::newRow("wrong host name") << int(qvtest::TestCertificates::WrongHost) << true << false;
        QTest::newRow("expired") << int(qvtest::TestCertificates::Expired) << true << false;
    }

    void tlsCandidate() {
        QFETCH(int, kind);
        QFETCH(bool, withCaFile);
        QFETCH(bool, accepted);
        QVERIFY(certs().isValid());
        // Comes before the servers and the probe and is therefore destroyed after them, so the
        // settings hold for the probe's whole life.
        Settings settings(withCaFile ? certs().caFile() : QString());
        ScriptedServer a, b;
        // TLS is set up before listen(), so the first connection already meets it.
        a.useTls(certs().serverConfiguration(qvtest::TestCertificates::Kind(kind)));
        QVERIFY(a.listen() && b.listen());
        a.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(tlsHostOf(a) + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        // True in both cases, because the plain second host answers when the first is refused.
        QVERIFY(probe.hostAnswered());
        QCOMPARE(probe.UseHost, accepted ? tlsHostOf(a) : hostOf(b));
        QCOMPARE(probe.rootUrl(),
                 accepted ? tlsHostOf(a) + QLatin1Char('/') : QStringLiteral("http://%1/").arg(hostOf(b)));
        // A refused certificate ends the connection before the HTTP request is sent, so the server
        // counts no request.
        QCOMPARE(a.requestCount(), accepted ? 1 : 0);
        QCOMPARE(b.requestCount(), accepted ? 0 : 1);
        // One handshake shows that the first host really was contacted, which the zero requests of
        // a refused row cannot show, and that it was not tried again.
        QCOMPARE(a.tlsHandshakesStarted(), 1);
    }

    // An https host is never asked over plain HTTP, even when its TLS fails and it is the last candidate.
    void tlsHostNeverTriedPlain() {
        Settings settings(certs().caFile());
        ScriptedServer plain; // a plain server on the https host's port would answer "OK"
        QVERIFY(plain.listen());
        plain.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        // The address claims TLS but the server speaks plain HTTP, so the handshake fails. A
        // fallback to HTTP would get "OK" and make hostAnswered() true.
        TCheckHost probe(QStringLiteral("https://127.0.0.1:%1").arg(plain.port()));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(!probe.hostAnswered());
        QCOMPARE(probe.rootUrl(), QStringLiteral("https://127.0.0.1:%1/").arg(plain.port()));
        QCOMPARE(plain.requestCount(), 0);
    }

    // requireTls: a plain host is refused without a request and never kept as the host of the calls.
    void requireTlsRefusesPlainHosts_data() {
        QTest::addColumn<bool>("withTlsHost");
        QTest::newRow("a TLS host after it") << true;
        QTest::newRow("plain hosts only") << false;
    }

    void requireTlsRefusesPlainHosts() {
        QFETCH(bool, withTlsHost);
        // The plain server would answer "OK", so requireTls is what keeps it from being chosen.
        Settings settings(certs().caFile(), true);
        ScriptedServer plain, tls;
        tls.useTls(certs().serverConfiguration(qvtest::TestCertificates::Good));
        QVERIFY(plain.listen() && tls.listen());
        plain.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        tls.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        const QString hosts = hostOf(plain) + (withTlsHost ? QLatin1Char('|') + tlsHostOf(tls) : QString());
        TCheckHost probe(hosts);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(plain.requestCount(), 0);
        // Exactly one refusal in both rows, naming the plain host. The TLS host adds none.
        QCOMPARE(probe.refusals(), QStringList{TCheckHost::plainRefusedText(hostOf(plain))});
        QCOMPARE(probe.hostAnswered(), withTlsHost);
        // With plain hosts only, the address stays empty. This differs from
        // noneAnswersKeepsLast(), where a host that failed to answer is still kept.
        QCOMPARE(probe.rootUrl(), withTlsHost ? tlsHostOf(tls) + QLatin1Char('/') : QString());
    }

    void candidateList_data() {
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two") << "a.example|b.example:8080" << QStringList{"a.example", "b.example:8080"};
        QTest::newRow("one") << "a.example" << QStringList{"a.example"};
        // An empty text gives an empty list, not a list with one empty name.
        QTest::newRow("empty") << "" << QStringList{};
        // The split gives " a.example ", " ", "b.example" and "". The blanks around names are
        // trimmed, and the two entries that are then empty fall out.
        QTest::newRow("blanks and empty names")
            << " a.example | |b.example|" << QStringList{"a.example", "b.example"};
    }

    void candidateList() {
        QFETCH(QString, hosts);
        QFETCH(QStringList, expected);
        TCheckHost probe(hosts);
        // Read without running the event loop, so the list has to be ready when the constructor
        // returns.
        QCOMPARE(probe.SLHost, expected);
    }

    void emptyListEndsAtOnce() {
        TCheckHost probe(QString{});
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(!probe.isFinished()); // not before the creator could connect
        QVERIFY(done.wait(5000));
        // There is no last candidate to fall back on, so UseHost stays empty.
        QCOMPARE(probe.UseHost, QString());
        QVERIFY(probe.isFinished());
        QTest::qWait(50);
        QCOMPARE(done.count(), 1);
    }

    void destroyedWhileRunning() {
        ScriptedServer a;
        QVERIFY(a.listen());
        a.route("/check.txt", ScriptedResponse::hang());
        auto *probe = new TCheckHost(hostOf(a));
        QSignalSpy done(probe, &TCheckHost::finished);
        // Waits for the request to arrive, so the probe is deleted while its reply is still
        // outstanding.
        QVERIFY(a.waitForRequests(1));
        delete probe;
        QTest::qWait(100);
        // Neither the destructor nor the broken-off request may emit finished. The spy keeps its
        // count after the probe is gone.
        QCOMPARE(done.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHostProbe)
#include "tst_HostProbe.moc"
