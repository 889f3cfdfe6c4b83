/*
 * Checks how TCheckHost picks a host from a list separated by '|'. It asks the candidates in turn
 * for /check.txt and settles on the first whose reply has OK as its first line. The probe starts
 * by itself, so a test connects a spy to finished right after construction and then waits. UseHost
 * holds the choice, and hostAnswered() tells a real answer from the fallback to the last
 * candidate. The request counts of the scripted servers show who was asked and who was not.
 */
#include "ScriptedServer.h"
#include "core/update/HostProbe.h"
#include <QSignalSpy>
#include <QTest>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// Candidates are written as host:port without a scheme, so the result can be compared with UseHost
// as it stands.
QString hostOf(const ScriptedServer &s) {
    return QStringLiteral("127.0.0.1:%1").arg(s.port());
}
// Nothing listens on this port, so the candidate fails by a refused connection.
QString refusedHost() {
    return QStringLiteral("127.0.0.1:%1").arg(ScriptedServer::refusedPort());
}

} // namespace

class TestHostProbe : public QObject {
    Q_OBJECT
  private slots:
    void firstAnswersOk() {
        ScriptedServer a, b;
        QVERIFY(a.listen() && b.listen());
        // Both servers would answer, so the order in the list decides, and b must not be asked at
        // all.
        a.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        // Connecting after construction is early enough, since the probe's work needs the event
        // loop, which first runs in done.wait().
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(a));
        QVERIFY(probe.hostAnswered());
        QCOMPARE(a.requestCount(), 1);
        QCOMPARE(a.requests().first().method, QByteArray("GET"));
        QCOMPARE(a.requests().first().path, QByteArray("/check.txt"));
        QCOMPARE(b.requestCount(), 0);
        // The reply is kept as lines without their ends: "OK\r\n" gives one entry, with no empty
        // one after it.
        QCOMPARE(probe.SLData, QStringList{"OK"});
        // Gives a second finished time to arrive; the probe has to report its end once.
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
        // A check text is a line; a reply above 1 MiB is not the service and is not held whole.
        QCOMPARE(TCheckHost::MaxReplyBytes, qint64(1024 * 1024));
        ScriptedServer a, b;
        QVERIFY(a.listen());
        QVERIFY(b.listen());
        // Starts with a valid OK line, so the size of about 4 MiB is what disqualifies it.
        a.route("/check.txt",
                ScriptedResponse::ok("OK\r\n" + QByteArray(4 * 1024 * 1024, 'x'), "text/plain"));
        b.route("/check.txt", ScriptedResponse::ok("OK", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(b));
        QVERIFY(probe.hostAnswered());
    }

