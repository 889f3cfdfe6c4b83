/*
 * Saves and loads one byte array in an INI file under a shared path and key; a missing file or key
 * loads as empty.
 */
#include "core/shell/WindowPlacement.h"
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qv::shell {

namespace {
const QString kKey = QStringLiteral("MainWindow/geometry");
} // namespace

QString windowPlacementPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/window.ini");
}

QByteArray loadWindowGeometry() {
    const QSettings s(windowPlacementPath(), QSettings::IniFormat);
    return s.value(kKey).toByteArray();
}

void saveWindowGeometry(const QByteArray &geometry) {
    const QString path = windowPlacementPath();
    // Made first, so that the write has a folder to land in on a first start.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings s(path, QSettings::IniFormat);
    s.setValue(kKey, geometry);
}

} // namespace qv::shell
