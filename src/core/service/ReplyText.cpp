#include "core/service/ReplyText.h"

#include <QList>
#include <QNetworkReply>
#include <QStringDecoder>

namespace qv {

bool replySucceeded(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

QString decodeReplyText(const QByteArray &body, const QByteArray &contentType) {
    QByteArray charset = "UTF-8";
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
            if (!v.isEmpty()) charset = v;
        }
    }
    QStringDecoder dec(charset.constData());
    if (!dec.isValid()) dec = QStringDecoder(QStringDecoder::Utf8);
    return dec.decode(body);
}

QString firstSetCookie(const QByteArray &setCookie) {
    // Sent back as UTF-8 later on, so it is read as UTF-8 here.
    return QString::fromUtf8(setCookie.split('\n').value(0));
}

} // namespace qv
