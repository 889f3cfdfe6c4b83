// The scheduler of the background posters: its cap on connections, its order, the connections it keeps, and
// what it does when a kept-alive connection fails under a request.
#include "ScriptedServer.h"
#include "core/service/ConnectionScheduler.h"

#include <QTest>
#include <memory>
#include <vector>

using qv::net::HttpReply;
using qv::net::HttpRequest;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// Sends requests to /n?i and records the order they were put on a connection in and how they ended.
struct Client {
    Client(ConnectionScheduler &sc, ScriptedServer &sv) : scheduler(sc), server(sv) {
        QObject::connect(&scheduler, &ConnectionScheduler::started, &scheduler, [this](HttpExchange *x) {
            started.push_back(x->request().url.query().toInt());
            mostRunning = qMax(mostRunning, scheduler.running());
        });
    }
    ConnectionScheduler &scheduler;
    ScriptedServer &server;
    std::vector<int> started;
    std::vector<HttpReply> replies;
    int finished = 0;
    int failed = 0;
    int mostRunning = 0;

    HttpExchange *submit(int i, QObject *parent, HttpRequest req = {}) {
        req.url = QUrl(server.url(QStringLiteral("n?%1").arg(i)));
        HttpExchange *x = scheduler.send(req, parent);
        QObject::connect(x, &HttpExchange::finished, x, [this, x] {
            ++finished;
            failed += !x->reply().succeeded();
            replies.push_back(x->reply());
        });
        return x;
    }
};

HttpRequest post(bool atMostOnce) {
    HttpRequest r;
    r.method = "POST";
    r.body = "{}";
    r.atMostOnce = atMostOnce;
    return r;
}

} // namespace

