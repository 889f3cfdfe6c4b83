#include "core/service/ServiceOrigin.h"

namespace qv::net {

ServiceOrigin ServiceOrigin::parse(const QString &entry) {
    QString rest = entry.trimmed();
    QString scheme = QStringLiteral("http");
    const qsizetype sep = rest.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        scheme = rest.left(sep).toLower();
        // Any other scheme is not a service host: it must not turn into plain HTTP silently.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
        rest = rest.mid(sep + 3);
    }
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('?')) ||
        rest.contains(QLatin1Char('#')) || rest.contains(QLatin1Char('@')) ||
        rest.contains(QLatin1Char('\\')))
        return {};
    const QUrl url(scheme + QLatin1String("://") + rest + QLatin1Char('/'), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.path() != QLatin1String("/")) return {};
    return ServiceOrigin{scheme, rest};
}

QByteArray originKey(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https")  ? 443
                              : scheme == QLatin1String("http") ? 80
                                                                : -1);
    return scheme.toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLower().toLatin1() + ':' +
           QByteArray::number(port);
}

void dropCookieForRedirect(HttpRequest &req, const QUrl &next) {
    if (sameOrigin(req.url, next)) return;
    req.headers.removeIf([](const auto &h) { return h.first.compare("Cookie", Qt::CaseInsensitive) == 0; });
}

bool redirectWouldCarryBody(const HttpRequest &req, int status, const QUrl &next) {
    return (status == 307 || status == 308) && !req.body.isEmpty() && !sameOrigin(req.url, next);
}

} // namespace qv::net
