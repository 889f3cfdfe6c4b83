// quorvane-sign: makes the release key pair and signs update packages (minisign's formats).
//   quorvane-sign keygen SECRET_KEY_FILE PUBLIC_KEY_FILE   a new key pair (existing files are not replaced)
//   quorvane-sign sign SECRET_KEY_FILE FILE --version V [--file NAME]
//                                                          writes FILE.minisig for release V of the package
//                                                          the client saves as NAME (FILE's own name)
//   quorvane-sign sign SECRET_KEY_FILE FILE --comment TEXT a signature with a trusted comment of one's own
//   quorvane-sign verify PUBLIC_KEY FILE                   PUBLIC_KEY: a key file or the base64 line
//   quorvane-sign pubkey SECRET_KEY_FILE                   prints the base64 line for quorvane.ini / CMake
#include "core/platform/Minisign.h"
#include "core/update/PackageSignature.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
int usage() {
    std::fputs("usage: quorvane-sign keygen SECRET PUBLIC | sign SECRET FILE --version V [--file NAME] | "
               "sign SECRET FILE --comment TEXT | verify PUBLIC FILE | pubkey SECRET\n",
               stderr);
    return 2;
}

// Reads at most 64 KiB. ok tells only whether the file opened: an empty file gives true with an
// empty string.
QString readText(const QString &path, bool *ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(f.read(64 * 1024)) : QString();
}

// A new file (never an existing one); a secret one is its owner's alone from the moment it exists.
bool writeNew(const QString &path, const QString &text, bool secret) {
    QFile f(path);
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          secret ? 0600 : 0644);
    if (fd < 0 || !f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        return false;
    }
#else
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    if (secret) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
#endif
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size() && f.flush();
}

// Prints its own message for an unreadable file and for text that doesn't parse, so callers just
// return 1 on nullopt.
std::optional<qv::minisign::SecretKey> loadSecret(const QString &path) {
    bool ok = false;
    const QString text = readText(path, &ok);
    if (!ok) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return std::nullopt;
    }
    auto sk = qv::minisign::parseSecretKey(text);
    if (!sk) std::fprintf(stderr, "%s is no secret key without password\n", qPrintable(path));
    return sk;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty()) return usage();
    const QString cmd = a.at(0);
    if (cmd == QLatin1String("keygen") && a.size() == 3) {
        const auto sk = qv::minisign::generateKey();
        if (!writeNew(a[1], qv::minisign::secretKeyText(sk), true) ||
            !writeNew(a[2], qv::minisign::publicKeyText(qv::minisign::publicKeyOf(sk)), false)) {
            std::fputs("cannot write the key files (do they exist already?)\n", stderr);
            return 1;
        }
        std::printf("%s\n", qPrintable(qv::minisign::publicKeyLine(qv::minisign::publicKeyOf(sk))));
        return 0;
    }
    if (cmd == QLatin1String("sign") && a.size() >= 3) {
        QString version, fileName = QFileInfo(a[2]).fileName(), comment;
        bool fileGiven = false;
        for (qsizetype i = 3; i < a.size(); i += 2) {
            if (i + 1 >= a.size()) return usage();
            if (a[i] == QLatin1String("--version"))
                version = a[i + 1];
            else if (a[i] == QLatin1String("--file")) {
                fileName = a[i + 1];
                fileGiven = true;
            } else if (a[i] == QLatin1String("--comment"))
                comment = a[i + 1];
            else
                return usage();
        }
        if (version.isEmpty() == comment.isEmpty() || (fileGiven && version.isEmpty())) return usage();
        if (!version.isEmpty()) {
            // The client takes a package only when its signature names the file it saved and a newer version.
            if (!qv::update::compareVersions(version, version)) {
                std::fprintf(stderr, "%s is no version (numbers with dots, like 2.0)\n", qPrintable(version));
                return 2;
            }
            if (fileName.isEmpty() || fileName.contains(QLatin1Char(' ')) ||
                fileName.contains(QLatin1Char('\t'))) {
                std::fprintf(stderr, "%s is no file name to sign for\n", qPrintable(fileName));
                return 2;
            }
            comment = qv::update::signedForComment(fileName, version, QDateTime::currentSecsSinceEpoch());
        }
        const auto sk = loadSecret(a[1]);
        if (!sk) return 1;
        const QString sig = qv::minisign::signFile(*sk, a[2], comment);
        QFile out(a[2] + QStringLiteral(".minisig"));
        if (sig.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(sig.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot sign %s\n", qPrintable(a[2]));
            return 1;
        }
        return 0;
    }
    if (cmd == QLatin1String("verify") && a.size() == 3) {
        bool ok = false;
        QString key = readText(a[1], &ok);
        if (!ok) key = a[1];
        const QString sig = readText(a[2] + QStringLiteral(".minisig"), &ok);
        const auto v = qv::minisign::verifyFile(key, sig, a[2]);
        std::printf("%s\n", qPrintable(qv::minisign::verdictText(v)));
        if (v != qv::minisign::Verdict::Valid) return 1;
        // What the client will make of it: the release it is signed as.
        const auto signedFor =
            qv::update::readSignedFor(qv::minisign::trustedComment(sig).value_or(QString()));
        if (signedFor)
            std::printf("signed as %s of release %s\n", qPrintable(signedFor->file),
                        qPrintable(signedFor->version));
        else
            std::printf("names no file and version: no client takes it as an update\n");
        return 0;
    }
    if (cmd == QLatin1String("pubkey") && a.size() == 2) {
        const auto sk = loadSecret(a[1]);
        if (!sk) return 1;
        std::printf("%s\n", qPrintable(qv::minisign::publicKeyLine(qv::minisign::publicKeyOf(*sk))));
        return 0;
    }
    return usage();
}
