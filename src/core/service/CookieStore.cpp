#include "core/service/CookieStore.h"
#include "core/service/HttpConnection.h"

#include <QDateTime>

namespace qv::net {

namespace {
QByteArray keyOf(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return QByteArray();
    return originOf(url);
}
} // namespace

void CookieStore::take(const QByteArray &setCookie, const QUrl &from) {
    if (setCookie.isEmpty()) return;
    put(QNetworkCookie::parseCookies(setCookie), from);
}

void CookieStore::put(const QList<QNetworkCookie> &cookies, const QUrl &from) {
    const QByteArray key = keyOf(from);
    if (key.isEmpty()) return;
    QList<QNetworkCookie> &kept = m_byOrigin[key];
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie &c : cookies) {
        if (c.name().isEmpty()) continue;
        kept.removeIf([&](const QNetworkCookie &k) { return k.name() == c.name(); });
        if (c.expirationDate().isValid() && c.expirationDate() <= now) continue; // a deletion
        kept << c;
    }
    if (kept.isEmpty()) m_byOrigin.remove(key);
}

QList<QNetworkCookie> CookieStore::cookiesFor(const QUrl &to) const {
    return m_byOrigin.value(keyOf(to));
}

QByteArray CookieStore::headerFor(const QUrl &to) const {
    QByteArray out;
    for (const QNetworkCookie &c : m_byOrigin.value(keyOf(to))) {
        if (!out.isEmpty()) out += "; ";
        out += c.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    return out;
}

} // namespace qv::net
