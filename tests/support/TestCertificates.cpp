#include "TestCertificates.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace qvtest {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509 *x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

const char *baseName(TestCertificates::Kind k) {
    switch (k) {
    case TestCertificates::Good:
        return "good";
    case TestCertificates::SelfSigned:
        return "selfsigned";
    case TestCertificates::WrongHost:
        return "wronghost";
    case TestCertificates::Expired:
        return "expired";
    }
    return "good";
}

bool addExt(X509 *x, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!e) return false;
    const bool ok = X509_add_ext(x, e, -1) == 1;
    X509_EXTENSION_free(e);
    return ok;
}

// A certificate for key, named cn, valid from..to seconds from now; signed by issuerKey as issuer (itself
// when issuer is null).
Cert makeCert(EVP_PKEY *key, const char *cn, long serial, long from, long to, const char *altNames, bool ca,
              X509 *issuer, EVP_PKEY *issuerKey) {
    Cert x(X509_new());
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(x.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), to);
    X509_set_pubkey(x.get(), key);
    X509_NAME *name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Quorvane tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1,
                               0);
    X509 *signer = issuer ? issuer : x.get();
    X509_set_issuer_name(x.get(), X509_get_subject_name(signer));
    bool ok = addExt(x.get(), signer, NID_subject_key_identifier, "hash");
    if (ca) {
        ok = ok && addExt(x.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExt(x.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExt(x.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExt(x.get(), signer, NID_key_usage, "critical,digitalSignature");
        ok = ok && addExt(x.get(), signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExt(x.get(), signer, NID_subject_alt_name, altNames);
    }
    if (issuer) ok = ok && addExt(x.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (!ok || X509_sign(x.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
    return x;
}

bool writePem(const QString &path, X509 *cert, EVP_PKEY *key) {
    BIO *bio = BIO_new(BIO_s_mem());
    const bool ok = cert ? PEM_write_bio_X509(bio, cert) == 1
                         : PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QFile f(path);
    const bool written = ok && f.open(QIODevice::WriteOnly) && f.write(data, n) == n;
    BIO_free(bio);
    return written;
}

} // namespace

TestCertificates::TestCertificates() {
    constexpr long Day = 24 * 3600;
    const char *names = "DNS:localhost,IP:127.0.0.1";
    Key caKey(EVP_EC_gen("P-256"));
    if (!caKey) return;
    Cert ca = makeCert(caKey.get(), "Quorvane throwaway test CA", 1, -Day, 30 * Day, nullptr, true, nullptr,
                       nullptr);
    if (!ca || !writePem(caFile(), ca.get(), nullptr)) return;
    struct Server {
        Kind kind;
        long from, to;
        const char *names;
        bool self;
    };
    const Server servers[] = {{Good, -Day, 30 * Day, names, false},
                              {SelfSigned, -Day, 30 * Day, names, true},
                              {WrongHost, -Day, 30 * Day, "DNS:wrong.invalid", false},
                              {Expired, -10 * Day, -Day, names, false}};
    long serial = 2;
    for (const Server &s : servers) {
        Key key(EVP_EC_gen("P-256"));
        if (!key) return;
        Cert cert = makeCert(key.get(), s.self ? "localhost" : "Quorvane test server", serial++, s.from, s.to,
                             s.names, false, s.self ? nullptr : ca.get(), s.self ? nullptr : caKey.get());
        if (!cert || !writePem(certFile(s.kind), cert.get(), nullptr) ||
            !writePem(keyFile(s.kind), nullptr, key.get()))
            return;
    }
    const QList<QSslCertificate> caCerts = QSslCertificate::fromPath(caFile());
    if (caCerts.isEmpty()) return;
    m_ca = caCerts.first();
    m_valid = true;
}

QString TestCertificates::certFile(Kind k) const {
    return m_dir.filePath(QLatin1String(baseName(k)) + QLatin1String("-cert.pem"));
}

QString TestCertificates::keyFile(Kind k) const {
    return m_dir.filePath(QLatin1String(baseName(k)) + QLatin1String("-key.pem"));
}

QSslConfiguration TestCertificates::serverConfiguration(Kind k) const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile(k));
    QFile f(keyFile(k));
    QSslKey key;
    if (f.open(QIODevice::ReadOnly)) key = QSslKey(f.readAll(), QSsl::Ec, QSsl::Pem);
    if (!certs.isEmpty()) c.setLocalCertificate(certs.first());
    c.setPrivateKey(key);
    c.setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks no certificate of its clients
    return c;
}

} // namespace qvtest
