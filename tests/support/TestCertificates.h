#pragma once
// Throwaway certificates made at test time: a CA of its own and server certificates, good and bad ones.
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// Made fresh by each test run (EC P-256 keys), written as PEM files into a temporary folder: nothing
// secret lives in the repository. Every server certificate names localhost and 127.0.0.1 unless said.
class TestCertificates {
  public:
    enum Kind {
        Good,       // signed by the CA, valid now
        SelfSigned, // signs itself, valid now, right names: no CA vouches for it
        WrongHost,  // signed by the CA, valid now, for "wrong.invalid" only
        Expired,    // signed by the CA, right names, ended yesterday
    };
    TestCertificates();
    bool isValid() const { return m_valid; }

    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); } // the CA's certificate
    QSslCertificate caCertificate() const { return m_ca; }
    QString certFile(Kind k) const;
    QString keyFile(Kind k) const;
    // A server's configuration presenting that certificate.
    QSslConfiguration serverConfiguration(Kind k) const;

  private:
    QTemporaryDir m_dir;
    QSslCertificate m_ca;
    bool m_valid = false;
};

} // namespace qvtest
