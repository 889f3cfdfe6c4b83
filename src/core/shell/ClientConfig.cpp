#include "core/shell/ClientConfig.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/AppSettings.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/IniFile.h"
#include "core/platform/Installation.h"
#include "core/platform/Platform.h"
#include "core/service/ServiceClient.h"
#include "core/shell/PasswordCipher.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv::config {

namespace {

const QString kSection = QStringLiteral("config");

QByteArray cipherKey() {
    return toGbk(AppSettings::instance().cipherKey);
}

// The switches added beside the extraction settings. A file without them reads their defaults, and one is
// written only once it differs from its default (or is there already), so that a file of someone who never
// touched them stays exactly as earlier clients wrote it.
struct Switch {
    const char *key;
    bool TSysInfo::*field;
    bool def;
};
const Switch kSwitches[] = {
    {"smartcode", &TSysInfo::SmartCode, TSysInfo::DefaultSmartCode},
    {"notifycode", &TSysInfo::NotifyCode, TSysInfo::DefaultNotifyCode},
    {"codesound", &TSysInfo::CodeSound, TSysInfo::DefaultCodeSound},
    {"autocopycode", &TSysInfo::AutoCopyCode, TSysInfo::DefaultAutoCopyCode},
    {"clearcopy", &TSysInfo::ClearCopy, TSysInfo::DefaultClearCopy},
};

using Values = QList<std::pair<QString, QString>>;

// The file holds the enciphered password, with a key anyone can read out of the program: it is the owner's
// alone. A new file is made owner-only before anything is written into it, and an existing one is narrowed
// before it is rewritten (the rewrite takes over the file's mode).
void keepPrivate(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink()) return; // not ours to change what a link points at
    if (info.exists()) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#else
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
#endif
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The settings that SavePara writes, in its order.
void addSettings(Values &v, const IniFile &ini, const TSysInfo &sys) {
    v << std::pair(QStringLiteral("wintop"), flag(sys.WinTop))
      << std::pair(QStringLiteral("autogetcode"), flag(sys.AutoGetCode))
      << std::pair(QStringLiteral("getkey"), sys.GetKey())
      << std::pair(QStringLiteral("codetime"), QString::number(sys.GetCodeTime()))
      << std::pair(QStringLiteral("codetype"), QString::number(sys.CodeType));
    for (const Switch &s : kSwitches) {
        const QString key = QString::fromLatin1(s.key);
        const bool value = sys.*s.field;
        // A switch that defaults to on is written as "0" once turned off. Turned on again it
        // equals its default, but the key now exists, so "1" is written; skipping it would leave
        // the old "0" to be read at the next start.
        if (value == s.def && !ini.keyExists(kSection, key)) continue;
        v << std::pair(key, flag(value));
    }
}

// The settings part of LoadPara: defaults for a missing file, missing keys and values of the wrong form.
// A missing file is a new installation, which starts with smart extraction.
void readSettings(IniFile &ini, TSysInfo &sys, bool fileExists) {
    sys.WinTop = ini.readBool(kSection, QStringLiteral("wintop"), TSysInfo::DefaultWinTop);
    sys.setGetCodeTime(ini.readInteger(kSection, QStringLiteral("codetime"), TSysInfo::DefaultCodeTime));
    sys.CodeType = qint8(ini.readInteger(kSection, QStringLiteral("codetype"), TSysInfo::DefaultCodeType));
    sys.AutoGetCode = ini.readBool(kSection, QStringLiteral("autogetcode"), TSysInfo::DefaultAutoGetCode);
    sys.setGetKey(ini.readString(kSection, QStringLiteral("getkey"), TSysInfo::defaultGetKey()));
    for (const Switch &s : kSwitches)
        sys.*s.field = ini.readBool(kSection, QString::fromLatin1(s.key), s.def);
    if (!fileExists) sys.SmartCode = TSysInfo::DefaultSmartCodeNewInstall;
}

} // namespace

