/*
 * Finds the simulator's port through a file and sends it control requests that block the caller.
 * open() has to succeed first, because every address is built from m_port, which is 0 until then.
 */
#include "SimHarness.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// A simulator that does not answer in this time fails the test instead of hanging it.
constexpr int kControlTimeoutMs = 10000;
} // namespace

bool SimHarness::open() {
    // Cleared first, so a failed reopening does not leave the old port in use.
    m_port = 0;
    const QString portFile = qEnvironmentVariable("QV_SIM_PORT_FILE");
    QFile f(portFile);
    if (portFile.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no simulator port file (QV_SIM_PORT_FILE): ") + portFile;
        return false;
    }
    // toInt() gives 0 for empty or non-numeric text, which the check below rejects.
    const int port = QString::fromLatin1(f.readAll()).trimmed().toInt();
    if (port <= 0) {
        m_error = QStringLiteral("no port in the simulator port file: ") + portFile;
        return false;
    }
    m_port = port;
    m_error.clear();
    return true;
}

QString SimHarness::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString SimHarness::rootUrl() const {
    return QStringLiteral("http://%1/").arg(host());
}

QByteArray SimHarness::control(const QByteArray &verb, const QString &path, const QByteArray &body,
                               bool *ok) {
    QNetworkRequest req(QUrl(rootUrl() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setTransferTimeout(kControlTimeoutMs);
    QNetworkReply *r = m_nam.sendCustomRequest(req, verb, body);
    // A reply that has already finished would not emit finished again, and the loop would never
    // quit.
    if (!r->isFinished()) {
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // HTTP error statuses such as 404 or 500 count as errors here, as does the time-out.
    if (ok) *ok = r->error() == QNetworkReply::NoError;
    const QByteArray reply = r->readAll();
    r->deleteLater();
    return reply;
}

bool SimHarness::reset() {
    bool ok = false;
    control("POST", QStringLiteral("_sim/reset"), "{}", &ok);
    return ok;
}
