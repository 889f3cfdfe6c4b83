#pragma once
// The valid / invalid entry marks.
#include <QPixmap>

namespace qv {

// The entry marks of the main window's image list: image 0 marks an invalid entry (a red cross), image 1 a
// valid one (a green tick). 16 × 16 pixels.
QPixmap markPixmap(int index);

} // namespace qv
