#include "core/service/HttpConnection.h"
#include "core/service/TlsConfig.h"

#include <QTcpSocket>
#include <QtNetwork/qtnetworkglobal.h>
#include <cctype>
#include <charconv>
#include <string_view>
#include <utility>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif
#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace qv::net {

namespace {

constexpr qsizetype MaxHeadBytes = 64 * 1024; // status line and headers; a chunk size line far less

// The last token of a comma-separated header value, lower-cased ("gzip, chunked" -> "chunked").
QByteArray lastToken(QByteArrayView value) {
    return value.sliced(value.lastIndexOf(',') + 1).trimmed().toByteArray().toLower();
}

// Writes what the socket takes at once, past QTcpSocket's buffer: that buffer switches a write notifier on
// and off for every request, and the event loop wakes for each switch. 0 when nothing went (Qt then writes
// and reports the error, if any).
qint64 sendDirect(qintptr fd, const QByteArray &data) {
#ifdef Q_OS_WIN
    const int n = ::send(SOCKET(fd), data.constData(), int(data.size()), 0);
#else
    const ssize_t n = ::send(int(fd), data.constData(), size_t(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
#endif
    return n > 0 ? qint64(n) : 0;
}

// Where needle starts in data, or -1: the standard library's search, a good deal quicker for a reply's head
// than QByteArray::indexOf.
qsizetype find(const QByteArray &data, std::string_view needle) {
    const size_t at = std::string_view(data.constData(), size_t(data.size())).find(needle);
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

// Header names compared as HTTP does, without case; most names differ in length already.
bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls f(part) for each part of text between separators, untrimmed, until f returns false; false when it
// did.
template <typename F> bool eachPart(QByteArrayView text, char separator, F &&f) {
    for (;;) {
        const qsizetype at = text.indexOf(separator);
        if (!f(at < 0 ? text : text.first(at))) return false;
        if (at < 0) return true;
        text = text.sliced(at + 1);
    }
}

// Calls f(name, value) for each "Name: value" line, both trimmed; other lines are passed over.
template <typename F> void forEachHeader(QByteArrayView lines, F &&f) {
    if (lines.isEmpty()) return;
    eachPart(lines, '\n', [&](QByteArrayView line) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) f(line.first(colon).trimmed(), line.sliced(colon + 1).trimmed());
        return true;
    });
}

bool hasToken(QByteArrayView value, const char *token) {
    return !eachPart(value, ',', [token](QByteArrayView t) {
        return t.trimmed().compare(token, Qt::CaseInsensitive) != 0;
    });
}

} // namespace

QByteArray HttpReply::header(QByteArrayView name) const {
    const QByteArrayView separator = sameName(name, "Set-Cookie") ? "\n" : ", ";
    QByteArray out;
    bool any = false;
    forEachHeader(head, [&](QByteArrayView n, QByteArrayView value) {
        if (!sameName(n, name)) return;
        if (any) out += separator;
        out += value;
        any = true;
    });
    return out;
}

static QByteArray originOfUrl(const QUrl &url) {
    const QByteArray scheme = url.scheme().toLower().toLatin1();
    return scheme + "://" + url.host(QUrl::FullyEncoded).toLatin1() + ':' +
           QByteArray::number(url.port(scheme == "https" ? 443 : 80));
}

QByteArray originOf(const QUrl &url) {
    // Asked for every request, nearly always for the URL of the one before.
    thread_local QUrl lastUrl;
    thread_local QByteArray lastOrigin;
    if (!lastOrigin.isEmpty() && url == lastUrl) return lastOrigin;
    lastUrl = url;
    lastOrigin = originOfUrl(url);
    return lastOrigin;
}

HttpConnection::HttpConnection(const QUrl &url, QObject *parent)
    : QObject(parent), m_origin(originOf(url)), m_host(url.host()) {
    m_tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    m_port = quint16(url.port(m_tls ? 443 : 80));
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse one may end a connect 5 % before its limit
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimer);
}

