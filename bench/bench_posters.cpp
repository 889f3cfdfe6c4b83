// Many background posters polling at once against a local keep-alive server: connections opened per request
// and requests per second, for the shared connection pool and, as the reference, a fresh manager per request.
//
//   bench_posters [posters] [rounds]      (defaults 200 and 5)

#include "ScriptedServer.h"
#include "core/service/Poster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

struct Figures {
    int requests = 0;
    int connections = 0;
    int failed = 0;
    qint64 ms = 0;
    double perRequest() const { return requests ? double(connections) / requests : 0; }
    double perSecond() const { return ms ? requests * 1000.0 / ms : 0; }
};

// One variant: `rounds` times, `posters` posters start together (as the task frames' timers do) and the round
// ends when every handler has run.
Figures run(ScriptedServer &server, int posters, int rounds, bool freshManager) {
    server.closeAllConnections();
    QTest::qWait(50);
    const int connectionsBefore = server.connectionCount();
    const int requestsBefore = server.requestCount();
    Figures f;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        int pending = posters;
        QEventLoop loop; // not QTest::qWaitFor: its sleeps between turns would throttle server and clients
        for (int i = 0; i < posters; ++i) {
            TPostInfo info;
            info.mHost = server.baseUrl();
            info.cookies = QStringLiteral("ASP.NET_SessionId=s%1").arg(i);
            const QString body = QStringLiteral("{\"o\":\"1\",\"pid\":\"1001\",\"mobienum\":\"138%1\"}")
                                     .arg(i, 8, 10, QLatin1Char('0'));
            QNetworkAccessManager *own = freshManager ? new QNetworkAccessManager : nullptr;
            TGetHttp *p = TGetHttp::start(QStringLiteral("GetMsg"), body, &info, 0, 1, nullptr,
                                          [&pending, &f, &loop, own](TGetHttp *p) {
                                              if (p->sRtn.isEmpty()) ++f.failed;
                                              if (--pending == 0) loop.quit();
                                              if (own) own->deleteLater();
                                          });
            if (own) p->setManager(own);
        }
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        if (pending != 0) {
            std::fprintf(stderr, "round %d did not end\n", r);
            break;
        }
    }
    f.ms = t.elapsed();
    QTest::qWait(20); // let the fresh managers go
    f.requests = server.requestCount() - requestsBefore;
    f.connections = server.connectionCount() - connectionsBefore;
    return f;
}

void print(const char *name, const Figures &f) {
    std::printf(
        "%-24s requests %6d  connections %6d  connections/request %.3f  requests/s %8.0f  failed %d\n", name,
        f.requests, f.connections, f.perRequest(), f.perSecond(), f.failed);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int posters = argc > 1 ? qMax(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? qMax(1, atoi(argv[2])) : 5;

    ScriptedServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    server.setFallback(ScriptedResponse::d(QStringLiteral("{\"code\":1,\"data\":\"\"}")));

    std::printf("bench_posters: %d posters x %d rounds against a local keep-alive server\n", posters, rounds);
    run(server, posters, 1, false); // warm-up
    run(server, posters, 1, true);
    server.clearRequests();

    const Figures shared = run(server, posters, rounds, false);
    const Figures fresh = run(server, posters, rounds, true);
    print("shared pool", shared);
    print("fresh manager (ref)", fresh);
    if (shared.connections > 0)
        std::printf("ratio reference/shared: connections %.1fx fewer, throughput %.2fx\n",
                    double(fresh.connections) / shared.connections,
                    fresh.perSecond() > 0 ? shared.perSecond() / fresh.perSecond() : 0.0);
    return shared.failed + fresh.failed == 0 ? 0 : 2;
}