class TestConnectionScheduler : public QObject {
    Q_OBJECT
  private slots:
    void capHeldAndOrderKept_data() {
        QTest::addColumn<int>("cap");
        QTest::newRow("two") << 2;
        QTest::newRow("six") << 6;
        QTest::newRow("twelve") << 12;
    }
    void capHeldAndOrderKept() {
        QFETCH(int, cap);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::delayed(100, ScriptedResponse::d(1)));
        ConnectionScheduler scheduler(cap);
        QCOMPARE(scheduler.capacity(), cap);
        Client c(scheduler, s);
        const int total = 3 * cap + 1;
        for (int i = 0; i < total; ++i)
            c.submit(i, this);
        QCOMPARE(scheduler.running(), cap);
        QCOMPARE(scheduler.queued(), total - cap);
        QTRY_COMPARE_WITH_TIMEOUT(c.finished, total, 15000);
        QCOMPARE(c.failed, 0);
        QCOMPARE(c.mostRunning, cap);
        std::vector<int> inOrder;
        for (int i = 0; i < total; ++i)
            inOrder.push_back(i);
        QCOMPARE(c.started, inOrder); // first come, first served
        QCOMPARE(scheduler.running(), 0);
        // Each request had a connection of its own at once, and the connections were kept.
        QCOMPARE(s.connectionCount(), cap);
        QCOMPARE(scheduler.connections(), cap);
    }

    // Keep-alive: a light load stays on one connection.
    void lightLoadStaysOnOneConnection() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::d(1));
        ConnectionScheduler scheduler(24);
        Client c(scheduler, s);
        for (int i = 0; i < 10; ++i) {
            c.submit(i, this);
            QTRY_COMPARE(c.finished, i + 1);
        }
        QCOMPARE(c.failed, 0);
        QCOMPARE(scheduler.connections(), 1);
        QCOMPARE(s.connectionCount(), 1);
        QCOMPARE(s.requestCount(), 10);
    }

    void requestWithdrawnWhileQueuedNeverStarts() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::delayed(200, ScriptedResponse::d(1)));
        s.setFallback(ScriptedResponse::d(2));
        ConnectionScheduler scheduler(1);
        Client c(scheduler, s);
        c.submit(0, this);
        auto gone = std::make_unique<QObject>();
        c.submit(1, gone.get());
        c.submit(2, this);
        QCOMPARE(scheduler.queued(), 2);
        gone.reset();
        QCOMPARE(scheduler.queued(), 1);
        QTRY_COMPARE(c.finished, 2);
        QCOMPARE(c.started, (std::vector<int>{0, 2}));
        QCOMPARE(s.requestCount(), 2);
    }

    // An exchange sent again carries the new request with a reply of its own, on the connection kept alive;
    // sent again while still running, its first request is withdrawn and its connection goes with it, so the
    // old answer can never be taken for the new one.
    void exchangeSentAgain() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::d(1));
        s.enqueue(ScriptedResponse::d(2));
        s.enqueue(ScriptedResponse::delayed(300, ScriptedResponse::d(3)));
        s.enqueue(ScriptedResponse::d(4));
        ConnectionScheduler scheduler(1);
        Client c(scheduler, s);
        HttpExchange *x = c.submit(1, this);
        QTRY_COMPARE(c.finished, 1);
        HttpRequest again;
        again.url = QUrl(s.url(QStringLiteral("n?2")));
        scheduler.resend(x, again);
        QVERIFY(!x->isFinished());
        QTRY_COMPARE(c.finished, 2);
        QCOMPARE(c.replies.back().body, QByteArray("{\"d\":2}"));
        QCOMPARE(s.connectionCount(), 1);
        again.url = QUrl(s.url(QStringLiteral("n?3")));
        scheduler.resend(x, again);
        QVERIFY(s.waitForRequests(3));
        again.url = QUrl(s.url(QStringLiteral("n?4")));
        scheduler.resend(x, again);
        QTRY_COMPARE(c.finished, 3);
        QCOMPARE(c.replies.back().body, QByteArray("{\"d\":4}"));
        QCOMPARE(x->request().url.query(), QStringLiteral("4"));
        QCOMPARE(s.connectionCount(), 2);
        // A request answered later than the withdrawn one would have been: by its end the withdrawn answer
        // had its time, and nothing of it came.
        s.enqueue(ScriptedResponse::delayed(400, ScriptedResponse::d(5)));
        again.url = QUrl(s.url(QStringLiteral("n?5")));
        scheduler.resend(x, again);
        QTRY_COMPARE(c.finished, 4);
        QCOMPARE(c.replies.back().body, QByteArray("{\"d\":5}"));
        delete x;
    }

    // However a request on a connection ends — withdrawn, out of time, dropped by the server — its place is
    // free again for the next one.
    void placeFreedHoweverTheRequestEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("withdrawn") << QStringLiteral("withdrawn");
        QTest::newRow("read time-out") << QStringLiteral("timeout");
        QTest::newRow("server closes") << QStringLiteral("closed");
    }
    void placeFreedHoweverTheRequestEnds() {
        QFETCH(QString, how);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::hang());
        s.setFallback(ScriptedResponse::d(1));
        ConnectionScheduler scheduler(1);
        Client c(scheduler, s);
        HttpRequest first;
        first.readTimeoutMs = how == QLatin1String("timeout") ? 300 : 30000;
        HttpExchange *hung = c.submit(0, this, first);
        c.submit(1, this);
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(scheduler.queued(), 1);
        if (how == QLatin1String("withdrawn"))
            delete hung;
        else if (how == QLatin1String("closed"))
            s.closeAllConnections();
        QTRY_COMPARE(c.started.size(), size_t(2));
        QTRY_COMPARE(c.finished, how == QLatin1String("withdrawn") ? 1 : 2);
        QCOMPARE(c.replies.back().error, HttpReply::NoError);
        if (how == QLatin1String("timeout")) QCOMPARE(c.replies.front().error, HttpReply::ReadTimeout);
        if (how == QLatin1String("closed")) QCOMPARE(c.replies.front().error, HttpReply::Closed);
        QCOMPARE(scheduler.running(), 0);
        QCOMPARE(scheduler.queued(), 0);
        QCOMPARE(s.requestCount(), 2);
    }

    // A server that ends a kept-alive connection between two requests costs nothing: the next request goes
    // out once, on a new connection, whether or not it may be sent twice.
    void serverClosingBetweenRequests_data() {
        QTest::addColumn<bool>("closeAfterAnswer"); // else: later, while the connection is idle
        QTest::addColumn<bool>("atMostOnce");
        QTest::newRow("Connection: close, query") << true << false;
        QTest::newRow("Connection: close, at most once") << true << true;
        QTest::newRow("closed while idle, query") << false << false;
        QTest::newRow("closed while idle, at most once") << false << true;
    }
    void serverClosingBetweenRequests() {
        QFETCH(bool, closeAfterAnswer);
        QFETCH(bool, atMostOnce);
        ScriptedServer s;
        QVERIFY(s.listen());
        ScriptedResponse first = ScriptedResponse::d(1);
        first.closeAfter = closeAfterAnswer;
        s.enqueue(first);
        s.setFallback(ScriptedResponse::d(2));
        ConnectionScheduler scheduler(4);
        Client c(scheduler, s);
        c.submit(0, this, post(atMostOnce));
        QTRY_COMPARE(c.finished, 1);
        if (!closeAfterAnswer) s.closeAllConnections();
        QTRY_COMPARE(scheduler.connections(), 0);
        c.submit(1, this, post(atMostOnce));
        QTRY_COMPARE(c.finished, 2);
        QCOMPARE(c.failed, 0);
        QCOMPARE(c.replies.back().body, QByteArray("{\"d\":2}"));
        QCOMPARE(s.requestCount(), 2);
        QCOMPARE(s.connectionCount(), 2);
    }

    // The server takes a request on a kept-alive connection and closes it without a word, as a server does
    // that drops an idle connection just as the request arrives. A query is sent once more on a new
    // connection (once only); a request that must reach the service at most once is never sent again.
    void droppedKeptAliveConnection_data() {
        QTest::addColumn<bool>("atMostOnce");
        QTest::addColumn<int>("drops"); // how many requests after the first the server drops
        QTest::addColumn<int>("sent");  // requests the server saw in all
        QTest::addColumn<bool>("answered");
        QTest::newRow("query, retried once") << false << 1 << 3 << true;
        QTest::newRow("query, dropped again: no second retry") << false << 2 << 3 << false;
        QTest::newRow("at most once, never resent") << true << 1 << 2 << false;
    }
    void droppedKeptAliveConnection() {
        QFETCH(bool, atMostOnce);
        QFETCH(int, drops);
        QFETCH(int, sent);
        QFETCH(bool, answered);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::d(1));
        for (int i = 0; i < drops; ++i)
            s.enqueue(ScriptedResponse::closeWithoutReply());
        s.setFallback(ScriptedResponse::d(2));
        ConnectionScheduler scheduler(4);
        Client c(scheduler, s);
        c.submit(0, this, post(atMostOnce));
        QTRY_COMPARE(c.finished, 1);
        c.submit(1, this, post(atMostOnce));
        QTRY_COMPARE(c.finished, 2);
        // A resend is decided before the request ends: by its end, whatever went out has arrived.
        QCOMPARE(s.requestCount(), sent);
        QCOMPARE(c.replies.back().succeeded(), answered);
        if (!answered) QCOMPARE(c.replies.back().error, HttpReply::Closed);
    }
};

QTEST_GUILESS_MAIN(TestConnectionScheduler)
#include "tst_ConnectionScheduler.moc"
