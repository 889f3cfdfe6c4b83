#pragma once
// ServiceOrigin: a service host as the host lists write it (scheme-aware), and what one origin is.
#include "core/service/HttpConnection.h"
#include <QByteArray>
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

} // namespace qv::net
