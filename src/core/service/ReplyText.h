#pragma once
// HTTP replies as the service client, the poster and the host probe read them: success, charset and cookie.
#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace qv {

// A finished reply counts only when it ended without error and with a success status (2xx).
bool replySucceeded(QNetworkReply *reply);

// The body by the charset its content type declares; UTF-8 when it names none or one we do not know. Bytes
// that do not decode become U+FFFD, so one broken byte never costs the rest of the text: the JSON reading
// decides whether what is left is a reply.
QString decodeReplyText(const QByteArray &body, QByteArrayView contentType);

// The first of the reply's Set-Cookie lines (several arrive joined by line feeds); it is the session's.
QString firstSetCookie(const QByteArray &setCookie);

} // namespace qv
