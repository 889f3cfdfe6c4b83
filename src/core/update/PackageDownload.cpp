/*
 * Downloads a package and uses it only after its checks, as a chain of event-loop steps: start
 * streams the body to disk, onPackageFinished commits it and asks for the signature,
 * onSignatureFinished verifies the two together, and unpack installs the archive if wanted.
 * m_reply holds whichever request is under way, and the handlers compare against it or clear it.
 * The outcome is set in iStat by refuse, fail or the success path, and finish then signals it
 * once.
 */
#include "core/update/PackageDownload.h"
#include "core/platform/Minisign.h"
#include "core/service/ReplyText.h"
#include "core/service/TlsConfig.h"
#include "core/update/Crc32.h"
#include "core/update/PackageInstaller.h"
#include "core/update/PackageSignature.h"
#include "core/update/UpdateCheck.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {
QNetworkRequest packageRequest(const QString &url) {
    QNetworkRequest req{QUrl(url)};
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are followed, never from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(TDownIdHttp::TransferTimeoutMs);
    req.setSslConfiguration(qv::net::tlsConfiguration()); // the service's own certificate rules, caFile too
    return req;
}
} // namespace

TDownIdHttp::TDownIdHttp(const QString &url, const QString &SaveDir, quint32 crc, int unzip,
                         const QString &publicKey, QObject *parent)
    : QObject(parent), strurl(url), SavePath(SaveDir), bUnZip(unzip), CrcCode(crc), m_publicKey(publicKey),
      m_newerThan(qv::update::ClientVersion) {
    QTimer::singleShot(0, this, &TDownIdHttp::start);
}

TDownIdHttp::~TDownIdHttp() {
    // Disconnected before abort(), which emits finished: the handler would otherwise run on an
    // object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void TDownIdHttp::start() {
    if (!qv::update::isFetchableUrl(strurl) || !QUrl(strurl).isValid()) {
        fail(QStringLiteral("not an http or https address: ") + strurl);
        return;
    }
    // Bytes go to a temporary file; whatever stood at SavePath stays until commit() in
    // onPackageFinished.
    m_file = std::make_unique<QSaveFile>(SavePath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("cannot write ") + SavePath);
        return;
    }
    httpclient = new QNetworkAccessManager(this);
    QNetworkReply *reply = httpclient->get(packageRequest(strurl));
    m_reply = reply;
    // The announced size is the one the server's head gives (Qt reports the bytes received as the total
    // once an unsized transfer ends).
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        bool ok = false;
        const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        iallsize = ok && size > 0 ? size : 0;
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (iallsize <= 0) return;
        // 1000 of 8000 bytes is 12.5, rounded to 13; later chunks stay silent until the whole
        // number changes.
        const int percent = int(std::lround(double(received) / double(iallsize) * 100.0));
        if (percent == m_lastPercent) return;
        m_lastPercent = percent;
        emit progress(percent);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_reply) return;
        const QByteArray chunk = reply->readAll();
        m_received += chunk.size();
        // The cap is 536870912 bytes, counted as they arrive because the announced size may be
        // missing or wrong. error is set before abort(), since the finished handler prefers it to
        // the network's own text.
        if (m_received > MaxPackageBytes || m_file->write(chunk) != chunk.size()) {
            error = m_received > MaxPackageBytes ? QStringLiteral("package too large")
                                                 : QStringLiteral("cannot write ") + SavePath;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &TDownIdHttp::onPackageFinished);
}

void TDownIdHttp::onPackageFinished() {
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply) return;
    reply->deleteLater();
    if (!qv::replySucceeded(reply)) {
        m_file->cancelWriting();
        m_file.reset();
        fail(error.isEmpty() ? QStringLiteral("download failed: ") + reply->errorString() : error);
        return;
    }
    // Bytes may still be unread when finished comes, so they are counted and written under the
    // same limit before commit() puts the file in place.
    const QByteArray rest = reply->readAll();
    m_received += rest.size();
    if (m_received > MaxPackageBytes || m_file->write(rest) != rest.size() || !m_file->commit()) {
        m_file.reset();
        fail(QStringLiteral("cannot write ") + SavePath);
        return;
    }
    m_file.reset();
    // An expected value of 0 skips this check. A file that cannot be opened yields 0, which no
    // other expected value matches, so it is refused too.
    if (CrcCode != 0 && FileCrc32(SavePath) != CrcCode) {
        refuse(QStringLiteral("CRC-32 does not match"));
        return;
    }
    // The signature comes from the package's own address.
    QNetworkReply *sig = httpclient->get(packageRequest(qv::update::signatureUrl(strurl)));
    m_reply = sig;
    // Kept in memory up to 16384 bytes; an abort here reaches onSignatureFinished as a failed
    // reply.
    connect(sig, &QNetworkReply::readyRead, this, [this, sig] {
        if (sig != m_reply) return;
        m_signature += sig->readAll();
        if (m_signature.size() > MaxSignatureBytes) sig->abort();
    });
    connect(sig, &QNetworkReply::finished, this, &TDownIdHttp::onSignatureFinished);
}

