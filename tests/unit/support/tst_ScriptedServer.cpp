/*
 * Checks the scripted HTTP server: which prepared response it picks, what it records, how it
 * treats connections and how it imitates failures. Nearly every test starts a server, scripts it,
 * sends requests through post and compares the replies with the server's own record. post waits
 * for each request to end, so its requests follow one another; the test that needs two at once
 * writes them to a socket itself.
 */
#include "ScriptedServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

// The scripted server is the ground every protocol test stands on, so its own behaviour is checked here with
// a plain QNetworkAccessManager.
class TestScriptedServer : public QObject {
    Q_OBJECT

    struct Result {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = 0;
        QByteArray body;
        QList<QNetworkReply::RawHeaderPair> headers;
    };

    // Sends one request, runs an event loop until it has finished and copies the results out
    // before the reply is deleted. Passing the same manager again lets it reuse an open
    // connection. A status of 0 means that no status line arrived.
    Result post(QNetworkAccessManager &nam, const QString &url, const QByteArray &body, int timeoutMs = 5000,
                const QByteArray &cookie = {}) {
        QNetworkRequest req{QUrl(url)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
        if (!cookie.isEmpty()) req.setRawHeader("Cookie", cookie);
        req.setTransferTimeout(timeoutMs);
        QNetworkReply *r = nam.post(req, body);
        QSignalSpy done(r, &QNetworkReply::finished);
        // If finished was emitted before the spy was attached, waiting would use up the whole
        // limit. The extra 2000 ms let the transfer timeout strike first, so the reply carries its
        // error.
        if (!r->isFinished()) done.wait(timeoutMs + 2000);
        Result out;
        out.error = r->error();
        out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = r->readAll();
        out.headers = r->rawHeaderPairs();
        r->deleteLater();
        return out;
    }

  private slots:
    void recordsAndAnswersByRoute() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route("/WebService.asmx/Login", ScriptedResponse::d(QStringLiteral("1"))
                                              .withHeader("Set-Cookie", "ASP.NET_SessionId=abc; path=/"));
        QNetworkAccessManager nam;
        // The query plays no part in choosing the route; it is kept in target but not in path.
        const auto res = post(nam, s.url("/WebService.asmx/Login?x=1"), "{\"a\":\"b\"}", 5000, "sid=9");
        QCOMPARE(res.error, QNetworkReply::NoError);
        QCOMPARE(res.body, QByteArray("{\"d\":\"1\"}"));
        bool cookieSeen = false;
        for (const auto &h : res.headers)
            if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                cookieSeen = h.second.contains("abc");
        QVERIFY(cookieSeen);

        QCOMPARE(s.requestCount(), 1);
        const auto &req = s.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QByteArray("/WebService.asmx/Login"));
        QCOMPARE(req.target, QByteArray("/WebService.asmx/Login?x=1"));
        QCOMPARE(req.body, QByteArray("{\"a\":\"b\"}"));
        QCOMPARE(req.header("cookie"), QByteArray("sid=9"));
        QVERIFY(req.header("Content-Type").startsWith("application/json"));
    }

    void precedenceOfScript() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route("/a", ScriptedResponse::ok("route"));
        s.enqueue("/a", ScriptedResponse::ok("pathq"));
        s.enqueue(ScriptedResponse::ok("q1"));
        s.setFallback(ScriptedResponse::ok("fallback"));
        QNetworkAccessManager nam;
        // The queue for a path comes before its route, and the route before the general queue. So
        // q1 is still waiting after two requests for /a and goes to the first one for /b, which
        // leaves the fallback for the next.
        QCOMPARE(post(nam, s.url("a"), "").body, QByteArray("pathq"));
        QCOMPARE(post(nam, s.url("a"), "").body, QByteArray("route"));
        QCOMPARE(post(nam, s.url("b"), "").body, QByteArray("q1"));
        QCOMPARE(post(nam, s.url("b"), "").body, QByteArray("fallback"));
        s.clearScript();
        // Clearing drops the responses but not the record, so both requests for /a are still
        // counted below.
        QCOMPARE(post(nam, s.url("b"), "").status, 404);
        QCOMPARE(s.requestsTo("/a").size(), 2);
    }

    void keepAliveReusesConnection() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::ok("x"));
        QNetworkAccessManager nam;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(post(nam, s.url("p"), QByteArray::number(i)).body, QByteArray("x"));
        QCOMPARE(s.requestCount(), 5);
        QCOMPARE(s.connectionCount(), 1);
        QCOMPARE(s.requests().last().body, QByteArray("4"));
    }

    void closeAfterForcesNewConnection() {
        ScriptedServer s;
        QVERIFY(s.listen());
        auto r = ScriptedResponse::ok("x");
        r.closeAfter = true;
        s.setFallback(r);
        QNetworkAccessManager nam;
        QCOMPARE(post(nam, s.url("p"), "").body, QByteArray("x"));
        QCOMPARE(post(nam, s.url("p"), "").body, QByteArray("x"));
        QCOMPARE(s.connectionCount(), 2);
    }

    void pipelinedRequestsOnOneSocketKeepOrder() {
        ScriptedServer s;
        QVERIFY(s.listen());
        // The first answer is held back for 150 ms while the second is ready at once. HTTP/1.1
        // answers must keep the order of their requests, so the server has to hold the second one
        // too.
        s.enqueue(ScriptedResponse::delayed(150, ScriptedResponse::ok("first")));
        s.enqueue(ScriptedResponse::ok("second"));
        QTcpSocket sock;
        sock.connectToHost(QHostAddress::LocalHost, s.port());
        QVERIFY(sock.waitForConnected(3000));
        // Both requests go out in one write, and only Content-Length shows that the first body
        // ends after abc.
        sock.write("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                   "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        QByteArray got;
        QVERIFY(QTest::qWaitFor(
            [&] {
                got += sock.readAll();
                return got.contains("second");
            },
            3000));
        QVERIFY(got.indexOf("first") < got.indexOf("second"));
        QCOMPARE(s.requestCount(), 2);
        QCOMPARE(s.requests().at(0).body, QByteArray("abc"));
    }

    void failureBehaviours_data() {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("expectError");
        QTest::addColumn<int>("status");
        QTest::newRow("500 html") << ScriptedResponse::withStatus(500, "<html>boom</html>") << true << 500;
        QTest::newRow("close without reply") << ScriptedResponse::closeWithoutReply() << true << 0;
        QTest::newRow("hang") << ScriptedResponse::hang() << true << 0;
        // The status line arrives, hence 200; the error comes from the body ending early.
        QTest::newRow("truncated") << ScriptedResponse::truncated("{\"d\":\"0123456789\"}") << true << 200;
        QTest::newRow("delayed") << ScriptedResponse::delayed(100, ScriptedResponse::ok("late")) << false
                                 << 200;
    }
    void failureBehaviours() {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, expectError);
        QFETCH(int, status);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(response);
        QNetworkAccessManager nam;
        // 800 ms ends the hanging request soon, yet leaves time for the answer delayed by 100 ms.
        const auto res = post(nam, s.url("p"), "", 800);
        QCOMPARE(res.error != QNetworkReply::NoError, expectError);
        QCOMPARE(res.status, status);
        // A lower bound, so that a request sent again by the client does not fail the test.
        QCOMPARE(s.requestCount() >= 1, true);
    }

    void refusedPortRefuses() {
        const quint16 p = ScriptedServer::refusedPort();
        QVERIFY(p != 0);
        QNetworkAccessManager nam;
        const auto res = post(nam, QStringLiteral("http://127.0.0.1:%1/x").arg(p), "");
        QCOMPARE(res.error, QNetworkReply::ConnectionRefusedError);
        // Held: nobody can start listening on it, not even with the address shared.
        QTcpServer other;
        QVERIFY(!other.listen(QHostAddress::LocalHost, p));
        // The failed attempt to listen must not have changed anything: the port still refuses.
        QCOMPARE(post(nam, QStringLiteral("http://127.0.0.1:%1/x").arg(p), "").error,
                 QNetworkReply::ConnectionRefusedError);
    }
};

QTEST_GUILESS_MAIN(TestScriptedServer)
#include "tst_ScriptedServer.moc"
