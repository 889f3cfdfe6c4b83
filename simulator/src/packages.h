// Update packages of the simulated service: zip archives built on request and minisign signatures.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// The secret half of a minisign key pair without password: key number and Ed25519 seed.
struct SigningKey {
    std::string keyNum; // 8 bytes
    std::string seed;   // 32 bytes
};

// Reads a minisign secret key file's text ("untrusted comment" line and base64 line); nothing when it is not
// a key without password.
std::optional<SigningKey> parseSigningKey(const std::string &text);

// The trusted comment a release is signed with, as the client reads it: the file name the client saves
// the package as and the release's version ("timestamp:SECS\tfile:NAME\tversion:V").
std::string releaseComment(const std::string &file, const std::string &version);

// The ".minisig" text for data: the prehashed kind ("ED", BLAKE2b-512), with the trusted comment.
std::string signPackage(const SigningKey &key, const std::string &data, const std::string &trustedComment);

// A zip archive (stored entries, UTF-8 names, Unix modes) of the files, in order.
struct ZipFile {
    std::string name;
    std::string data;
    unsigned mode = 0100644;
};
std::string storedZip(const std::vector<ZipFile> &files);

// A package held by the simulator.
struct Package {
    std::string data;
    std::string signature; // empty: none is served
    bool chunked = false;  // served without a size
};

// Standard base64 (with padding) to bytes; nothing when it is not valid base64.
std::optional<std::string> decodeBase64(const std::string &in);

} // namespace sim
