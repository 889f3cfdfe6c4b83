#include "core/service/ServiceGet.h"

namespace qv::net {

HttpConnection *startServiceGet(const QUrl &url, const CallPolicy &policy, QObject *parent,
                                int connectTimeoutMs, int totalTimeoutMs) {
    auto *conn = new HttpConnection(url, parent);
    HttpRequest req;
    req.url = url;
    req.atMostOnce = !policy.mayResend(); // one connection, one request: never sent again either way
    req.connectTimeoutMs = connectTimeoutMs > 0 ? connectTimeoutMs : policy.connectTimeoutMs;
    req.totalTimeoutMs = totalTimeoutMs > 0 ? totalTimeoutMs : policy.totalTimeoutMs;
    req.readTimeoutMs = qMin(policy.readTimeoutMs, req.totalTimeoutMs);
    req.maxBodyBytes = policy.maxReplyBytes;
    req.maxRedirects = 0;
    conn->start(req);
    return conn;
}

} // namespace qv::net
