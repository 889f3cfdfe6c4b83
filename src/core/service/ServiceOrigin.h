#pragma once
// ServiceOrigin: a service host as the host lists write it (scheme-aware), and the origin rule of cookies.
#include "core/service/HttpConnection.h"
#include <QByteArray>
#include <QHash>
#include <QNetworkCookieJar>
#include <QString>
#include <QUrl>

namespace qv::net {

// One entry of a host list: "host", "host:port", "http://host[:port]" or "https://host[:port]". Without a
// scheme it is plain HTTP, as the service speaks by default; an https entry is only ever reached over TLS.
struct ServiceOrigin {
    QString scheme; // "http" or "https"; empty when the entry is not a host
    QString host;   // host[:port] as written, without scheme and trailing "/"

    static ServiceOrigin parse(const QString &entry);
    bool isValid() const { return !scheme.isEmpty(); }
    bool isTls() const { return scheme == QLatin1String("https"); }
    // "http://host/" or "https://host:8443/": the service root the calls are made under.
    QString rootUrl() const { return scheme + QLatin1String("://") + host + QLatin1Char('/'); }
};

// The origin of a URL: "scheme://host:port", the scheme's port filled in. Cookies and connections belong to
// one origin.
QByteArray originKey(const QUrl &url);
inline bool sameOrigin(const QUrl &a, const QUrl &b) {
    return originKey(a) == originKey(b);
}

// A redirect of req to next: its cookie does not go along to another origin, nor does a body that the
// redirect would send again (307, 308) go to another origin: such a redirect is not followed.
void dropCookieForRedirect(HttpRequest &req, const QUrl &next);
bool redirectWouldCarryBody(const HttpRequest &req, int status, const QUrl &next);

// A cookie jar where a cookie goes only to the scheme, host and port that set it: Qt's own jar matches by
// domain and path alone, so a cookie set over https would go out over http, and one host's session to any
// port of it. Within one origin Qt's rules (path, expiry) apply.
class OriginCookieJar : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;

  private:
    QHash<QByteArray, QNetworkCookieJar *> m_byOrigin;
};

} // namespace qv::net
