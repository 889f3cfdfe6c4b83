#pragma once
// The program icon.
#include <QIcon>
#include <QImage>

namespace qv {

// The program's icon, drawn at the usual sizes: a blue rounded square with a phone and a message bubble.
QIcon appIcon();
// The same drawing at one size; the installed icon files are made from it.
QImage appIconImage(int size);

} // namespace qv
