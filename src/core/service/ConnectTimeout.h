#pragma once
// The connect time-out of a request: the request must be on its way within a limit, the answer may take long.
#include <functional>

class QNetworkReply;

namespace qv::net {

// Counts `ms` from now until the reply's request has been sent (QNetworkReply::requestSent); when the limit
// comes first, runs onTimeout, or aborts the reply when none is given. The watch ends with the reply.
// Start it when the request is on a connection of its own: a request queued inside a manager behind busy
// connections would run out of time while it waits.
void watchConnect(QNetworkReply *reply, int ms, std::function<void()> onTimeout = {});

} // namespace qv::net