HttpConnection::~HttpConnection() {
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

void HttpConnection::start(const HttpRequest &req) {
    // A kept-alive connection mostly carries the same request line again.
    if (m_targetHost.isEmpty() || req.url != m_targetUrl) {
        m_targetUrl = req.url;
        m_target = req.url.path(QUrl::FullyEncoded).toLatin1();
        if (m_target.isEmpty()) m_target = "/";
        if (req.url.hasQuery()) m_target += '?' + req.url.query(QUrl::FullyEncoded).toLatin1();
        m_targetHost = req.url.host(QUrl::FullyEncoded).toLatin1();
        if (m_targetHost.contains(':')) m_targetHost = '[' + m_targetHost + ']';
        if (req.url.port() >= 0 && req.url.port() != (m_tls ? 443 : 80))
            m_targetHost += ':' + QByteArray::number(req.url.port());
    }
    const QByteArray &target = m_target;
    const QByteArray &host = m_targetHost;

    // Appended piece by piece: a "+" chain makes a temporary array at every step.
    m_out.clear();
    m_out.reserve(200 + req.body.size());
    m_out.append(req.method)
        .append(' ')
        .append(target)
        .append(" HTTP/1.1\r\nHost: ")
        .append(host)
        .append("\r\n");
    for (const auto &h : req.headers)
        m_out.append(h.first).append(": ").append(h.second).append("\r\n");
    if (req.method != "GET" || !req.body.isEmpty()) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, req.body.size()).ptr;
        m_out.append("Content-Length: ").append(QByteArrayView(digits, end - digits)).append("\r\n");
    }
    m_out.append("Connection: keep-alive\r\nUser-Agent: Mozilla/5.0\r\n\r\n").append(req.body);

    m_readTimeoutMs = req.readTimeoutMs;
    m_maxBody = req.maxBodyBytes;
    m_in.clear();
    m_anyReplyByte = false;
    m_headDone = false;
    m_bodyKind = Body::None;
    m_remaining = -1;
    m_trailers = false;
    m_droppedBeforeReply = false;
    m_written = false;
    m_reply = HttpReply();

    m_starting = true;
    m_connectDue = m_clock.elapsed() + req.connectTimeoutMs;
    m_totalDue = m_clock.elapsed() + qMax(1, req.totalTimeoutMs);
    if (m_state == State::Idle) {
        writeRequest();
        // Written at once, as usual on a kept-alive connection: the read limit runs already.
        if (m_state == State::Sending) armBy(qMin(m_connectDue, m_totalDue));
    } else {
        m_state = State::Connecting;
        armBy(qMin(m_connectDue, m_totalDue));
        m_socket = makeSocket();
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadable);
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_state == State::Sending && m_socket->bytesToWrite() == 0) sent();
        });
        connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &HttpConnection::onDisconnected);
        if (m_tls) {
#if QT_CONFIG(ssl)
            static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(m_host, m_port);
#else
            complete(HttpReply::ConnectFailed);
#endif
        } else {
            m_socket->connectToHost(m_host, m_port);
        }
    }
    m_starting = false;
}

QTcpSocket *HttpConnection::makeSocket() {
#if QT_CONFIG(ssl)
    if (m_tls) {
        // One handshake per connection: the socket stays up for the requests that follow. Certificate errors
        // are never ignored; they end the connect as a refused connection.
        auto *tls = new QSslSocket(this);
        tls->setSslConfiguration(qv::net::tlsConfiguration());
        connect(tls, &QSslSocket::encrypted, this, &HttpConnection::writeRequest);
        return tls;
    }
#endif
    auto *plain = new QTcpSocket(this);
    if (!m_tls) connect(plain, &QTcpSocket::connected, this, &HttpConnection::writeRequest);
    return plain;
}

