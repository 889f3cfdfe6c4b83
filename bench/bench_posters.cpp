// Many background posters polling at once against a local keep-alive server that takes a given time per
// request: connections opened per request and requests per second, for
//   - the posters (their scheduler's own HTTP/1.1 connections, a cap on the connections in all),
//   - the same requests through one Qt network manager (at most six connections to the host: the pool the
//     scheduler replaced),
//   - a fresh Qt network manager per request (the reference: no wait for a connection, a new connection
//     every time).
// The variants run interleaved, round by round, so that a change in the machine's load touches them alike.
//
//   bench_posters [posters] [rounds] [delay ms]      (defaults 200, 5 and 100)

#include "ScriptedServer.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/Poster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

enum class Variant { Scheduler, OneManager, FreshManager };

struct Figures {
    const char *name = "";
    int requests = 0;
    int connections = 0;
    int failed = 0;
    qint64 ms = 0;
    double perRequest() const { return requests ? double(connections) / requests : 0; }
    double perSecond() const { return ms ? requests * 1000.0 / ms : 0; }
};

// One round: `posters` posters start together (as the task frames' timers do) and the round ends when every
// handler has run. Connections are counted from a server without open connections, so each variant opens
// its own.
void round(ScriptedServer &server, int posters, Variant v, QNetworkAccessManager *one, Figures &f) {
    server.closeAllConnections();
    QTest::qWait(30);
    const int connectionsBefore = server.connectionCount();
    const int requestsBefore = server.requestCount();
    QElapsedTimer t;
    t.start();
    int pending = posters;
    QEventLoop loop; // not QTest::qWaitFor: its sleeps between turns would throttle server and clients
    for (int i = 0; i < posters; ++i) {
        TPostInfo info;
        info.mHost = server.baseUrl();
        info.cookies = QStringLiteral("ASP.NET_SessionId=s%1").arg(i);
        const QString body = QStringLiteral("{\"o\":\"1\",\"pid\":\"1001\",\"mobienum\":\"138%1\"}")
                                 .arg(i, 8, 10, QLatin1Char('0'));
        auto done = [&pending, &f, &loop](bool ok) {
            if (!ok) ++f.failed;
            if (--pending == 0) loop.quit();
        };
        if (v == Variant::Scheduler) {
            TGetHttp::start(QStringLiteral("GetMsg"), body, &info, 0, 1, nullptr,
                            [done](TGetHttp *p) { done(!p->sRtn.isEmpty()); });
            continue;
        }
        // The same request as the poster sends, through Qt's manager.
        QNetworkAccessManager *nam = v == Variant::FreshManager ? new QNetworkAccessManager : one;
        QNetworkRequest req(QUrl(info.mHost + QStringLiteral("WebService.asmx/GetMsg")));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json;charset=utf-8"));
        req.setRawHeader("Cookie", info.cookies.toUtf8());
        QNetworkReply *reply = nam->post(req, body.toUtf8());
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, nam, one, done] {
            done(reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty());
            reply->deleteLater();
            if (nam != one) nam->deleteLater();
        });
    }
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    f.ms += t.elapsed();
    if (pending != 0) std::fprintf(stderr, "%s: a round did not end\n", f.name);
    QTest::qWait(20); // let the fresh managers go
    f.requests += server.requestCount() - requestsBefore;
    f.connections += server.connectionCount() - connectionsBefore;
}

void print(const Figures &f) {
    std::printf(
        "%-26s requests %6d  connections %6d  connections/request %.3f  requests/s %8.0f  failed %d\n",
        f.name, f.requests, f.connections, f.perRequest(), f.perSecond(), f.failed);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int posters = argc > 1 ? qMax(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? qMax(1, atoi(argv[2])) : 5;
    const int delayMs = argc > 3 ? qMax(0, atoi(argv[3])) : 100;

    ScriptedServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const ScriptedResponse answer = ScriptedResponse::d(QStringLiteral("{\"code\":-3}"));
    server.setFallback(delayMs > 0 ? ScriptedResponse::delayed(delayMs, answer) : answer);

    QNetworkAccessManager one;
    std::printf("bench_posters: %d posters x %d rounds, %d ms per request at a local keep-alive server; "
                "the posters' scheduler: at most %d connections\n",
                posters, rounds, delayMs, ConnectionScheduler::DefaultConnections);
    Figures warm[3];
    for (Variant v : {Variant::Scheduler, Variant::OneManager, Variant::FreshManager})
        round(server, posters, v, &one, warm[int(v)]);

    Figures f[3];
    f[int(Variant::Scheduler)].name = "posters";
    f[int(Variant::OneManager)].name = "one manager (6 conns)";
    f[int(Variant::FreshManager)].name = "fresh manager (ref)";
    for (int r = 0; r < rounds; ++r)
        for (Variant v : {Variant::Scheduler, Variant::OneManager, Variant::FreshManager})
            round(server, posters, v, &one, f[int(v)]);
    for (const Figures &x : f)
        print(x);
    const Figures &s = f[int(Variant::Scheduler)];
    const Figures &ref = f[int(Variant::FreshManager)];
    const Figures &o = f[int(Variant::OneManager)];
    if (ref.perSecond() > 0 && o.perSecond() > 0)
        std::printf("throughput against the reference: posters %.2fx, one manager %.2fx; connections per "
                    "request: posters %.3f, reference %.3f\n",
                    s.perSecond() / ref.perSecond(), o.perSecond() / ref.perSecond(), s.perRequest(),
                    ref.perRequest());
    return s.failed + o.failed + ref.failed == 0 ? 0 : 2;
}
