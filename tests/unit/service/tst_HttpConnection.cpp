// One connection of the posters: the request it writes, how it frames replies, and when it stays open for
// the next request.
#include "ScriptedServer.h"
#include "core/service/HttpConnection.h"

#include <QTest>
#include <optional>

using qv::net::HttpConnection;
using qv::net::HttpReply;
using qv::net::HttpRequest;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

// Makes the enum known to the meta-type system, which addColumn and QFETCH need to carry it as a
// column of replyFraming_data.
Q_DECLARE_METATYPE(HttpReply::Error)

namespace {

// Runs one request on the connection and waits for its end.
std::optional<HttpReply> exchange(HttpConnection &c, const HttpRequest &req) {
    // Empty until finished arrives, so a request that never ends can be told from one that ends
    // with an error reply.
    std::optional<HttpReply> got;
    // The handle is kept because the connection outlives this call and may run further exchanges.
    // Left connected, the lambda would write to this call's got after it is gone.
    QMetaObject::Connection link =
        QObject::connect(&c, &HttpConnection::finished, [&got](const HttpReply &r) { got = r; });
    // Started only after connecting, so finished is caught even if it is emitted from within
    // start.
    c.start(req);
    // Gives up after 10 s and returns nullopt, which the callers' QVERIFY reports as a failure.
    const bool ended = QTest::qWaitFor([&got] { return got.has_value(); }, 10000);
    QObject::disconnect(link);
    return ended ? got : std::nullopt;
}

} // namespace

