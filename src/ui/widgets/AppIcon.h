#pragma once
// The program icon.
#include <QIcon>

namespace qv {

// The program's icon, drawn at the usual sizes: a blue rounded square with a phone and a message bubble.
QIcon appIcon();

} // namespace qv
