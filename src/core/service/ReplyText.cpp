#include "core/service/ReplyText.h"

#include <QList>
#include <QNetworkReply>
#include <QStringDecoder>

namespace qv {

bool replySucceeded(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

QString decodeReplyText(const QByteArray &body, QByteArrayView contentType) {
    // Read as views: every poll's reply comes through here.
    QByteArrayView charset;
    QByteArrayView rest = contentType;
    while (!rest.isEmpty()) {
        const qsizetype semi = rest.indexOf(';');
        const QByteArrayView p = (semi < 0 ? rest : rest.first(semi)).trimmed();
        if (p.size() >= 8 && p.first(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArrayView v = p.sliced(8).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.sliced(1, v.size() - 2);
            if (!v.isEmpty()) charset = v;
        }
        if (semi < 0) break;
        rest = rest.sliced(semi + 1);
    }
    QStringDecoder dec(QStringDecoder::Utf8);
    if (!charset.isEmpty() && charset.compare("UTF-8", Qt::CaseInsensitive) != 0) {
        QStringDecoder named(charset.toByteArray().constData());
        if (named.isValid()) dec = std::move(named);
    }
    return dec.decode(body);
}

QString firstSetCookie(const QByteArray &setCookie) {
    // Sent back as UTF-8 later on, so it is read as UTF-8 here.
    return QString::fromUtf8(setCookie.split('\n').value(0));
}

} // namespace qv
