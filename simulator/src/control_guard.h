// The gate of the control API: only the simulator's own local clients may drive it.
#pragma once

#include <httplib.h>

#include <string>

namespace sim {

// Why a control request ("/_sim/…") is refused, or empty when it may go on. The simulator runs on the
// user's machine, and any web page the user opens can send requests to loopback: a page of another origin
// (it sends its Origin), a page reached through DNS rebinding (its Host is the attacker's name), or a form
// that posts text without preflight (no JSON content type). So a control request must name this
// simulator's own host and port in Host (127.0.0.1 or localhost), carry no Origin but its own, and send its
// body, when it has one, as application/json.
std::string controlRefusal(const httplib::Request &req, int port);

} // namespace sim