void HttpConnection::writeRequest() {
    if (m_state != State::Connecting && m_state != State::Idle) return;
    if (m_state == State::Connecting) m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_state = State::Sending;
    m_written = true;
    const qint64 direct =
        m_tls || m_socket->bytesToWrite() > 0 ? 0 : sendDirect(m_socket->socketDescriptor(), m_out);
    if (direct < m_out.size()) {
        m_socket->write(m_out.constData() + direct, m_out.size() - direct);
        m_socket->flush(); // out now, not on the next turn of the loop
    }
    if (m_state == State::Sending && m_socket->bytesToWrite() == 0) sent();
}

void HttpConnection::sent() {
    m_out.clear();
    m_state = State::Awaiting;
    m_lastActivity = m_clock.elapsed();
    armBy(qMin(m_lastActivity + m_readTimeoutMs, m_totalDue));
}

void HttpConnection::armBy(qint64 due) {
    // A timer already set to fire by then stays: it checks and moves on when it fires. Stopping and setting
    // it for every request made Qt search its list of timers each time.
    if (m_timer.isActive() && m_timerDue <= due) return;
    m_timerDue = due;
    m_timer.start(int(qMax<qint64>(0, due - m_clock.elapsed())));
}

void HttpConnection::onReadable() {
    if (m_state == State::Idle) {
        // Nothing is owed on an idle connection: whatever the server says, it is no longer ours to reuse.
        m_state = State::Done;
        m_socket->abort();
        emit closed();
        return;
    }
    if (m_state != State::Sending && m_state != State::Awaiting) return;
    QByteArray data = m_socket->readAll();
    if (data.isEmpty()) return;
    m_anyReplyByte = true;
    m_lastActivity = m_clock.elapsed();
    if (m_in.isEmpty())
        m_in = std::move(data);
    else
        m_in += data;
    parse();
}

void HttpConnection::onDisconnected() {
    switch (m_state) {
    case State::Idle:
        m_state = State::Done;
        emit closed();
        return;
    case State::Connecting:
        complete(HttpReply::ConnectFailed);
        return;
    case State::Sending:
    case State::Awaiting:
        if (m_socket->bytesAvailable() > 0) {
            onReadable();
            if (m_state != State::Sending && m_state != State::Awaiting) return;
        }
        if (m_headDone && m_bodyKind == Body::UntilClose) {
            complete(HttpReply::NoError);
            return;
        }
        m_droppedBeforeReply = m_served && !m_anyReplyByte;
        complete(HttpReply::Closed);
        return;
    default:
        return;
    }
}

void HttpConnection::onTimer() {
    // The timer may have been set for an earlier request; only the current one's limits count.
    const qint64 now = m_clock.elapsed();
    switch (m_state) {
    case State::Connecting:
    case State::Sending:
        if (now >= m_totalDue) return complete(HttpReply::Deadline);
        if (now < m_connectDue) return armBy(qMin(m_connectDue, m_totalDue));
        complete(HttpReply::ConnectTimeout);
        return;
    case State::Awaiting:
        // A byte now and then restarts the inactivity limit, never the whole exchange's.
        if (now >= m_totalDue) return complete(HttpReply::Deadline);
        // Data restarts the limit; the timer is only moved on when it fires, not on every read.
        if (now < m_lastActivity + m_readTimeoutMs)
            return armBy(qMin(m_lastActivity + m_readTimeoutMs, m_totalDue));
        complete(HttpReply::ReadTimeout);
        return;
    default:
        return; // idle or done: nothing to time, and the timer stays off
    }
}

HttpConnection::ParseRun HttpConnection::parsePieces(const QList<QByteArray> &pieces, qint64 maxBody,
                                                     bool closed) {
    ParseRun run;
    HttpConnection c(QUrl(QStringLiteral("http://parser.invalid/")));
    QObject::connect(&c, &HttpConnection::finished, [&run](const HttpReply &r) {
        ++run.completions;
        run.reply = r;
    });
    c.m_state = State::Awaiting;
    c.m_maxBody = maxBody;
    c.m_remaining = -1;
    for (const QByteArray &piece : pieces) {
        if (c.m_state != State::Awaiting) break;
        if (piece.isEmpty()) continue;
        c.m_anyReplyByte = true;
        c.m_in += piece;
        c.parse();
    }
    if (closed && c.m_state == State::Awaiting)
        c.complete(c.m_headDone && c.m_bodyKind == Body::UntilClose ? HttpReply::NoError : HttpReply::Closed);
    return run;
}

