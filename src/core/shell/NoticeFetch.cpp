#include "core/shell/NoticeFetch.h"
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace qv::notice {

namespace {

QNetworkAccessManager &manager() {
    static auto *nam = new QNetworkAccessManager(QCoreApplication::instance());
    return *nam;
}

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
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setMaximumRedirectsAllowed(3);
    QNetworkReply *reply = manager().get(req);
    QPointer<QObject> ctx(context);
    if (context) QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    auto body = std::make_shared<QByteArray>();
    auto failed = std::make_shared<bool>(false);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, failed] {
        *failed = true;
        reply->abort();
    });
    deadline->start(limits.deadlineMs);
    auto overCap = [reply, failed, limits](qint64 n) {
        if (n <= limits.maxBytes) return false;
        *failed = true;
        reply->abort();
        return true;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, overCap] {
        const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid()) overCap(len.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, overCap, failed] {
        if (*failed) return;
        if (overCap(body->size() + reply->bytesAvailable())) return;
        body->append(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, failed, ctx, done, overCap] {
        reply->deleteLater();
        if (!ctx) return;
        FetchResult r;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!*failed && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
            !overCap(body->size() + reply->bytesAvailable())) {
            body->append(reply->readAll());
            r.ok = true;
            r.body = std::move(*body);
            r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        }
        // finished may come from inside abort(): the caller hears of it from the event loop in every case.
        QMetaObject::invokeMethod(
            ctx,
            [ctx, done, r] {
                if (ctx) done(r);
            },
            Qt::QueuedConnection);
    });
}

} // namespace qv::notice
