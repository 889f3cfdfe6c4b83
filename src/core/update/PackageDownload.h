#pragma once
// TDownIdHttp: one package download with its checks (size, CRC-32, signature) and optional unpacking.
#include "core/platform/ZipArchive.h"
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Fetches one package into SavePath (redirects followed; the old file replaced only once the new one is
// whole), checks its CRC-32 when one is expected, fetches its detached signature from the address with
// ".minisig" added to its path and checks it against the update key, together with what the signature's
// trusted comment vouches for: the file name of SavePath and a version newer than newerThan() (the client's
// own by default). It keeps the signature beside the file as SavePath + ".minisig", and with unpack mode 2
// unpacks the archive safely into its folder, from the very file it checked, and deletes it.
//
// iStat: 0 not completed (address refused, network or file error), 2 completed, 255 refused (CRC or
// signature wrong or missing, unsafe archive). A refused package is deleted. Starts on the next turn of the
// event loop; finished() comes exactly once.
class TDownIdHttp : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 MaxPackageBytes = qint64(512) << 20;
    static constexpr qint64 MaxSignatureBytes = 16 * 1024;
    static constexpr int TransferTimeoutMs = 60000; // no byte for this long ends the download

    // bUnZip: 1 keep, 2 unpack into the file's folder and delete it, 0 decide by the extension ("zip": 2).
    // publicKey: the update key (minisign public key text); without a valid one every package is refused.
    TDownIdHttp(const QString &strurl, const QString &SaveDir, quint32 CrcCode, int bUnZip,
                const QString &publicKey, QObject *parent = nullptr);
    ~TDownIdHttp() override;

    QString strurl;
    QString SavePath;
    int bUnZip = 0;
    quint32 CrcCode = 0;
    qint64 iallsize = 0; // the size the server announced; 0 when it announced none
    quint8 iStat = 0;
    QString error; // why it did not complete (English, for the log)

    void setUnpackLimits(const qv::zip::Limits &l) { m_limits = l; }
    // The version the package must be signed as newer than ("" for any well-formed one).
    void setNewerThan(const QString &version) { m_newerThan = version; }
    QString newerThan() const { return m_newerThan; }
    bool isFinished() const { return m_done; }

  signals:
    void progress(int percent); // only while a size is announced
    void finished();

  private:
    void start();
    void onPackageFinished();
    void onSignatureFinished();
    void unpack(QFile &package);
    void refuse(const QString &why);
    void fail(const QString &why);
    void finish();

    QString m_publicKey;
    QString m_newerThan;
    qv::zip::Limits m_limits;
    QNetworkAccessManager *httpclient = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_signature;
    qint64 m_received = 0;
    int m_lastPercent = -1;
    bool m_done = false;
};
