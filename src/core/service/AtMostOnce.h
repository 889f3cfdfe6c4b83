#pragma once
// Posting a request that must reach the service at most once: Qt Network gets a body it cannot rewind.
#include <QByteArray>
#include <QString>
#include "core/service/CallPolicy.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace qv::net {

// Posts body to req. For an at-most-once method the body cannot be read twice: when the server closes the
// connection before it answers (a keep-alive connection it has just dropped, a crash), Qt Network would
// otherwise send the request again by itself; now the reply ends with ContentReSendError instead. Every
// other method is posted as usual, so a query still survives a stale keep-alive connection.
QNetworkReply *post(QNetworkAccessManager *nam, QNetworkRequest req, const QByteArray &body, bool atMostOnce);

} // namespace qv::net
