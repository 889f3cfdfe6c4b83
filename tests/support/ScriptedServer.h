#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace qvtest {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One scripted answer.
struct ScriptedResponse {
    enum Behaviour {
        Normal,   // answer at once
        Delay,    // answer after delayMs
        Hang,     // never answer; the connection stays open and reads nothing more
        Close,    // close the connection without any reply
        Truncate, // send the head (Content-Length of the whole body), then truncateAt bytes of the body, then
                  // close
        Raw,      // send body as it is, head and framing included (closeAfter: then close)
        Trickle,  // send the head (Content-Length of the whole body), then one byte of the body every delayMs
    };

    int status = 200;
    QByteArray reason;  // empty: a standard phrase for the status
    HeaderList headers; // sent as given, e.g. {"Set-Cookie", "sid=1; path=/"}; Content-Length is always added
    QByteArray body;
    Behaviour behaviour = Normal;
    int delayMs = 0;         // Delay; Trickle: the period of its bytes
    int truncateAt = -1;     // Truncate only; -1: half the body
    bool closeAfter = false; // answer with "Connection: close" and close the connection afterwards

    // A 200 with the given body and content type.
    static ScriptedResponse ok(const QByteArray &body,
                               const QByteArray &contentType = "application/json; charset=utf-8");
    // A 200 with the web-service envelope {"d": value}.
    static ScriptedResponse d(const QJsonValue &value);
    // Any status with a body (e.g. 500 with an HTML page).
    static ScriptedResponse withStatus(int code, const QByteArray &body = {},
                                       const QByteArray &contentType = "text/html; charset=utf-8");
    static ScriptedResponse delayed(int ms, ScriptedResponse r);
    static ScriptedResponse hang();
    static ScriptedResponse closeWithoutReply();
    static ScriptedResponse truncated(const QByteArray &body, int sendBytes = -1);
    // Bytes sent as they are, for replies the other forms cannot make (chunked, framed by the close, broken).
    static ScriptedResponse raw(const QByteArray &bytes, bool closeAfter = false);
    // The head at once, then the body one byte every everyMs: never silent, never done in time.
    static ScriptedResponse trickle(const QByteArray &body, int everyMs);

    ScriptedResponse &withHeader(const QByteArray &name, const QByteArray &value) {
        headers.append({name, value});
        return *this;
    }
};

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;  // "POST"
    QByteArray target;  // as sent, with the query: "/WebService.asmx/GetMsg?x=1"
    QByteArray path;    // the target without the query
    HeaderList headers; // in the order received
    QByteArray body;
    int connection = 0;    // 1-based number of the connection it arrived on
    qint64 receivedMs = 0; // milliseconds since listen()

    QByteArray header(const QByteArray &name) const; // first match, case-insensitive; empty if absent
    bool hasHeader(const QByteArray &name) const;
    QString bodyText() const { return QString::fromUtf8(body); }
};

// A loopback HTTP/1.1 server for protocol tests. Runs in the calling thread's event loop (so the test must
// spin it: QTest::qWait, QTRY_*, QSignalSpy::wait, waitForRequests).
//
// Choosing the answer for a request, first match wins:
//   1. the queue for its path (enqueue(path, r)), one response consumed per request
//   2. the route for its path (route(path, r)), answered every time
//   3. the general queue (enqueue(r)), one response consumed per request
//   4. the fallback (setFallback), by default 404 with an empty body
// Paths are compared exactly, without the query ("/WebService.asmx/Login"); case-sensitive.
//
// Keep-alive: HTTP/1.1 connections stay open unless the client or the response asks for "Connection: close";
// several requests per connection are framed by Content-Length (chunked request bodies are not supported).
class ScriptedServer : public QObject {
    Q_OBJECT
  public:
    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    bool listen(); // 127.0.0.1, a free port; true on success
    // Serves TLS with this configuration (its certificate and key) on every connection; before listen().
    // Requests are recorded only once the handshake has succeeded.
    void useTls(const QSslConfiguration &config);
    int tlsHandshakesStarted() const { return m_tlsStarted; }
    int tlsHandshakesDone() const { return m_tlsDone; }     // = connections accepted over TLS
    int tlsHandshakesFailed() const { return m_tlsFailed; } // refused by the client, or broken off
    quint16 port() const;
    QString baseUrl() const;                // "http://127.0.0.1:<port>/", "https://…" with TLS
    QString url(const QString &path) const; // baseUrl() + path without its leading "/"

    void route(const QByteArray &path, const ScriptedResponse &r);
    void enqueue(const QByteArray &path, const ScriptedResponse &r);
    void enqueue(const ScriptedResponse &r);
    void setFallback(const ScriptedResponse &r);
    void clearScript(); // routes, queues and fallback back to the default

    const QList<RecordedRequest> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    void clearRequests();

    int connectionCount() const { return m_connectionsAccepted; } // accepted since listen()
    int openConnectionCount() const;
    void closeAllConnections();

    // Spins the event loop until at least n requests arrived or the time-out passed.
    bool waitForRequests(int n, int timeoutMs = 5000);

    // A loopback port nobody listens on: connecting to it is refused. It stays held (bound, never listening)
    // until the program ends, so no other test can take it meanwhile.
    static quint16 refusedPort();
    // A loopback port whose listener's queue is full: the kernel drops new connection requests, so connecting
    // to it neither succeeds nor fails. Held until the program ends, like refusedPort().
    static quint16 silentPort();

  signals:
    void requestReceived(int index); // index into requests()

  private:
    struct Conn;
    void onNewConnection();
    void onReadyRead(Conn *c);
    void processBuffer(Conn *c);
    ScriptedResponse pick(const QByteArray &path);
    void answer(Conn *c, const ScriptedResponse &r, bool clientWantsClose);
    void dropConn(Conn *c);

    QTcpServer *m_server = nullptr;
    QElapsedTimer m_clock;
    QHash<QByteArray, QQueue<ScriptedResponse>> m_pathQueues;
    QHash<QByteArray, ScriptedResponse> m_routes;
    QQueue<ScriptedResponse> m_queue;
    ScriptedResponse m_fallback;
    QList<RecordedRequest> m_requests;
    QList<Conn *> m_conns;
    int m_connectionsAccepted = 0;
    bool m_tls = false;
    int m_tlsStarted = 0, m_tlsDone = 0, m_tlsFailed = 0;
};

} // namespace qvtest

Q_DECLARE_METATYPE(qvtest::ScriptedResponse)