class TestHttpConnection : public QObject {
    Q_OBJECT
  private slots:
    void requestWritten() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::d(1));
        HttpRequest req;
        req.method = "POST";
        // The query is percent-encoded already and must reach the server byte for byte, neither
        // decoded nor encoded a second time.
        req.url = QUrl(s.url(QStringLiteral("WebService.asmx/GetMsg?a=%E4%B8%AD&b=1")));
        req.headers = {{"Content-Type", "application/json;charset=utf-8"}, {"Cookie", "sid=1; x=2"}};
        // Ten characters but 14 bytes in UTF-8, since each of the two Chinese characters takes
        // three. Content-Length must therefore be 14; a count of characters would cut the body
        // short.
        req.body = QStringLiteral("{\"x\":\"中文\"}").toUtf8();
        HttpConnection c(req.url);
        const std::optional<HttpReply> r = exchange(c, req);
        QVERIFY(r);
        QVERIFY(r->succeeded());
        QCOMPARE(s.requestCount(), 1);
        const qvtest::RecordedRequest &got = s.requests().first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.target, QByteArray("/WebService.asmx/GetMsg?a=%E4%B8%AD&b=1"));
        // The port belongs in Host because it is not the default one for http.
        QCOMPARE(got.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(s.port()));
        QCOMPARE(got.header("Content-Type"), QByteArray("application/json;charset=utf-8"));
        QCOMPARE(got.header("Cookie"), QByteArray("sid=1; x=2"));
        QCOMPARE(got.header("Content-Length"), QByteArray::number(req.body.size()));
        QCOMPARE(got.body, req.body);
    }

    // Replies as a server may frame them, whole or broken; "kept" tells whether the connection may carry
    // the next request.
    void replyFraming_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<HttpReply::Error>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("content-length") << ok + "Content-Length: 5\r\n\r\nhello" << false
                                        << HttpReply::NoError << 200 << QByteArray("hello") << true;
        QTest::newRow("chunked, extension and trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;x=y\r\n \r\nA\r\nworld01234\r\n0\r\n"
                    "X-Trailer: 1\r\n\r\n"
            << false << HttpReply::NoError << 200 << QByteArray("hello world01234") << true;
        QTest::newRow("chunked, no trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"
            << false << HttpReply::NoError << 200 << QByteArray("ok") << true;
        QTest::newRow("framed by the close")
            << ok + "Content-Type: text/plain\r\n\r\nto the end" << true << HttpReply::NoError << 200
            << QByteArray("to the end") << false;
        QTest::newRow("Connection: close") << ok + "Connection: close\r\nContent-Length: 2\r\n\r\nok" << true
                                           << HttpReply::NoError << 200 << QByteArray("ok") << false;
        // Framing headers given more than once are read joined, as one list.
        QTest::newRow("two lengths that agree")
            << ok + "content-length: 2\r\nContent-Length: 2, 2\r\n\r\nok" << false << HttpReply::NoError
            << 200 << QByteArray("ok") << true;
        QTest::newRow("coding over two lines")
            << ok + "Transfer-Encoding: gzip\r\nTRANSFER-ENCODING: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"
            << false << HttpReply::NoError << 200 << QByteArray("ok") << true;
        QTest::newRow("close in a second Connection line")
            << ok + "Connection: keep-alive\r\nConnection: x, Close\r\nContent-Length: 2\r\n\r\nok" << true
            << HttpReply::NoError << 200 << QByteArray("ok") << false;
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok") << true
                                  << HttpReply::NoError << 200 << QByteArray("ok") << false;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok") << false
            << HttpReply::NoError << 200 << QByteArray("ok") << true;
        QTest::newRow("100 Continue first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + ok + "Content-Length: 2\r\n\r\nok" << false
            << HttpReply::NoError << 200 << QByteArray("ok") << true;
        QTest::newRow("204 without body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false
                                          << HttpReply::NoError << 204 << QByteArray() << true;
        QTest::newRow("500 read whole")
            << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops") << false
            << HttpReply::NoError << 500 << QByteArray("oops") << true;
        QTest::newRow("bytes beyond the reply") << ok + "Content-Length: 2\r\n\r\nokextra" << false
                                                << HttpReply::NoError << 200 << QByteArray("ok") << false;
        QTest::newRow("cut short, length") << ok + "Content-Length: 10\r\n\r\nhal" << true
                                           << HttpReply::Closed << 200 << QByteArray() << false;
        QTest::newRow("cut short, chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel" << true
                                            << HttpReply::Closed << 200 << QByteArray() << false;
        QTest::newRow("cut short, head") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << true
                                         << HttpReply::Closed << 0 << QByteArray() << false;
        QTest::newRow("bad chunk size") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n"
                                        << false << HttpReply::Malformed << 200 << QByteArray() << false;
        QTest::newRow("chunk without its line end")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nokXX0\r\n\r\n"
            << false << HttpReply::Malformed << 200 << QByteArray() << false;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << false
                                  << HttpReply::Malformed << 0 << QByteArray() << false;
        QTest::newRow("lengths disagree") << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok" << false
                                          << HttpReply::Malformed << 0 << QByteArray() << false;
        QTest::newRow("length not a number") << ok + "Content-Length: -2\r\n\r\nok" << false
                                             << HttpReply::Malformed << 0 << QByteArray() << false;
        // The cap is set to 16 bytes below.
        QTest::newRow("length over the cap") << ok + "Content-Length: 17\r\n\r\n"
                                             << false << HttpReply::TooLong << 200 << QByteArray() << false;
        QTest::newRow("at the cap") << ok + "Content-Length: 16\r\n\r\n0123456789abcdef" << false
                                    << HttpReply::NoError << 200 << QByteArray("0123456789abcdef") << true;
        QTest::newRow("chunks over the cap")
            << ok + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n1\r\nx\r\n0\r\n\r\n"
            << false << HttpReply::TooLong << 200 << QByteArray() << false;
        // A size near the type's end must not wrap around when added to what has come.
        QTest::newRow("chunk size past the room left")
            << ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n7fffffffffffffff\r\n" + QByteArray(64, 'y')
            << true << HttpReply::TooLong << 200 << QByteArray() << false;
        QTest::newRow("chunk size past the type's end")
            << ok + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\nx\r\n"
            << true << HttpReply::Malformed << 200 << QByteArray() << false;
        QTest::newRow("over the cap before the close")
            << ok + "\r\n0123456789abcdefghij" << true << HttpReply::TooLong << 200 << QByteArray() << false;
    }
    void replyFraming() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeAfter);
        QFETCH(HttpReply::Error, error);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::raw(bytes, closeAfter));
        s.setFallback(ScriptedResponse::ok("next"));
        HttpRequest req;
        req.url = QUrl(s.url(QStringLiteral("x")));
        req.maxBodyBytes = 16;
        HttpConnection c(req.url);
        const std::optional<HttpReply> r = exchange(c, req);
        QVERIFY(r);
        QCOMPARE(r->error, error);
        if (error == HttpReply::NoError || error == HttpReply::Closed) QCOMPARE(r->status, status);
        QCOMPARE(r->body, body);
        QCOMPARE(c.isIdle(), kept);
        if (!kept) return;
        // The same connection carries the next request.
        const std::optional<HttpReply> next = exchange(c, req);
        QVERIFY(next);
        QCOMPARE(next->body, QByteArray("next"));
        QCOMPARE(s.connectionCount(), 1);
    }

    // A small reply holds no more memory than its bytes: kept until the next request by a task's poster, a
    // socket's whole read buffer in each would cost a thousand polling numbers 16 MB.
    void replyBodyHoldsOnlyItsBytes() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::d(QStringLiteral("ok")));
        HttpRequest req;
        req.url = QUrl(s.url(QStringLiteral("x")));
        HttpConnection c(req.url);
        for (int i = 0; i < 2; ++i) {
            const std::optional<HttpReply> r = exchange(c, req);
            QVERIFY(r);
            QCOMPARE(r->body, QByteArray("{\"d\":\"ok\"}"));
            QVERIFY2(r->body.capacity() < 256, qPrintable(QString::number(r->body.capacity())));
        }
    }

    // Names match in any letter case, and values are trimmed. Set-Cookie lines are joined by a
    // newline because a cookie may itself contain a comma; other headers by a comma and a space. A
    // line without a colon is skipped, and a missing header gives an empty value.
    void headersJoinedAsQtJoinsThem() {
        HttpReply r;
        r.head = "Set-Cookie: a=1; path=/\r\nset-cookie:b=2 \r\nnot a header\r\nVary: x\r\nVARY:  y";
        QCOMPARE(r.header("Set-Cookie"), QByteArray("a=1; path=/\nb=2"));
        QCOMPARE(r.header("vary"), QByteArray("x, y"));
        QCOMPARE(r.header("Location"), QByteArray());
    }

    // One kept-alive connection, requests with different read limits in turn: each is timed by its own limit,
    // whatever an earlier request left the connection's timer set for.
    void eachRequestTimedByItsOwnLimit() {
        ScriptedServer s;
        QVERIFY(s.listen());
        HttpRequest req;
        req.url = QUrl(s.url(QStringLiteral("x")));
        HttpConnection c(req.url);

        req.readTimeoutMs = 250; // answered at once
        s.enqueue(ScriptedResponse::ok("first"));
        std::optional<HttpReply> r = exchange(c, req);
        QVERIFY(r && r->succeeded());

        req.readTimeoutMs = 30000; // answered after the first request's limit: still in time
        // 700 ms lies beyond the 250 ms of the first request but well inside this one's 30 s, so a
        // timer still set to the old limit would end it with ReadTimeout.
        s.enqueue(ScriptedResponse::delayed(700, ScriptedResponse::ok("second")));
        r = exchange(c, req);
        QVERIFY(r);
        QCOMPARE(r->error, HttpReply::NoError);
        QCOMPARE(r->body, QByteArray("second"));

        req.readTimeoutMs = 300; // never answered: ends by its own limit, not the one before
        s.enqueue(ScriptedResponse::hang());
        // Were the 30 s still in force, exchange would give up after 10 s and return nothing, and
        // the check below would fail.
        r = exchange(c, req);
        QVERIFY(r);
        QCOMPARE(r->error, HttpReply::ReadTimeout);
        QCOMPARE(s.connectionCount(), 1);
    }

    // An idle connection the server closes is done and says so, so that no request is put on it.
    void idleConnectionClosedByServerEnds() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::ok("ok"));
        HttpRequest req;
        req.url = QUrl(s.url(QStringLiteral("x")));
        HttpConnection c(req.url);
        bool closed = false;
        // Connected before the exchange, so a close that came early would be seen too.
        connect(&c, &HttpConnection::closed, this, [&closed] { closed = true; });
        const std::optional<HttpReply> r = exchange(c, req);
        QVERIFY(r);
        QVERIFY(r->succeeded());
        QVERIFY(c.isIdle());
        // No request is running now, so finished cannot report the loss; the closed signal has to.
        s.closeAllConnections();
        QTRY_VERIFY(closed);
        QVERIFY(c.isDone());
    }
};

// A QCoreApplication is enough: the sockets and timers need an event loop but no display.
QTEST_GUILESS_MAIN(TestHttpConnection)
#include "tst_HttpConnection.moc"
