#pragma once
// Whole-file helpers for tests that check the bytes a component reads or writes.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QTest>

#include <sys/stat.h>

namespace testfiles {

// Writes bytes as the whole file; the test fails when the file cannot be opened.
inline void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The whole file; empty when it cannot be read.
inline QByteArray readBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// text as a file in one of the Unicode encodings, opening with its byte-order mark.
inline QByteArray markedText(const QString &text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The file's permission bits (0600, 0755, ...); -1 when it cannot be read.
inline int fileMode(const QString &path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

} // namespace testfiles
