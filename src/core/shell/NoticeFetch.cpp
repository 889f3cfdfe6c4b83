#include "core/shell/NoticeFetch.h"
#include "core/service/HttpConnection.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace qv::notice {

namespace {

int portOf(const QUrl &u) {
    return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

QString charsetOf(const QString &text) {
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

} // namespace

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString decodeHtml(const QByteArray &body, const QString &contentType) {
    QString charset = charsetOf(contentType);
    // A <meta> must come early in the head; the first kilobyte is where browsers look too.
    if (charset.isEmpty()) charset = charsetOf(QString::fromLatin1(body.left(1024)));
    if (charset == QLatin1String("gb2312") || charset == QLatin1String("gbk") ||
        charset == QLatin1String("gb18030") || charset == QLatin1String("x-gbk")) {
        QStringDecoder gbk("GBK");
        if (gbk.isValid()) return gbk.decode(body);
    }
    if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1"))
        return QString::fromLatin1(body);
    return QString::fromUtf8(body);
}

void fetchNoticeResource(const QUrl &url, FetchLimits limits, QObject *context,
                         std::function<void(const FetchResult &)> done) {
    // A connection of its own for each fetch, on the client's own HTTP stack; no cookie is sent, and a
    // redirect is an answer that is not the page (the notice stays on the address it was asked for).
    auto *conn = new net::HttpConnection(url, context ? context : QCoreApplication::instance());
    auto *deadline = new QTimer(conn);
    deadline->setSingleShot(true);
    auto finish = [conn, done](const FetchResult &r) {
        if (conn->property("qvDone").toBool()) return;
        conn->setProperty("qvDone", true);
        conn->disconnect();
        // Never freed from inside its own signal; the caller hears from the event loop in every case.
        conn->deleteLater();
        QMetaObject::invokeMethod(
            conn->parent(), [done, r] { done(r); }, Qt::QueuedConnection);
    };
    QObject::connect(deadline, &QTimer::timeout, conn, [finish] { finish(FetchResult()); });
    QObject::connect(conn, &net::HttpConnection::finished, conn, [finish](const net::HttpReply &reply) {
        FetchResult r;
        if (reply.succeeded()) {
            r.ok = true;
            r.body = reply.body;
            r.contentType = QString::fromLatin1(reply.header("Content-Type"));
        }
        finish(r);
    });
    net::HttpRequest req;
    req.url = url;
    req.atMostOnce = false; // a pure query
    req.connectTimeoutMs = std::min(limits.deadlineMs, 5000);
    req.readTimeoutMs = limits.deadlineMs;
    req.maxBodyBytes = limits.maxBytes;
    deadline->start(limits.deadlineMs);
    conn->start(req);
}

} // namespace qv::notice