QString fileName() {
    return QStringLiteral("client.cfg");
}

QString defaultDir() {
    if (const install::Locations *l = install::settled()) return l->configDir;
    return QFileInfo(platform().executablePath()).absolutePath();
}

bool makesDesktopLink() {
    const install::Locations *l = install::settled();
    return !l || l->mode == install::Mode::Portable;
}

QString filePath(const QString &dir) {
    return QDir(dir).filePath(fileName());
}

QString encipherPassword(const QString &password) {
    if (password.isEmpty()) return {};
    const QByteArray bytes = toGbk(password);
    // The round trip finds characters that GBK cannot hold. Such a password is given up here,
    // since its stored form would decipher to a different text.
    if (fromGbk(bytes) != password) return {};
    const QByteArray hex = DesEncodeHex(bytes, cipherKey());
    return QString::fromLatin1(hex); // null (empty) when the cipher refused the text
}

QString decipherPassword(const QString &stored, bool *ok) {
    QString error;
    const QByteArray plain = DesDecodeHex(toGbk(stored), cipherKey(), &error);
    // An empty result alone cannot tell a failure from an empty password, so the outcome is
    // reported through ok, which may be null.
    if (ok) *ok = error.isEmpty();
    if (!error.isEmpty()) return {};
    return fromGbk(plain);
}

LoadResult LoadPara(const QString &dir, tUserInfo &user, TSysInfo &sys,
                    const std::function<void()> &makeDesktopLink) {
    LoadResult result;
    const bool existed = QFileInfo::exists(filePath(dir));
    IniFile ini(filePath(dir));

    user.UserName = ini.readString(kSection, QStringLiteral("user"));
    user.PassWord = ini.readString(kSection, QStringLiteral("pwd"));
    if (!user.PassWord.isEmpty()) {
        bool ok = false;
        user.PassWord = decipherPassword(user.PassWord, &ok);
        // A damaged value only costs the remembered password; start-up goes on.
        result.passwordDropped = !ok;
    }
    user.rePwd = ini.readBool(kSection, QStringLiteral("repwd"), false);
    user.autoLogin = ini.readBool(kSection, QStringLiteral("autologin"), false);

    readSettings(ini, sys, existed);

    if (!ini.readBool(kSection, QStringLiteral("first"), false)) {
        result.firstRun = true;
        if (makeDesktopLink) makeDesktopLink();
        keepPrivate(filePath(dir));
        if (!ini.writeBool(kSection, QStringLiteral("first"), true)) result.error = ini.errorString();
    }
    // The file made now says that this installation began with smart extraction, also to a start that
    // comes before the first save.
    if (!existed && result.error.isEmpty() &&
        !ini.writeBool(kSection, QStringLiteral("smartcode"), sys.SmartCode))
        result.error = ini.errorString();
    return result;
}

bool LoadSysInfo(const QString &dir, TSysInfo &sys) {
    const bool existed = QFileInfo::exists(filePath(dir));
    IniFile ini(filePath(dir));
    readSettings(ini, sys, existed);
    return existed;
}

QString SavePara(const QString &dir, const tUserInfo &user, const TSysInfo &sys) {
    IniFile ini(filePath(dir));
    Values v{{QStringLiteral("user"), user.UserName},
             {QStringLiteral("repwd"), flag(user.rePwd)},
             {QStringLiteral("pwd"), user.rePwd ? encipherPassword(user.PassWord) : QString()},
             {QStringLiteral("autologin"), flag(user.autoLogin)}};
    addSettings(v, ini, sys);
    keepPrivate(filePath(dir));
    return ini.writeStrings(kSection, v) ? QString() : ini.errorString();
}

QString SaveSysInfo(const QString &dir, const TSysInfo &sys) {
    IniFile ini(filePath(dir));
    Values v;
    addSettings(v, ini, sys);
    keepPrivate(filePath(dir));
    return ini.writeStrings(kSection, v) ? QString() : ini.errorString();
}

} // namespace qv::config
