#pragma once
// WindowPlacement: where the main window's size, place and maximised state are kept between starts.
#include <QByteArray>
#include <QString>

namespace qv::shell {

// The file in the user's config folder (never beside the program, which may be read-only).
QString windowPlacementPath();
// The window geometry saved last (QWidget::saveGeometry's form), or nothing.
QByteArray loadWindowGeometry();
// Keeps it for the next start; a folder that cannot be written only loses the place.
void saveWindowGeometry(const QByteArray &geometry);

} // namespace qv::shell