void HttpConnection::parse() {
    while (!m_headDone) {
        const qsizetype end = find(m_in, "\r\n\r\n");
        // Too long a head is refused however it arrives: whole or a byte at a time.
        if (end > MaxHeadBytes || (end < 0 && m_in.size() > MaxHeadBytes + 3)) {
            complete(HttpReply::Malformed);
            return;
        }
        if (end < 0) return;
        if (!parseHead(end)) {
            complete(HttpReply::Malformed);
            return;
        }
        if (m_reply.error != HttpReply::NoError) {
            complete(m_reply.error);
            return;
        }
    }
    switch (m_bodyKind) {
    case Body::None:
        complete(HttpReply::NoError);
        return;
    case Body::Length: {
        const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_in.size()));
        if (take == m_in.size() && m_reply.body.isEmpty()) {
            m_reply.body = std::move(m_in); // the usual case: the whole body in one read
            m_in = QByteArray();
        } else {
            m_reply.body += m_in.left(take);
            m_in.remove(0, take);
        }
        m_remaining -= take;
        if (m_remaining == 0) complete(HttpReply::NoError);
        return;
    }
    case Body::Chunked:
        parseChunks();
        return;
    case Body::UntilClose:
        m_reply.body += m_in;
        m_in.clear();
        if (m_reply.body.size() > m_maxBody) complete(HttpReply::TooLong);
        return;
    }
}

bool HttpConnection::parseHead(qsizetype end) {
    const bool ok = readHead(QByteArrayView(m_in.constData(), end));
    m_in.remove(0, end + 4);
    return ok;
}

bool HttpConnection::readHead(QByteArrayView head) {
    // Views into the buffer, the header lines copied out once for the reply: a head is read with every poll.
    qsizetype lineEnd = head.indexOf('\n');
    const QByteArrayView status = (lineEnd < 0 ? head : head.first(lineEnd)).trimmed();
    // "HTTP/1.1 200 OK"
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status.at(8) != ' ') return false;
    bool ok = false;
    const int code = status.sliced(9, 3).toInt(&ok);
    if (!ok || code < 100 || code > 999 || (status.size() > 12 && status.at(12) != ' ')) return false;

    // The headers that frame the reply, as views while each comes once (the usual case), or joined as
    // header() joins them. The reply keeps the header lines whole: one copy in place of two per header.
    const QByteArrayView lines = lineEnd < 0 ? QByteArrayView() : head.sliced(lineEnd + 1);
    if (code < 200) return true; // an interim answer ("100 Continue"); the real head follows
    struct Framing {
        explicit Framing(const char *n) : name(n) {}
        const char *name;
        int count = 0;
        QByteArrayView value;
        QByteArray joined;
    };
    Framing connection("Connection"), coding("Transfer-Encoding"), lengths("Content-Length");
    forEachHeader(lines, [&](QByteArrayView name, QByteArrayView value) {
        for (Framing *f : {&connection, &coding, &lengths}) {
            if (!sameName(name, f->name)) continue;
            ++f->count;
            f->value = value;
        }
    });
    m_headDone = true;
    m_reply.status = code;
    m_reply.head = lines.toByteArray();
    for (Framing *f : {&connection, &coding, &lengths}) {
        if (f->count < 2) continue;
        f->joined = m_reply.header(f->name);
        f->value = f->joined;
    }
    m_keepAlive =
        status.at(7) == '1' ? !hasToken(connection.value, "close") : hasToken(connection.value, "keep-alive");

    if (code == 204 || code == 304) {
        m_bodyKind = Body::None;
    } else if (!coding.value.isEmpty()) {
        m_bodyKind = lastToken(coding.value) == "chunked" ? Body::Chunked : Body::UntilClose;
        m_remaining = -1;
    } else if (!lengths.value.isEmpty()) {
        // Several Content-Length values must agree.
        qint64 length = -1;
        const bool agree = eachPart(lengths.value, ',', [&](QByteArrayView part) {
            const QByteArrayView t = part.trimmed();
            bool digits = !t.isEmpty();
            for (char c : t)
                digits = digits && c >= '0' && c <= '9';
            const qint64 n = digits ? t.toLongLong(&ok) : -1;
            if (!digits || !ok || (length >= 0 && n != length)) return false;
            length = n;
            return true;
        });
        if (!agree) return false;
        m_remaining = length;
        m_bodyKind = length == 0 ? Body::None : Body::Length;
        if (length > m_maxBody) m_reply.error = HttpReply::TooLong;
    } else {
        m_bodyKind = Body::UntilClose;
    }
    if (m_bodyKind == Body::UntilClose) m_keepAlive = false;
    return true;
}

