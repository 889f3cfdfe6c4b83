#pragma once
// TlsConfig: how every TLS connection of the program checks its peer.
#include <QSslConfiguration>
#include <QString>

namespace qv::net {

// The system's certificate store, plus the certificates of the program setting caFile when it names one;
// the peer's chain, host name and dates are always checked (there is no setting that turns this off), TLS
// 1.2 at the least.
QSslConfiguration tlsConfiguration();

// Makes tlsConfiguration() Qt's default as well, so that Qt Network's own requests (update downloads, the
// blocking calls) check peers the same way. Called once at start; safe to call again.
void installTlsConfiguration();

// Why caFile could not be used (unreadable, no certificate in it); empty when it is fine or not set.
QString caFileProblem();

} // namespace qv::net
