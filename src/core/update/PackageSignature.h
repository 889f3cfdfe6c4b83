#pragma once
// PackageSignature: what an update package's signature vouches for (its file name and version), and the
// check that binds the two to the package before anything uses it.
#include <QIODevice>
#include <QString>
#include <optional>

namespace qv::update {

// The version of this client, as the version check reports it and packages must exceed.
inline const QString ClientVersion = QStringLiteral("1.0");

// What the trusted comment of a package signature says: "file:NAME" and "version:V" among its items
// (items separated by tabs or blanks; "timestamp:…" and others may stand beside them).
struct SignedFor {
    QString file;
    QString version;
};
std::optional<SignedFor> readSignedFor(const QString &trustedComment);
// The trusted comment a release is signed with: "timestamp:SECS\tfile:NAME\tversion:V".
QString signedForComment(const QString &file, const QString &version, qint64 timestamp);

// Versions are dot-separated whole numbers ("1.0", "2.10.3"); missing parts count as 0. Nothing for a text
// that is no such version.
std::optional<int> compareVersions(const QString &a, const QString &b);

// Checks an open package against its signature text: signed with the update key (no valid key, no
// update), signed for this very file name and for a version newer than `newerThan` (with none given, any
// well-formed version). Empty when it may be used, else why not (English, for the log).
QString checkPackage(const QString &publicKey, const QString &signatureText, QIODevice &package,
                     const QString &fileName, const QString &newerThan);

} // namespace qv::update
