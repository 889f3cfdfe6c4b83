// The INI reader and writer on any file content. The first byte chooses the section and key written, the
// second the value; the rest is the file. A write changes that one value and no other reading, and a file
// that is not written stays as it was.
#include "FuzzSupport.h"
#include "core/platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

using fuzz::require;

namespace {

const QString kSections[] = {QStringLiteral("config"), QStringLiteral("program"), QStringLiteral(" Config ")};
const QString kKeys[] = {QStringLiteral("user"), QStringLiteral("pwd"), QStringLiteral("getkey"),
                         QStringLiteral("codetime"), QStringLiteral("hosts"), QStringLiteral("新键")};
// Values that read back as they are written.
const QString kValues[] = {QStringLiteral("demo001"), QString(), QStringLiteral("验证码,校检码,激活码"),
                           QStringLiteral("a=b;c"), QStringLiteral("[x]"), QStringLiteral("1 2")};
const int kIntegers[] = {0, 1, -1, 2147483647, -2147483647 - 1, 0x7fff};

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every key of the two distinct sections (" Config " is "config").
QStringList allReadings(const qv::IniFile &ini) {
    QStringList r;
    for (const QString &s : {kSections[0], kSections[1]})
        for (const QString &k : kKeys)
            r << ini.readString(s, k, QStringLiteral("\x01"));
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.cfg"));
    {
        QFile f(path);
        require(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char *>(data + 2), qint64(size - 2));
    }
    const int section = data[0] % 3, key = (data[0] / 3) % 6;
    qv::IniFile ini(path);
    const QStringList before = allReadings(ini);
    ini.readInteger(kSections[section], kKeys[key], 7);

    const QByteArray oldFile = fileBytes(path);
    const bool asInteger = data[1] & 0x80;
    const QString value = asInteger ? QString::number(kIntegers[data[1] % 6]) : kValues[data[1] % 6];
    if (!ini.writeString(kSections[section], kKeys[key], value)) {
        require(!ini.errorString().isEmpty() && fileBytes(path) == oldFile);
        return 0;
    }
    require(ini.readString(kSections[section], kKeys[key]) == value);
    if (asInteger) require(ini.readInteger(kSections[section], kKeys[key], 7) == kIntegers[data[1] % 6]);
    const QStringList after = allReadings(ini);
    for (qsizetype i = 0; i < after.size(); ++i)
        if (i % 6 != key || i / 6 != section % 2) require(after[i] == before[i]);
    return 0;
}
