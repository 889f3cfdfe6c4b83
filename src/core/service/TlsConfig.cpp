#include "core/service/TlsConfig.h"
#include "core/platform/AppSettings.h"
#include <QFile>
#include <QMutex>
#include <QSslCertificate>
#include <QSslSocket>
#include <optional>

namespace qv::net {

namespace {

struct Cached {
    QString caFile;
    QSslConfiguration config;
    QString problem;
};

QMutex g_mutex; // connections may be made on more than one thread

// Rebuilt when the setting names another file (tests change the settings between cases). Under g_mutex.
const Cached &cached() {
    static std::optional<Cached> c;
    // Qt's own default, before this program made its own the default.
    static const QSslConfiguration base = QSslConfiguration::defaultConfiguration();
    const QString caFile = qv::AppSettings::instance().caFile;
    if (c && c->caFile == caFile) return *c;
    Cached n;
    n.caFile = caFile;
    n.config = base;
    n.config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    n.config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!caFile.isEmpty()) {
        QFile f(caFile);
        QList<QSslCertificate> extra;
        if (f.open(QIODevice::ReadOnly)) extra = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
        if (extra.isEmpty()) {
            n.problem = QStringLiteral("caFile %1: no certificate could be read").arg(caFile);
            qWarning("%s", qPrintable(n.problem));
        } else {
            // Naming the certificates ends Qt's loading of the system store on demand: both are named.
            n.config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        }
    }
    c = std::move(n);
    return *c;
}

} // namespace

QSslConfiguration tlsConfiguration() {
    QMutexLocker lock(&g_mutex);
    return cached().config;
}

void installTlsConfiguration() {
    QSslConfiguration::setDefaultConfiguration(tlsConfiguration());
}

QString caFileProblem() {
    QMutexLocker lock(&g_mutex);
    return cached().problem;
}

} // namespace qv::net
