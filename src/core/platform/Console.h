#pragma once
// Console: the terminal behind standard input, for reading a password without showing it.
#include <QString>

namespace qv::console {

// Standard input is a terminal (a person types), not a pipe or a file.
bool stdinIsTerminal();

// One line from standard input without its line end; while it is read from a terminal the typed characters
// are not echoed. ok is false at the end of the input (nothing left to read).
QString readSecretLine(bool *ok = nullptr);

} // namespace qv::console
