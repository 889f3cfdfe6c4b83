#include "core/platform/AppSettings.h"
#include "core/platform/Installation.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace qv {
namespace {
std::optional<AppSettings> g_instance;
}

AppSettings AppSettings::builtIn() {
    AppSettings s{QStringLiteral(QV_DEFAULT_HOSTS), QStringLiteral(QV_CIPHER_KEY),
                  QStringLiteral(QV_UPDATE_PUBLIC_KEY)};
    s.requireTls = QV_REQUIRE_TLS;
    return s;
}

AppSettings AppSettings::load(const QString &iniPath) {
    return load(QStringList{iniPath});
}

AppSettings AppSettings::load(const QStringList &iniPaths) {
    AppSettings s = builtIn();
    for (const QString &iniPath : iniPaths) {
        if (!QFileInfo::exists(iniPath)) continue;
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("program"));
        s.defaultHosts = ini.value(QStringLiteral("hosts"), s.defaultHosts).toString();
        s.cipherKey = ini.value(QStringLiteral("cipherKey"), s.cipherKey).toString();
        s.updateKey = ini.value(QStringLiteral("updateKey"), s.updateKey).toString().trimmed();
        const QString caFile = ini.value(QStringLiteral("caFile")).toString().trimmed();
        if (!caFile.isEmpty()) s.caFile = QFileInfo(iniPath).dir().absoluteFilePath(caFile);
        const QString requireTls = ini.value(QStringLiteral("requireTls")).toString().trimmed().toLower();
        if (!requireTls.isEmpty())
            s.requireTls = !(requireTls == QLatin1String("0") || requireTls == QLatin1String("false") ||
                             requireTls == QLatin1String("no") || requireTls == QLatin1String("off"));
    }
    return s;
}

const AppSettings &AppSettings::instance() {
    if (!g_instance && install::settled()) g_instance = load(install::settled()->programSettings);
    if (!g_instance) {
        const QString dir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        g_instance = load(QDir(dir).filePath(QStringLiteral("quorvane.ini")));
    }
    return *g_instance;
}

// Called before the first instance(), this keeps the file from being read at all.
void AppSettings::setInstance(const AppSettings &s) {
    g_instance = s;
}

} // namespace qv
