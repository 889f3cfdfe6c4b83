#include "control_guard.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(const std::string &s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool ownHost(const std::string &host, int port) {
    const std::string p = ":" + std::to_string(port);
    const std::string h = lowered(trimmed(host));
    return h == "127.0.0.1" + p || h == "localhost" + p;
}

bool ownOrigin(const std::string &origin, int port) {
    const std::string o = lowered(trimmed(origin));
    for (const char *scheme : {"http://", "https://"})
        if (o.rfind(scheme, 0) == 0 && ownHost(o.substr(std::char_traits<char>::length(scheme)), port))
            return true;
    return false;
}

} // namespace

std::string controlRefusal(const httplib::Request &req, int port) {
    if (req.get_header_value_count("Host") != 1 || !ownHost(req.get_header_value("Host"), port))
        return "the control API answers only requests to 127.0.0.1:" + std::to_string(port) +
               " or localhost:" + std::to_string(port);
    const size_t origins = req.get_header_value_count("Origin");
    if (origins > 1 || (origins == 1 && !ownOrigin(req.get_header_value("Origin"), port)))
        return "the control API answers no other origin";
    if (!req.body.empty()) {
        const std::string type = req.get_header_value("Content-Type");
        if (lowered(trimmed(type.substr(0, type.find(';')))) != "application/json")
            return "a control request's body must be application/json";
    }
    return {};
}

} // namespace sim
