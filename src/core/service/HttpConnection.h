#pragma once
// HttpConnection: one kept-alive HTTP/1.1 connection of the background posters, run on the thread that made
// it.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

namespace qv::net {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;                // http or https, absolute
    HttpHeaders headers;     // beside Host, Content-Length, Connection and User-Agent, which are always sent
    QByteArray body;         // sent with its Content-Length for every method but GET
    bool atMostOnce = false; // never sent a second time, even when a kept-alive connection turns out dropped
    int connectTimeoutMs = 5000; // from the moment the request is on a connection until it is written
    int readTimeoutMs = 30000;   // the longest silence while the answer is awaited
    int totalTimeoutMs =
        30000; // the whole exchange from the moment it is on a connection, however it trickles
    qint64 maxBodyBytes = 1024 * 1024; // the body never takes more, whatever its framing says
    // Redirects to follow: 0 takes a redirect as the reply itself.
    int maxRedirects = 50;
    // A redirect off the request's scheme, host and port ends the request as no reply, so that neither the
    // cookie nor the body leaves the origin.
    bool sameOriginRedirectsOnly = true;
};

struct HttpReply {
    enum Error {
        NoError,
        ConnectFailed,  // refused, unknown host, TLS refused, unsupported address
        ConnectTimeout, // not connected and written within the connect limit
        ReadTimeout,
        Deadline,  // the whole exchange took longer than its limit (an endless trickle)
        Closed,    // the connection ended before the reply was complete
        TooLong,   // the body goes past the cap
        Malformed, // not an HTTP/1.x reply
        TooManyRedirects,
        OffOrigin, // redirected to another scheme, host or port
    };
    Error error = NoError;
    // Some of the request went out: the server may have acted on it, whatever the reply. False only when the
    // connection never came up (refused, not made in time), so the call surely never reached the service.
    bool requestWritten = false;
    int status = 0;
    QByteArray head; // the header lines as they came, after the status line
    QByteArray body;

    // Every value of the header joined, as Qt Network joins them: Set-Cookie lines by "\n", others by ", ".
    QByteArray header(QByteArrayView name) const;
    bool succeeded() const { return error == NoError && status >= 200 && status < 300; }
};

// The origin a connection serves: "http://host:port".
QByteArray originOf(const QUrl &url);

// One request at a time, on a socket kept open between them while the server allows. Reads replies framed by
// Content-Length, chunked, or by the end of the connection; an idle connection that the server closes (or
// talks on) reports closed() and is done. Not reused after any error.
class HttpConnection : public QObject {
    Q_OBJECT
  public:
    HttpConnection(const QUrl &url, QObject *parent = nullptr);
    ~HttpConnection() override;

    const QByteArray &origin() const { return m_origin; }
    bool isIdle() const { return m_state == State::Idle; }
    bool isDone() const { return m_state == State::Done; }

    // Sends req (of this origin); finished() follows, never before this returns.
    void start(const HttpRequest &req);

    // The server closed the connection (or reset it) before the first byte of the reply, on a connection
    // that had served an earlier request: a dropped keep-alive connection. Valid in finished().
    bool droppedBeforeReply() const { return m_droppedBeforeReply; }

    // The reply parser alone, for its fuzz target: the pieces arrive one read at a time on a connection that
    // has sent its request; `closed` ends the connection after them. Gives how many times the reply was
    // completed (at most once) and the last reply.
    struct ParseRun {
        int completions = 0;
        HttpReply reply;
    };
    static ParseRun parsePieces(const QList<QByteArray> &pieces, qint64 maxBody, bool closed);

  signals:
    void finished(const qv::net::HttpReply &reply);
    void closed(); // while idle; the connection is done

  private:
    enum class State { Fresh, Connecting, Sending, Awaiting, Idle, Done };
    enum class Body { None, Length, Chunked, UntilClose };
    void writeRequest();
    void sent();
    void onReadable();
    void onDisconnected();
    void onTimer();
    void armBy(qint64 due); // the timer fires by then at the latest
    // Takes in what has arrived; completes the reply once it is whole or cannot be.
    void parse();
    bool parseHead(qsizetype end); // false: not an HTTP/1.x head
    bool readHead(QByteArrayView head);
    void parseChunks();
    void complete(HttpReply::Error error);

    QByteArray m_origin;
    QString m_host;
    quint16 m_port = 80;
    bool m_tls = false;
    // The one place a socket is made: plain or TLS by the origin's scheme.
    QTcpSocket *makeSocket();
    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    QElapsedTimer m_clock;     // times below are its milliseconds
    qint64 m_timerDue = 0;     // when m_timer fires
    qint64 m_connectDue = 0;   // the current request's connect limit
    qint64 m_lastActivity = 0; // the last byte of the current request's reply, or its sending
    qint64 m_totalDue = 0;     // the current request's whole-exchange deadline
    State m_state = State::Fresh;
    bool m_served = false;
    bool m_droppedBeforeReply = false;
    bool m_keepAlive = true;
    bool m_starting = false;
    bool m_written = false; // some of the current request has gone to the socket

    QByteArray m_out;
    QUrl m_targetUrl; // the last request's URL, and its request target and Host header
    QByteArray m_target, m_targetHost;
    int m_readTimeoutMs = 0;
    qint64 m_maxBody = 0;
    QByteArray m_in;
    bool m_anyReplyByte = false;
    bool m_headDone = false;
    Body m_bodyKind = Body::None;
    qint64 m_remaining = 0; // Length: bytes still due; Chunked: of the current chunk, -1 before its size line
    bool m_trailers = false;
    HttpReply m_reply;
};

} // namespace qv::net
