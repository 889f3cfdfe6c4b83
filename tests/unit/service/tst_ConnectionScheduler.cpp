// The scheduler of the background posters: its cap on connections, its order, its groups, and the slots it
// frees however a request ends.
#include "ScriptedServer.h"
#include "core/service/ConnectionScheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <memory>
#include <vector>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// Submits GETs of /n?i and records the order they were let go in and how they ended.
struct Client {
    Client(ConnectionScheduler &sc, ScriptedServer &sv) : scheduler(sc), server(sv) {}
    ConnectionScheduler &scheduler;
    ScriptedServer &server;
    std::vector<int> started;
    std::vector<QNetworkReply *> replies;
    int finished = 0;
    int failed = 0;
    int mostRunning = 0;

    void submit(int i, QObject *context) {
        scheduler.submit(context, [this, i](QNetworkAccessManager *nam) {
            started.push_back(i);
            QNetworkReply *r = nam->get(QNetworkRequest(QUrl(server.url(QStringLiteral("n?%1").arg(i)))));
            replies.push_back(r);
            QObject::connect(r, &QNetworkReply::finished, r, [this, r] {
                ++finished;
                failed += r->error() != QNetworkReply::NoError;
                r->deleteLater();
            });
            mostRunning = qMax(mostRunning, scheduler.running() + 1); // counted once this returns
            return r;
        });
    }
};

} // namespace

class TestConnectionScheduler : public QObject {
    Q_OBJECT
  private slots:
    void capHeldAndOrderKept_data() {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("perGroup");
        QTest::newRow("one group of two") << 1 << 2;
        QTest::newRow("three groups of two") << 3 << 2;
        QTest::newRow("two groups of six") << 2 << 6;
    }
    void capHeldAndOrderKept() {
        QFETCH(int, groups);
        QFETCH(int, perGroup);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::delayed(100, ScriptedResponse::d(1)));
        ConnectionScheduler scheduler(groups, perGroup);
        QCOMPARE(scheduler.capacity(), groups * perGroup);
        Client c(scheduler, s);
        const int total = 3 * groups * perGroup + 1;
        for (int i = 0; i < total; ++i)
            c.submit(i, this);
        QCOMPARE(scheduler.running(), scheduler.capacity());
        QCOMPARE(scheduler.queued(), total - scheduler.capacity());
        QTRY_COMPARE_WITH_TIMEOUT(c.finished, total, 15000);
        QCOMPARE(c.failed, 0);
        QCOMPARE(c.mostRunning, scheduler.capacity());
        std::vector<int> inOrder;
        for (int i = 0; i < total; ++i)
            inOrder.push_back(i);
        QCOMPARE(c.started, inOrder); // first come, first served
        QCOMPARE(scheduler.running(), 0);
        // Each request had a connection of its own at once, and the connections were kept.
        QVERIFY2(s.connectionCount() <= scheduler.capacity(),
                 qPrintable(QString::number(s.connectionCount())));
        QCOMPARE(scheduler.groupsInUse(), groups);
    }

    // A light load stays on the first group and its kept-alive connection.
    void lightLoadStaysOnFirstGroup() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::d(1));
        ConnectionScheduler scheduler(4, 6);
        Client c(scheduler, s);
        for (int i = 0; i < 10; ++i) {
            c.submit(i, this);
            QTRY_COMPARE(c.finished, i + 1);
        }
        QCOMPARE(scheduler.groupsInUse(), 1);
        QCOMPARE(s.connectionCount(), 1);
    }

    void requestOfAGoneContextNeverStarts() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::delayed(200, ScriptedResponse::d(1)));
        s.setFallback(ScriptedResponse::d(2));
        ConnectionScheduler scheduler(1, 1);
        Client c(scheduler, s);
        c.submit(0, this);
        auto gone = std::make_unique<QObject>();
        c.submit(1, gone.get());
        c.submit(2, this);
        QCOMPARE(scheduler.queued(), 2);
        gone.reset();
        QTRY_COMPARE(c.finished, 2);
        QCOMPARE(c.started, (std::vector<int>{0, 2}));
        QCOMPARE(s.requestCount(), 2);
    }

    // However a request ends — aborted, or its reply destroyed unfinished — its connection is free again.
    void slotFreedHoweverTheReplyEnds_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("aborted") << false;
        QTest::newRow("destroyed unfinished") << true;
    }
    void slotFreedHoweverTheReplyEnds() {
        QFETCH(bool, destroy);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(ScriptedResponse::hang());
        s.setFallback(ScriptedResponse::d(1));
        ConnectionScheduler scheduler(1, 1);
        Client c(scheduler, s);
        c.submit(0, this);
        c.submit(1, this);
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(scheduler.queued(), 1);
        QNetworkReply *hung = c.replies.front();
        if (destroy) {
            QObject::disconnect(hung, &QNetworkReply::finished, hung, nullptr); // the client's own count
            delete hung;
        } else {
            hung->abort();
        }
        QTRY_COMPARE(c.started.size(), size_t(2));
        QTRY_COMPARE(c.finished, destroy ? 1 : 2);
        QCOMPARE(scheduler.running(), 0);
        QCOMPARE(scheduler.queued(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectionScheduler)
#include "tst_ConnectionScheduler.moc"