void HttpConnection::parseChunks() {
    for (;;) {
        if (m_trailers || m_remaining < 0) { // a trailer line, or a chunk's size line
            const qsizetype nl = find(m_in, "\r\n");
            if (nl > MaxHeadBytes || (nl < 0 && m_in.size() > MaxHeadBytes + 1)) {
                complete(HttpReply::Malformed);
                return;
            }
            if (nl < 0) return;
            const QByteArray line = m_in.left(nl);
            m_in.remove(0, nl + 2);
            if (m_trailers) {
                if (line.isEmpty()) {
                    complete(HttpReply::NoError);
                    return;
                }
                continue;
            }
            const qsizetype extension = line.indexOf(';');
            const QByteArray hex = (extension < 0 ? line : line.left(extension)).trimmed();
            bool ok = !hex.isEmpty();
            for (char c : hex)
                ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            const qint64 size = ok ? hex.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0) {
                complete(HttpReply::Malformed);
                return;
            }
            if (size == 0) {
                m_trailers = true;
                continue;
            }
            // Against the room left, never by adding: a size near the type's end would wrap around.
            if (size > m_maxBody - m_reply.body.size()) {
                complete(HttpReply::TooLong);
                return;
            }
            m_remaining = size;
        }
        if (m_remaining > 0) {
            const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_in.size()));
            m_reply.body += m_in.left(take);
            m_in.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0) return;
        }
        // The line end after the chunk's data.
        if (m_in.size() < 2) return;
        if (!m_in.startsWith("\r\n")) {
            complete(HttpReply::Malformed);
            return;
        }
        m_in.remove(0, 2);
        m_remaining = -1;
    }
}

void HttpConnection::complete(HttpReply::Error error) {
    m_reply.error = error;
    if (error != HttpReply::NoError) m_reply.body.clear();
    // A body read in one piece is the socket's whole 16 KiB read buffer, and a reply may be kept until the
    // next request.
    m_reply.body.squeeze();
    // Bytes beyond the reply were never asked for, and an answer that came before the whole request went out
    // leaves the rest of it on the way: such a connection is not reused.
    if (error == HttpReply::NoError && m_keepAlive && m_in.isEmpty() && m_state == State::Awaiting) {
        m_state = State::Idle;
        m_served = true;
    } else {
        m_state = State::Done;
        if (m_socket) m_socket->abort();
    }
    m_in.clear();
    m_out.clear();
    HttpReply reply = std::move(m_reply);
    reply.requestWritten = m_written;
    m_reply = HttpReply();
    if (m_starting) {
        // Never inside start(): the caller connects to finished() after it.
        QMetaObject::invokeMethod(
            this, [this, reply] { emit finished(reply); }, Qt::QueuedConnection);
        return;
    }
    emit finished(reply);
}

} // namespace qv::net
