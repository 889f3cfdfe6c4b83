/*
 * Decides whether a package may be used: checkPackage verifies the signature over the file, then
 * reads the file name and version from the signed comment and holds them against what the caller
 * expects. An empty result means accepted, a text says why not. The signature comes first because
 * the comment proves nothing until it is verified. signedForComment writes the form that
 * readSignedFor reads.
 */
#include "core/update/PackageSignature.h"
#include "core/platform/Minisign.h"
#include <QRegularExpression>
#include <QStringList>

namespace qv::update {

namespace {
// "1.10.2" gives 1, 10, 2; "1..2", "1." and "v1" give nothing. At most nine digits per part keeps
// each far inside quint64.
std::optional<QList<quint64>> versionParts(const QString &v) {
    if (v.isEmpty() || v.size() > 64) return std::nullopt;
    QList<quint64> parts;
    for (const QString &p : v.split(QLatin1Char('.'))) {
        bool ok = false;
        if (p.isEmpty() || p.size() > 9) return std::nullopt;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        parts << p.toULongLong(&ok);
        if (!ok) return std::nullopt;
    }
    return parts;
}
} // namespace

std::optional<SignedFor> readSignedFor(const QString &trustedComment) {
    static const QRegularExpression blanks(QStringLiteral("[\\t ]+"));
    SignedFor s;
    bool file = false, version = false;
    for (const QString &item : trustedComment.split(blanks, Qt::SkipEmptyParts)) {
        // The first of each counts: a second "file:" cannot take the first one's place.
        if (!file && item.startsWith(QLatin1String("file:"))) {
            s.file = item.mid(5);
            file = true;
        } else if (!version && item.startsWith(QLatin1String("version:"))) {
            s.version = item.mid(8);
            version = true;
        }
    }
    if (!file || !version || s.file.isEmpty() || s.version.isEmpty()) return std::nullopt;
    return s;
}

QString signedForComment(const QString &file, const QString &version, qint64 timestamp) {
    // file and version are filled in by one call, so a "%3" inside the file name is left as it is.
    return QStringLiteral("timestamp:%1\tfile:%2\tversion:%3").arg(timestamp).arg(file, version);
}

std::optional<int> compareVersions(const QString &a, const QString &b) {
    const auto pa = versionParts(a), pb = versionParts(b);
    if (!pa || !pb) return std::nullopt;
    // Parts compare as numbers, not text, and missing ones count as 0: 1.9 is below 1.10, and 1.2
    // equals 1.2.0.
    for (qsizetype i = 0; i < qMax(pa->size(), pb->size()); ++i) {
        const quint64 x = i < pa->size() ? pa->at(i) : 0, y = i < pb->size() ? pb->at(i) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QString checkPackage(const QString &publicKey, const QString &signatureText, QIODevice &package,
                     const QString &fileName, const QString &newerThan) {
    const auto pk = qv::minisign::parsePublicKey(publicKey);
    if (!pk) return QStringLiteral("no update key: updates are off");
    const auto verdict = qv::minisign::verifyDevice(*pk, signatureText, package);
    if (verdict != qv::minisign::Verdict::Valid)
        return QStringLiteral("signature refused: ") + qv::minisign::verdictText(verdict);
    const auto comment = qv::minisign::trustedComment(signatureText);
    const auto signedFor = comment ? readSignedFor(*comment) : std::nullopt;
    if (!signedFor) return QStringLiteral("the signature names no file and version");
    if (signedFor->file != fileName)
        return QStringLiteral("signed for %1, not for %2").arg(signedFor->file, fileName);
    // An empty newerThan becomes "0" only to test that the signed version can be read; the order
    // is then ignored.
    const auto order =
        compareVersions(signedFor->version, newerThan.isEmpty() ? QStringLiteral("0") : newerThan);
    if (!order) return QStringLiteral("signed for no readable version: ") + signedFor->version;
    // Equal is refused as well: 1.4.0 against 1.4 gives 0.
    if (*order <= 0 && !newerThan.isEmpty())
        return QStringLiteral("version %1 is not newer than %2").arg(signedFor->version, newerThan);
    return {};
}

} // namespace qv::update
