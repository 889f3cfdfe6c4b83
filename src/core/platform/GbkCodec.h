#pragma once
// GBK conversion of texts for the INI file and the plug-in library.
#include <QByteArray>
#include <QString>

namespace qv {
// The 8-bit texts of the plug-in library and client.cfg are GBK (code page 936).
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
} // namespace qv
