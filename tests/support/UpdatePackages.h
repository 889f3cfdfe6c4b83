#pragma once
// Update packages for tests: bytes of a given size, zip archives, and their signatures with the TEST key.
#include "TestSigningKey.h"
#include "ZipWriter.h"
#include "core/platform/Minisign.h"
#include "core/update/PackageSignature.h"
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

namespace testpkg {

// size bytes that do not compress (a package is mostly compressed data).
inline QByteArray bytes(int size, quint32 seed = 1) {
    QByteArray b(size, '\0');
    QRandomGenerator g(seed);
    for (int i = 0; i < size; ++i)
        b[i] = char(g.generate() & 0xff);
    return b;
}

// The signature file's text for data, made with the throwaway test key, vouching for the package saved as
// `file` of release `version` (newer than the client's 1.0 unless told otherwise).
inline QByteArray signature(const QByteArray &data, const QString &file = QStringLiteral("update.zip"),
                            const QString &version = QStringLiteral("2.0")) {
    const auto sk = qv::minisign::parseSecretKey(testkey::testOnlySecretKey());
    return qv::minisign::sign(*sk, data, qv::update::signedForComment(file, version, 1767225600)).toUtf8();
}
// The same with a trusted comment of one's own.
inline QByteArray signatureWithComment(const QByteArray &data, const QString &comment) {
    const auto sk = qv::minisign::parseSecretKey(testkey::testOnlySecretKey());
    return qv::minisign::sign(*sk, data, comment).toUtf8();
}

// A zip archive of the entries, as bytes.
inline QByteArray zip(const QList<testzip::Entry> &entries) {
    QTemporaryFile f;
    if (!f.open()) return {};
    f.close();
    if (!testzip::write(f.fileName(), entries)) return {};
    QFile in(f.fileName());
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll();
}

// Answers a request for a ".minisig" address with the signature, and every other one with the body in
// chunked transfer encoding: no size is announced.
class ChunkedServer : public QTcpServer {
  public:
    ChunkedServer(const QByteArray &body, const QByteArray &sig) : m_body(body), m_sig(sig) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n")) return;
                    const bool wantsSig = m_request.left(m_request.indexOf("\r\n")).contains(".minisig");
                    m_request.clear();
                    if (wantsSig) {
                        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_sig.size()) +
                                 "\r\nConnection: close\r\n\r\n" + m_sig);
                        s->disconnectFromHost();
                        return;
                    }
                    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nTransfer-Encoding: "
                                     "chunked\r\nConnection: close\r\n\r\n";
                    for (qsizetype at = 0; at < m_body.size(); at += 8192) {
                        const QByteArray piece = m_body.mid(at, 8192);
                        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
                    }
                    out += "0\r\n\r\n";
                    s->write(out);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path);
    }

  private:
    QByteArray m_body;
    QByteArray m_sig;
    QByteArray m_request;
};

} // namespace testpkg