    // With no answer from the list UseHost still names the last candidate. A caller that needs to
    // know whether the host replied has to ask hostAnswered().
    void noneAnswersKeepsLast() {
        ScriptedServer b;
        QVERIFY(b.listen()); // answers 404 to everything
        TCheckHost probe(refusedHost() + QLatin1Char('|') + hostOf(b));
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(b));
        QVERIFY(!probe.hostAnswered());
        // One request means that the probe does not start over when it reaches the end of the
        // list.
        QCOMPARE(b.requestCount(), 1);
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
    }

    void singleCandidateAlwaysUsed() {
        // Kept in a variable because the same text is needed twice: as the list and as the
        // expected choice. The single entry is also the last one, so it is used although it
        // refuses the connection.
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
        // What counts is the first line, compared exactly up to its CRLF, LF or the end of the
        // text. Later lines play no part.
        QTest::newRow("OK and more lines")
            << ScriptedResponse::ok("OK\r\nsecond\r\nthird", "text/plain") << true;
        QTest::newRow("OK, LF") << ScriptedResponse::ok("OK\nx", "text/plain") << true;
        QTest::newRow("OK, no line end") << ScriptedResponse::ok("OK", "text/plain") << true;
        QTest::newRow("lower case") << ScriptedResponse::ok("ok\r\n", "text/plain") << false;
        QTest::newRow("trailing blank") << ScriptedResponse::ok("OK \r\n", "text/plain") << false;
        QTest::newRow("leading blank") << ScriptedResponse::ok(" OK\r\n", "text/plain") << false;
        // The OK on the second line does not help: the first line is empty.
        QTest::newRow("empty first line") << ScriptedResponse::ok("\r\nOK\r\n", "text/plain") << false;
        QTest::newRow("empty body") << ScriptedResponse::ok("", "text/plain") << false;
        QTest::newRow("HTML page") << ScriptedResponse::ok("<html>OK</html>", "text/html") << false;
        // The body would pass on its own; the status 500 rules it out.
        QTest::newRow("server error with OK") << ScriptedResponse::withStatus(500, "OK\r\n") << false;
        QTest::newRow("redirect") << ScriptedResponse::withStatus(302, "OK").withHeader("Location",
                                                                                        "/elsewhere")
                                  << false;
        QTest::newRow("closed without reply") << ScriptedResponse::closeWithoutReply() << false;
        // The text begins with OK, but a transfer that breaks off does not count, whatever has
        // arrived by then.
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
        // If the reply counts, the probe stops at a and b gets no request. If not, b is asked once
        // and chosen.
        QCOMPARE(probe.UseHost, counts ? hostOf(a) : hostOf(b));
        QCOMPARE(b.requestCount(), counts ? 0 : 1);
    }

    void silentHostIsLeftBehind() {
        ScriptedServer a, b;
        QVERIFY(a.listen() && b.listen());
        a.route("/check.txt", ScriptedResponse::hang());
        b.route("/check.txt", ScriptedResponse::ok("OK\r\n", "text/plain"));
        TCheckHost probe(hostOf(a) + QLatin1Char('|') + hostOf(b));
        // Far below the 10 s that the spy waits, so giving up on the silent host and asking b both
        // fit in.
        probe.setRequestTimeoutMs(400);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(b));
        QCOMPARE(a.requestCount(), 1);
        // Longer than the 400 ms limit, so anything left over from the first request would show
        // within the wait.
        QTest::qWait(600); // the abandoned request must not end the probe a second time
        QCOMPARE(done.count(), 1);
    }

    void slowButInTimeCounts() {
        ScriptedServer a;
        QVERIFY(a.listen());
        a.route("/check.txt", ScriptedResponse::delayed(200, ScriptedResponse::ok("OK", "text/plain")));
        // The second candidate refuses connections. Had the probe passed over a, UseHost would
        // hold that address as the last in the list.
        TCheckHost probe(hostOf(a) + QStringLiteral("|") + refusedHost());
        // The reply takes 200 ms, well within these 5000 ms.
        probe.setRequestTimeoutMs(5000);
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(probe.UseHost, hostOf(a));
    }

    void candidateList_data() {
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two") << "a.example|b.example:8080" << QStringList{"a.example", "b.example:8080"};
        QTest::newRow("one") << "a.example" << QStringList{"a.example"};
        QTest::newRow("empty") << "" << QStringList{};
        // Splitting at '|' gives " a.example ", " ", "b.example" and "". Trimming and dropping the
        // empty ones leaves two names.
        QTest::newRow("blanks and empty names")
            << " a.example | |b.example|" << QStringList{"a.example", "b.example"};
    }

    void candidateList() {
        QFETCH(QString, hosts);
        QFETCH(QStringList, expected);
        // The constructor already splits the list, so SLHost can be read without running the event
        // loop.
        TCheckHost probe(hosts);
        QCOMPARE(probe.SLHost, expected);
    }

    void emptyListEndsAtOnce() {
        // The braces matter: with QString() in their place this line would declare a function
        // instead of a probe.
        TCheckHost probe(QString{});
        QSignalSpy done(&probe, &TCheckHost::finished);
        QVERIFY(!probe.isFinished()); // not before the creator could connect
        QVERIFY(done.wait(5000));
        QCOMPARE(probe.UseHost, QString());
        QVERIFY(probe.isFinished());
        QTest::qWait(50);
        QCOMPARE(done.count(), 1);
    }

    void destroyedWhileRunning() {
        ScriptedServer a;
        QVERIFY(a.listen());
        a.route("/check.txt", ScriptedResponse::hang());
        // On the heap, so that it can be deleted while its request is still open.
        auto *probe = new TCheckHost(hostOf(a));
        QSignalSpy done(probe, &TCheckHost::finished);
        // Waits until the request has reached the server; otherwise the probe might be deleted
        // before it had begun.
        QVERIFY(a.waitForRequests(1));
        delete probe;
        QTest::qWait(100);
        // Destroying the probe ends it silently: no finished comes, neither from the destructor
        // nor later. The spy outlives its sender and can still be read.
        QCOMPARE(done.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHostProbe)
#include "tst_HostProbe.moc"
