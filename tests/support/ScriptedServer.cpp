#include "ScriptedServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvtest {

namespace {

QByteArray reasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool headerIs(const QByteArray &a, const char *b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- ScriptedResponse ----

ScriptedResponse ScriptedResponse::ok(const QByteArray &body, const QByteArray &contentType) {
    ScriptedResponse r;
    r.body = body;
    if (!contentType.isEmpty()) r.headers.append({"Content-Type", contentType});
    return r;
}

ScriptedResponse ScriptedResponse::d(const QJsonValue &value) {
    QJsonObject o;
    o.insert(QStringLiteral("d"), value);
    return ok(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

ScriptedResponse ScriptedResponse::withStatus(int code, const QByteArray &body,
                                              const QByteArray &contentType) {
    ScriptedResponse r = ok(body, contentType);
    r.status = code;
    return r;
}

ScriptedResponse ScriptedResponse::delayed(int ms, ScriptedResponse r) {
    r.delayMs = ms;
    // Only Normal becomes Delay. A delayed Hang, Close, Truncate or Raw keeps its behaviour and
    // acts after the wait, because answer() looks at delayMs before it looks at the behaviour.
    if (r.behaviour == Normal) r.behaviour = Delay;
    return r;
}

ScriptedResponse ScriptedResponse::trickle(const QByteArray &body, int everyMs) {
    ScriptedResponse r = ok(body);
    r.behaviour = Trickle;
    r.delayMs = everyMs;
    return r;
}

ScriptedResponse ScriptedResponse::hang() {
    ScriptedResponse r;
    r.behaviour = Hang;
    return r;
}

ScriptedResponse ScriptedResponse::closeWithoutReply() {
    ScriptedResponse r;
    r.behaviour = Close;
    return r;
}

ScriptedResponse ScriptedResponse::truncated(const QByteArray &body, int sendBytes) {
    ScriptedResponse r = ok(body);
    r.behaviour = Truncate;
    r.truncateAt = sendBytes;
    return r;
}

ScriptedResponse ScriptedResponse::raw(const QByteArray &bytes, bool closeAfter) {
    ScriptedResponse r;
    r.behaviour = Raw;
    r.body = bytes;
    r.closeAfter = closeAfter;
    return r;
}

// ---- RecordedRequest ----

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// Tells a header sent with an empty value from an absent one; header() returns empty for both.
bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// ---- ScriptedServer ----

// One accepted connection. Lives as a child of the server; deleted later, after `dead` is set, so that
// pending delayed answers (timers with this object as context) can test `dead` safely.
struct ScriptedServer::Conn : QObject {
    QTcpSocket *sock = nullptr;
    QByteArray buf;
    int id = 0;
    bool busy = false; // an answer is pending (delayed): later requests wait in buf to keep the order
    bool hung = false;
    bool dead = false;
};

ScriptedServer::ScriptedServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    m_fallback = ScriptedResponse::withStatus(404);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedServer::onNewConnection);
}

ScriptedServer::~ScriptedServer() {
    for (Conn *c : std::as_const(m_conns)) {
        // abort() can emit disconnected at once, which runs dropConn(). With dead already set that
        // call returns early and leaves m_conns unchanged while this loop walks it.
        c->dead = true;
        c->sock->abort();
    }
}

bool ScriptedServer::listen() {
    m_clock.start();
    // Many clients may connect at once (benchmarks); a short backlog would drop their SYNs and add seconds.
    m_server->setListenBacklogSize(1024);
    m_server->setMaxPendingConnections(1024);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

void ScriptedServer::useTls(const QSslConfiguration &config) {
    delete m_server;
    auto *tls = new QSslServer(this);
    tls->setSslConfiguration(config);
    m_server = tls;
    m_tls = true;
    // QSslServer hands a connection over once its handshake is done.
    connect(tls, &QTcpServer::pendingConnectionAvailable, this, &ScriptedServer::onNewConnection);
    connect(tls, &QSslServer::startedEncryptionHandshake, this, [this] { ++m_tlsStarted; });
    connect(tls, &QSslServer::errorOccurred, this, [this](QSslSocket *sock) {
        if (!sock->isEncrypted()) ++m_tlsFailed;
    });
}

quint16 ScriptedServer::port() const {
    return m_server->serverPort();
}

QString ScriptedServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

QString ScriptedServer::url(const QString &path) const {
    return baseUrl() + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

void ScriptedServer::route(const QByteArray &path, const ScriptedResponse &r) {
    // A second route for the same path replaces the first, whereas enqueue() adds up.
    m_routes.insert(path, r);
}

void ScriptedServer::enqueue(const QByteArray &path, const ScriptedResponse &r) {
    m_pathQueues[path].enqueue(r);
}

void ScriptedServer::enqueue(const ScriptedResponse &r) {
    m_queue.enqueue(r);
}

void ScriptedServer::setFallback(const ScriptedResponse &r) {
    m_fallback = r;
}

// Recorded requests and open connections stay as they are, and a delayed answer already under way
// is still sent, since its timer holds its own copy.
void ScriptedServer::clearScript() {
    m_pathQueues.clear();
    m_routes.clear();
    m_queue.clear();
    m_fallback = ScriptedResponse::withStatus(404);
}

QList<RecordedRequest> ScriptedServer::requestsTo(const QByteArray &path) const {
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path) out.append(r);
    return out;
}

void ScriptedServer::clearRequests() {
    m_requests.clear();
}

int ScriptedServer::openConnectionCount() const {
    int n = 0;
    // A closing connection stays in m_conns until its socket reports disconnected, so the socket
    // state is checked too.
    for (const Conn *c : m_conns)
        if (!c->dead && c->sock->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void ScriptedServer::closeAllConnections() {
    // Works on a copy, because disconnectFromHost() can emit disconnected at once and dropConn()
    // then removes the entry from m_conns.
    const auto conns = m_conns;
    for (Conn *c : conns)
        c->sock->disconnectFromHost();
}

bool ScriptedServer::waitForRequests(int n, int timeoutMs) {
    // Counts everything in the log, so requests from before the call satisfy it too unless
    // clearRequests() ran.
    return QTest::qWaitFor([&] { return requestCount() >= n; }, timeoutMs);
}

quint16 ScriptedServer::refusedPort() {
    // A port released again could be taken by a test running beside this one, and "refused" would become
    // "answered". The socket stays bound without listening for the rest of the run: connections to it are
    // refused, and nobody else can bind it.
    auto *holder = new QTcpSocket(QCoreApplication::instance());
    if (!holder->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress)) {
        delete holder;
        return 0;
    }
    return holder->localPort();
}

quint16 ScriptedServer::silentPort() {
    // A backlog of 0 holds one connection nobody accepts; the filler takes it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port starts as 0, so bind() picks a free one. getsockname() then writes the real port
    // back into `a`, which both the filler's connect() and the return value use.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(listener, 0) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (listener >= 0) ::close(listener);
        return 0;
    }
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (filler >= 0) ::close(filler);
        ::close(listener);
        return 0;
    }
    return ntohs(a.sin_port);
}

void ScriptedServer::onNewConnection() {
    while (QTcpSocket *sock = m_server->nextPendingConnection()) {
        if (m_tls) ++m_tlsDone;
        auto *c = new Conn;
        c->setParent(this);
        c->sock = sock;
        sock->setParent(c);
        sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        c->id = ++m_connectionsAccepted;
        m_conns.append(c);
        connect(sock, &QTcpSocket::readyRead, c, [this, c] { onReadyRead(c); });
        connect(sock, &QTcpSocket::disconnected, c, [this, c] { dropConn(c); });
        if (sock->bytesAvailable() > 0) onReadyRead(c);
    }
}

void ScriptedServer::dropConn(Conn *c) {
    if (c->dead) return;
    c->dead = true;
    m_conns.removeOne(c);
    // This runs inside a signal of the socket, which c owns, so deleting c here would destroy the
    // sender in mid-emission.
    c->deleteLater();
}

void ScriptedServer::onReadyRead(Conn *c) {
    if (c->dead) return;
    // Bytes are collected even while the connection is busy or hung; processBuffer() decides
    // whether they are used.
    c->buf += c->sock->readAll();
    processBuffer(c);
}

void ScriptedServer::processBuffer(Conn *c) {
    while (!c->dead && !c->busy && !c->hung) {
        const qsizetype headEnd = c->buf.indexOf("\r\n\r\n");
        // Returning leaves buf untouched, so an incomplete request is parsed again from its start
        // when more bytes arrive.
        if (headEnd < 0) return;
        const QList<QByteArray> lines = c->buf.left(headEnd).split('\n');
        RecordedRequest req;
        // value() gives an empty array for a missing part, so a malformed request line is still
        // recorded and answered.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        const QByteArray version = first.value(2);
        const qsizetype q = req.target.indexOf('?');
        req.path = q < 0 ? req.target : req.target.left(q);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({name, value});
            if (headerIs(name, "Content-Length")) contentLength = value.toLongLong();
        }
        // With 40 bytes before the blank line and a Content-Length of 5, the body starts at 44 and
        // total is 49. Without a Content-Length the request ends at 44, and what follows counts as
        // the next request.
        const qsizetype total = headEnd + 4 + contentLength;
        if (c->buf.size() < total) return; // body not complete yet
        req.body = c->buf.mid(headEnd + 4, contentLength);
        c->buf.remove(0, total);
        req.connection = c->id;
        req.receivedMs = m_clock.elapsed();

        const QByteArray conn = req.header("Connection").toLower();
        // HTTP/1.0 closes unless keep-alive is asked for; later versions stay open unless close
        // is.
        const bool wantsClose =
            conn.contains("close") || (version == "HTTP/1.0" && !conn.contains("keep-alive"));
        // Picked before the signal below, so a slot that changes the script affects later requests
        // only.
        const ScriptedResponse r = pick(req.path);
        m_requests.append(req);
        // A slot may spin the event loop or delete the server, and c with it. The guard is local,
        // so it can be tested without touching either.
        QPointer<Conn> guard(c);
        emit requestReceived(int(m_requests.size()) - 1);
        if (!guard || c->dead) return;
        answer(c, r, wantsClose);
    }
}

ScriptedResponse ScriptedServer::pick(const QByteArray &path) {
    auto pq = m_pathQueues.find(path);
    // A path queue that has run dry stays in the hash, hence the empty test. With two responses
    // queued and a route for the same path, the third request gets the route.
    if (pq != m_pathQueues.end() && !pq->isEmpty()) return pq->dequeue();
    auto rt = m_routes.constFind(path);
    if (rt != m_routes.constEnd()) return *rt;
    if (!m_queue.isEmpty()) return m_queue.dequeue();
    return m_fallback;
}

void ScriptedServer::answer(Conn *c, const ScriptedResponse &r, bool clientWantsClose) {
    if (r.behaviour == ScriptedResponse::Trickle) {
        c->hung = true; // nothing more on this connection
        c->sock->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       QByteArray::number(r.body.size()) + "\r\n\r\n");
        auto *timer = new QTimer(c);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, c, [c, timer, sent, body = r.body] {
            if (c->dead || *sent >= body.size()) return timer->stop();
            c->sock->write(body.mid((*sent)++, 1));
        });
        timer->start(qMax(1, r.delayMs));
        return;
    }
    if (r.delayMs > 0) {
        c->busy = true;
        ScriptedResponse now = r;
        now.delayMs = 0;
        QTimer::singleShot(r.delayMs, c, [this, c, now, clientWantsClose] {
            if (c->dead) return;
            c->busy = false;
            answer(c, now, clientWantsClose);
            processBuffer(c);
        });
        return;
    }
    switch (r.behaviour) {
    case ScriptedResponse::Hang:
        c->hung = true;
        return;
    case ScriptedResponse::Close:
        c->hung = true; // nothing more on this connection
        c->sock->disconnectFromHost();
        return;
    case ScriptedResponse::Raw:
        c->sock->write(r.body);
        if (r.closeAfter) {
            c->hung = true;
            c->sock->disconnectFromHost();
        }
        return;
    default:
        break;
    }

    const bool close = clientWantsClose || r.closeAfter || r.behaviour == ScriptedResponse::Truncate;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                      (r.reason.isEmpty() ? reasonFor(r.status) : r.reason) + "\r\n";
    bool hasConnection = false;
    for (const auto &h : r.headers) {
        if (headerIs(h.first, "Content-Length")) continue;
        if (headerIs(h.first, "Connection")) hasConnection = true;
        head += h.first + ": " + h.second + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (!hasConnection) head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";

    if (r.behaviour == ScriptedResponse::Truncate) {
        const qsizetype n =
            r.truncateAt < 0 ? r.body.size() / 2 : qMin<qsizetype>(r.truncateAt, r.body.size());
        c->sock->write(head + r.body.left(n));
        c->hung = true;
        c->sock->disconnectFromHost();
        return;
    }
    c->sock->write(head + r.body);
    if (close) {
        c->hung = true;
        c->sock->disconnectFromHost();
    }
}

} // namespace qvtest
