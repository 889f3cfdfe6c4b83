#include "core/platform/Installation.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

namespace qv::install {

namespace {
std::optional<Locations> g_settled;
}

QString applicationId() {
    return QStringLiteral(QV_APP_ID);
}

bool selfUpdate() {
#ifdef QV_SELF_UPDATE
    return true;
#else
    return false;
#endif
}

QString version() {
    return QStringLiteral(QV_VERSION);
}

QString portableMarkerName() {
    return QStringLiteral("quorvane.portable");
}

Locations detect(const QString &exeDir, const QString &userConfigHome, const QString &systemDir) {
    return detect(exeDir, QFileInfo(exeDir).isWritable(), userConfigHome, systemDir);
}

Locations detect(const QString &exeDir, bool exeDirWritable, const QString &userConfigHome,
                 const QString &systemDir) {
    const QDir exe(exeDir);
    Locations l;
    // A quorvane.ini put beside the program marks the folder as well: that is where such a file always
    // took effect, and a folder set up that way keeps working as it did.
    const bool marked = QFileInfo::exists(exe.filePath(QStringLiteral("client.cfg"))) ||
                        QFileInfo::exists(exe.filePath(QStringLiteral("quorvane.ini"))) ||
                        QFileInfo::exists(exe.filePath(portableMarkerName()));
    if (marked && exeDirWritable) {
        l.mode = Mode::Portable;
        l.configDir = exe.absolutePath();
        l.programSettings = {exe.filePath(QStringLiteral("quorvane.ini"))};
        return l;
    }
    l.mode = Mode::Installed;
    l.configDir = QDir(userConfigHome).filePath(QStringLiteral("quorvane"));
    l.programSettings = {QDir(systemDir).filePath(QStringLiteral("quorvane.ini")),
                         QDir(l.configDir).filePath(QStringLiteral("quorvane.ini"))};
    return l;
}

const Locations &settle() {
    if (g_settled) return *g_settled;
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    Locations l = detect(exeDir, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (l.mode == Mode::Installed && !QFileInfo::exists(l.configDir)) {
        // The user's own folder: nobody else needs to read the remembered password's file.
        QDir().mkpath(l.configDir);
        QFile::setPermissions(l.configDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    g_settled = l;
    return *g_settled;
}

const Locations *settled() {
    return g_settled ? &*g_settled : nullptr;
}

void setSettled(const Locations *l) {
    if (l)
        g_settled = *l;
    else
        g_settled.reset();
}

} // namespace qv::install
