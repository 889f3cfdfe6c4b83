#pragma once
// startServiceGet: one GET to the service outside the command table's methods, under its call policy.
#include "core/service/CallPolicy.h"
#include "core/service/HttpConnection.h"

namespace qv::net {

// Starts a GET of url on a connection of its own (made a child of parent) under policy: its reply cap bounds
// what the body may take as it arrives, its connect limit and whole-exchange deadline end a silent or
// trickling host. An https url goes over TLS with the program's certificate set-up. No cookie is sent and a
// redirect is not followed (it is the reply itself, which is no success). Connect to the connection's
// finished(), which never comes before this returns; deleting the connection withdraws the request.
// connectTimeoutMs and totalTimeoutMs, when positive, replace the policy's.
HttpConnection *startServiceGet(const QUrl &url, const CallPolicy &policy, QObject *parent,
                                int connectTimeoutMs = 0, int totalTimeoutMs = 0);

} // namespace qv::net
