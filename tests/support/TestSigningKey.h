#pragma once
// The THROWAWAY TEST signing key of update packages. Tests and quorvane-sim sign with it; no release trusts
// it.
#include <QString>

namespace testkey {

// TEST ONLY: a minisign secret key without password, made for the tests and published with them.
inline QString testOnlySecretKey() {
    return QStringLiteral(
        "untrusted comment: minisign secret key without password (TEST ONLY, never a release key)\n"
        "RWQAAEIyAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyiY+OzmHW3j5D+"
        "MXrirOg7uAAwmorfp/2BXrOc"
        "eC6vCIBUhhtgRgnAnSQ3WRWh05b9qrzth/uu3pNU/tjO/O9J3gpvBespF50uglnksWjgBbG4Aup60dS1/"
        "e5QlLDuXDd1HaQtq0TKU=\n");
}

// Its public half, as the update key setting holds it.
inline QString testOnlyPublicKey() {
    return QStringLiteral("RWTKJj47OYdbeAnSQ3WRWh05b9qrzth/uu3pNU/tjO/O9J3gpvBespF5");
}

} // namespace testkey
