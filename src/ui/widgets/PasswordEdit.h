#pragma once
// setPasswordMask: a password edit that shows each typed character as "*".
class QLineEdit;

namespace qv {

// Password echo with "*" as the mask, whatever mask the style would draw.
void setPasswordMask(QLineEdit *edit);

} // namespace qv
