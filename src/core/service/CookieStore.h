#pragma once
// CookieStore: the cookies the service set, kept per origin and sent back only there.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QUrl>

namespace qv::net {

// A cookie goes back only to the scheme, host and port whose reply set it; the reply's Set-Cookie lines
// replace cookies of the same name, and an expired one deletes it.
class CookieStore {
  public:
    // Takes the Set-Cookie lines of a reply from `from` (joined by line feeds, as HttpReply::header does).
    void take(const QByteArray &setCookie, const QUrl &from);
    // Puts cookies in as if `from` had set them.
    void put(const QList<QNetworkCookie> &cookies, const QUrl &from);
    // "a=1; b=2" for a request to `to`; empty when there are none.
    QByteArray headerFor(const QUrl &to) const;
    QList<QNetworkCookie> cookiesFor(const QUrl &to) const;

  private:
    QHash<QByteArray, QList<QNetworkCookie>> m_byOrigin;
};

} // namespace qv::net