void TDownIdHttp::onSignatureFinished() {
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply) return;
    reply->deleteLater();
    // Any failure to get the signature counts as a refusal, even a network error, so the package
    // is deleted and iStat is 255, not 0.
    if (!qv::replySucceeded(reply)) {
        refuse(QStringLiteral("no signature: ") + reply->errorString());
        return;
    }
    m_signature += reply->readAll();
    if (m_signature.size() > MaxSignatureBytes) {
        refuse(QStringLiteral("no signature"));
        return;
    }
    const QString sigText = QString::fromUtf8(m_signature);
    // Checked and unpacked from one open file: what was checked is what is used.
    QFile package(SavePath);
    if (!package.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + SavePath);
        return;
    }
    const QString why =
        qv::update::checkPackage(m_publicKey, sigText, package, QFileInfo(SavePath).fileName(), m_newerThan);
    if (!why.isEmpty()) {
        package.close();
        refuse(why);
        return;
    }
    QFile sigFile(SavePath + QStringLiteral(".minisig"));
    if (!sigFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        sigFile.write(m_signature) != m_signature.size()) {
        fail(QStringLiteral("cannot write the signature beside ") + SavePath);
        return;
    }
    sigFile.close();
    int mode = bUnZip;
    // With mode 0, "up.ZIP" gives 2 and "setup.exe" gives 1. The choice is written back to bUnZip.
    if (mode == 0) mode = QFileInfo(SavePath).suffix().toLower() == QLatin1String("zip") ? 2 : 1;
    bUnZip = mode;
    if (mode == 2) {
        unpack(package);
        return;
    }
    iStat = 2;
    finish();
}

void TDownIdHttp::unpack(QFile &package) {
    // Unpacked beside the folder first and moved in only when the whole archive is sound.
    const QString dir = QFileInfo(SavePath).absolutePath();
    // Both folders lie inside the destination so that the moves can be renames, and QTemporaryDir
    // removes them on every return.
    QTemporaryDir staging(dir + QStringLiteral("/.unpack-XXXXXX"));
    QTemporaryDir backup(dir + QStringLiteral("/.replaced-XXXXXX"));
    if (!staging.isValid() || !backup.isValid()) {
        fail(QStringLiteral("cannot unpack in ") + dir);
        return;
    }
    const qv::zip::Result r = qv::zip::extract(package, staging.path(), m_limits);
    package.close();
    // No program file has been replaced yet, so nothing needs putting back.
    if (!r.ok) {
        refuse(QStringLiteral("archive refused: ") + r.error);
        return;
    }
    qv::update::PackageInstaller installer(staging.path(), dir, backup.path());
    // On failure the installer has already put the old files back; the package stays on disk and
    // iStat is 0.
    if (!installer.install(r.files)) {
        fail(QStringLiteral("cannot unpack: ") + installer.error());
        return;
    }
    // From here there is no way back, so the archive is deleted only after commit().
    installer.commit();
    QFile::remove(SavePath);
    QFile::remove(SavePath + QStringLiteral(".minisig"));
    iStat = 2;
    finish();
}

void TDownIdHttp::refuse(const QString &why) {
    QFile::remove(SavePath);
    QFile::remove(SavePath + QStringLiteral(".minisig"));
    error = why;
    iStat = 255;
    finish();
}

// Unlike refuse, this leaves SavePath alone: after a failed download it is still the old file.
void TDownIdHttp::fail(const QString &why) {
    error = why;
    iStat = 0;
    finish();
}

void TDownIdHttp::finish() {
    if (m_done) return;
    m_done = true;
    emit finished();
}
