// Every fault mode of the control API, each checked over a real connection.
#include "simtest.h"

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using namespace simtest;

namespace {

// Registers a fault. The reply holds ok when it is accepted and http_status when it is refused.
json fault(Sim &s, const json &f) {
    return s.control("fault", f);
}

// accept only checks the syntax and does not throw. An empty body is not JSON, which is what the
// rows without a reply rely on.
bool isJson(const std::string &body) {
    return json::accept(body);
}

// What a raw connection saw of one reply: the bytes with the time each read brought them, and whether the
// server closed the connection.
struct RawReply {
    std::string head, body;
    // Stays -1 until a Content-Length header has been read, so a length of 0 can be told from
    // none.
    long long contentLength = -1;
    std::vector<std::pair<long long, size_t>> reads; // ms since the request, bytes
    bool closed = false;
};

// Posts to a service method over a socket of its own and reads until the announced length has come, the
// server closes, or `limitMs` passes; reads stop early once `stopAfter` body bytes are in (0: no limit).
RawReply rawCall(int port, const std::string &method, const std::string &cookie, int limitMs,
                 size_t stopAfter = 0) {
    RawReply r;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection returns the untouched defaults: empty head and body, length -1 and
    // closed false.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return r;
    }
    // HTTP/1.1 without "Connection: close" keeps the connection open after a reply. The loop
    // therefore needs the announced length to know when to stop, and a close it sees is the
    // server's doing.
    const std::string req =
        "POST /webservice.asmx/" + method +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nCookie: " + cookie +
        "\r\nContent-Length: 0\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    const auto t0 = std::chrono::steady_clock::now();
    std::string all;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // Taken once per pass, before the wait. It sets how long poll may still block and also
        // stamps the read that follows, so a stamp marks the start of that wait.
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - t0).count();
        if (ms >= limitMs) break;
        pollfd p{fd, POLLIN, 0};
        // 0 is a timeout and a negative value an error. Both end the loop with closed still false.
        if (::poll(&p, 1, int(limitMs - ms)) <= 0) break;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // 0 is an orderly close and a negative value an error such as a reset; both count as
        // closed.
        if (n <= 0) {
            r.closed = true;
            break;
        }
        all.append(buf, size_t(n));
        r.reads.emplace_back(ms, size_t(n));
        // Searched in everything received so far, since the blank line that ends the header may be
        // split between two reads.
        const size_t end = all.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        r.head = all.substr(0, end);
        r.body = all.substr(end + 4);
        const size_t cl = r.head.find("Content-Length: ");
        // The searched text is 16 characters long, so the number starts right after it, and stoll
        // stops at the end of the line. The match is case-sensitive.
        if (cl != std::string::npos) r.contentLength = std::stoll(r.head.substr(cl + 16));
        // A complete body ends the loop before any later close can be seen, so closed stays false
        // for a whole reply and becomes true only if the server cuts it short.
        if ((r.contentLength >= 0 && r.body.size() >= size_t(r.contentLength)) ||
            (stopAfter > 0 && r.body.size() >= stopAfter))
            break;
    }
    ::close(fd);
    return r;
}

} // namespace

SIM_TEST(delayAnswersNormallyAfterTheDelay) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    CHECK_EQ(fault(s, {{"method", "GetUserInfo"}, {"mode", "delay"}, {"ms", 300}}).value("ok", false), true);
    auto t0 = std::chrono::steady_clock::now();
    auto r = s.call("GetUserInfo", nullptr, c);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Only a lower bound, so a slow machine cannot make the test fail.
    CHECK(ms >= 300);
    CHECK(r.inner().contains("Money"));
}

SIM_TEST(replyFaultsTable) {
    struct Case {
        const char *name;
        json fault;
        int status;       // 0: no reply at all
        bool bodyIsJson;  // the body parses as JSON
        // Null when the reply has no "d", either because the body is not JSON or because it is
        // another object, such as {"x":1}.
        json d;           // expected "d" when the body is an envelope
        const char *type; // expected content type prefix, or ""
    };
    // The rows leave out the method, which the loop adds. The huge size counts the whole body:
    // {"d":" takes 6 characters and "} takes 2, so 100000 leaves 99992 for the text. The truncated
    // row expects status 0 because the client reports a reply that ends too soon as none.
    const Case cases[] = {
        {"status 500", {{"mode", "status"}}, 500, false, json(), "text/html"},
        {"status 404", {{"mode", "status"}, {"status", 404}}, 404, false, json(), "text/html"},
        {"status with body",
         {{"mode", "status"}, {"status", 502}, {"body", "bad gateway"}},
         502,
         false,
         json(),
         ""},
        {"html with 200", {{"mode", "html"}}, 200, false, json(), "text/html"},
        {"closed connection", {{"mode", "close"}}, 0, false, json(), ""},
        {"malformed json", {{"mode", "malformed"}}, 200, false, json(), "application/json"},
        {"raw d number", {{"mode", "raw"}, {"d", 7}}, 200, true, json(7), "application/json"},
        {"raw d text", {{"mode", "raw"}, {"d", "{\"code\":-10}"}}, 200, true, json("{\"code\":-10}"), ""},
        {"raw body", {{"mode", "raw"}, {"body", "{\"x\":1}"}}, 200, true, json(), ""},
        {"truncated body", {{"mode", "truncate"}}, 0, false, json(), ""},
        {"huge body",
         {{"mode", "huge"}, {"size", 100000}},
         200,
         true,
         json(std::string(99992, 'x')),
         "application/json"},
        {"slow trickle", {{"mode", "trickle"}, {"ms", 20}}, 200, true, json(), "application/json"},
    };
    for (const auto &k : cases) {
        Sim &s = shared();
        std::string c = s.login("demo001");
        json f = k.fault;
        f["method"] = "GetUserInfo";
        CHECK_EQ(fault(s, f).value("ok", false), true);
        auto r = s.call("GetUserInfo", nullptr, c);
        // The trickle row delivers the ordinary reply, whose content is not fixed in the table, so
        // it is checked for a known member and its null d is ignored.
        const bool normal = std::string(k.name) == "slow trickle";
        // rfind with position 0 tests for a prefix, and an empty type matches whatever the reply
        // has.
        if (r.status != k.status || isJson(r.body) != k.bodyIsJson ||
            (normal ? !r.inner().contains("Money") : r.d != k.d) || r.contentType.rfind(k.type, 0) != 0)
            fail(__FILE__, __LINE__,
                 std::string(k.name) + ": status " + std::to_string(r.status) + " body " +
                     r.body.substr(0, 80));
        // Other methods are untouched, and the server stays healthy.
        CHECK(!s.login("demo002").empty());
        // The fault has no count and would stay in force for the next row. The call below shows
        // that it is gone and that the same session still works.
        s.control("fault/clear", {{"method", "GetUserInfo"}});
        CHECK(s.call("GetUserInfo", nullptr, c).inner().contains("Money"));
    }
}

SIM_TEST(dropCarriesTheCallOutAndLosesItsAnswer) {
    // The call is served, and the connection ends before any byte of the answer: a client that resent it
    // would have it done twice.
    Sim &s = shared();
    std::string c = s.login("demo001");
    CHECK_EQ(fault(s, {{"method", "GetUserInfo"}, {"mode", "drop"}, {"count", 1}}).value("ok", false), true);
    RawReply r = rawCall(s.port(), "GetUserInfo", c, 5000);
    CHECK(r.closed);
    CHECK(r.head.empty());
    CHECK(r.body.empty());
    // Once only: the next call is answered.
    CHECK(s.call("GetUserInfo", nullptr, c).inner().contains("Money"));
    CHECK(!s.login("demo002").empty());
}

SIM_TEST(truncateAnnouncesMoreThanItSendsAndCloses) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    // Fetched before the fault is set, to have the full reply to compare with.
    const std::string normal = s.call("GetUserInfo", nullptr, c).body;
    fault(s, {{"method", "GetUserInfo"}, {"mode", "truncate"}});
    RawReply r = rawCall(s.port(), "GetUserInfo", c, 5000);
    CHECK(r.head.rfind("HTTP/1.1 200", 0) == 0);
    // The header gives the full length although only half the body follows, rounded down: 50 bytes
    // of 101. A client can notice the loss only by comparing the two.
    CHECK_EQ(r.contentLength, (long long)normal.size());
    CHECK_EQ(r.body, normal.substr(0, normal.size() / 2));
    CHECK(r.closed);
}

SIM_TEST(hugeAnnouncesItsSizeAndDefaultsToTwentyMebibytes) {
    Sim &s = shared();
    fault(s, {{"method", "GetUserInfo"}, {"mode", "huge"}});
    // No cookie is needed, as the fault answers in place of the method. Stopping after 64 body
    // bytes avoids reading all of it and closes the socket while the server is still sending.
    RawReply r = rawCall(s.port(), "GetUserInfo", "", 10000, 64);
    CHECK(r.head.rfind("HTTP/1.1 200", 0) == 0);
    // 20 << 20 is 20,971,520 bytes.
    CHECK_EQ(r.contentLength, 20LL << 20);
    CHECK(r.body.rfind("{\"d\":\"xxxx", 0) == 0);
    // A client that stops reading leaves the server healthy.
    CHECK(!s.login("demo002").empty());
}

SIM_TEST(trickleSendsTheNormalReplyInPieces) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    const std::string normal = s.call("GetUserInfo", nullptr, c).body;
    fault(s, {{"method", "GetUserInfo"}, {"mode", "trickle"}, {"ms", 50}});
    // The generous limit lets the whole trickle arrive; the second call below uses 200 ms to leave
    // early.
    RawReply r = rawCall(s.port(), "GetUserInfo", c, 60000);
    CHECK_EQ(r.body, normal);
    CHECK(!r.closed);
    // Arrives a few bytes at a time: many reads, the last one long after the first.
    CHECK(r.reads.size() >= normal.size() / 8);
    // Allows pieces of up to about 8 bytes, 50 ms apart: a reply of 200 bytes needs at least 25
    // reads spread over 1250 ms. The empty test comes first because front and back need an
    // element.
    CHECK(!r.reads.empty() &&
          r.reads.back().first - r.reads.front().first >= 50LL * (long long)(normal.size() / 8));
    // A client that leaves in the middle stops the trickle; others are served meanwhile.
    rawCall(s.port(), "GetUserInfo", c, 200);
    CHECK(!s.login("demo002").empty());
}

SIM_TEST(hangBlocksOnlyItsOwnRequestUntilCleared) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    fault(s, {{"method", "GetUserInfo"}, {"mode", "hang"}});
    auto hung = std::async(std::launch::async, [&] {
        // A client of its own, so that the blocked call does not hold up the requests made through
        // s.
        Sim other(s.port());
        return other.call("GetUserInfo", nullptr, c);
    });
    // A timeout is the wanted result here: the call must still be waiting.
    CHECK(hung.wait_for(std::chrono::milliseconds(500)) == std::future_status::timeout);
    // Other requests go on meanwhile.
    for (int i = 0; i < 5; ++i)
        CHECK_EQ(s.get("/check.txt").body, std::string("OK\r\n"));
    CHECK(!s.login("demo002").empty());
    s.control("fault/clear", {{"method", "GetUserInfo"}});
    // Must come after the clear, because get blocks until the hung call returns. Once released,
    // the request gets its ordinary answer and not an error.
    auto r = hung.get();
    CHECK_EQ(r.status, 200);
    CHECK(r.inner().contains("Money"));
}

SIM_TEST(hungRequestDoesNotBlockShutdown) {
    PrivateSim p({"--port", "0"});
    Sim s(p.port());
    fault(s, {{"method", "*"}, {"mode", "hang"}});
    auto hung = std::async(std::launch::async, [&] {
        Sim other(p.port());
        return other.call("GetUserInfo", nullptr);
    });
    CHECK(hung.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout);
    // Stopping must succeed while a request is still held by the fault, which is never cleared
    // here.
    CHECK_EQ(p.stop(), 0);
    // Only waits for the client thread to finish. What the cut-off request received is left open,
    // so the result is not checked.
    hung.get();
}

SIM_TEST(countLimitsTheFaultAndWildcardCoversPages) {
    Sim &s = shared();
    // A page is named by its file name in place of a method. With a count of 2, the first two
    // requests get 503 and the third gets the real page.
    fault(s, {{"method", "check.txt"}, {"mode", "status"}, {"status", 503}, {"count", 2}});
    CHECK_EQ(s.get("/check.txt").status, 503);
    CHECK_EQ(s.get("/check.txt").status, 503);
    CHECK_EQ(s.get("/check.txt").body, std::string("OK\r\n"));

    fault(s, {{"method", "*"}, {"mode", "html"}});
    CHECK_EQ(s.get("/version.aspx?sign=client,1.0").contentType.rfind("text/html", 0), 0u);
    CHECK(!isJson(s.call("CheckName", {{"username", "abcdefg"}}).body));
    // The wildcard does not touch the control API, which still answers with JSON. Only one fault
    // is listed, so the one whose count ran out has been removed.
    CHECK_EQ(s.control("faults", {}, "GET").size(), 1u);
    // DELETE without a method removes all faults, the wildcard included.
    s.control("fault", {}, "DELETE");
    CHECK_EQ(s.control("faults", {}, "GET").size(), 0u);
    CHECK_EQ(s.call("CheckName", {{"username", "abcdefg"}}).d, json(1));
}

SIM_TEST(resetClearsFaultsAndReleasesHangs) {
    Sim &s = shared();
    fault(s, {{"method", "CheckName"}, {"mode", "hang"}});
    auto hung = std::async(std::launch::async, [&] {
        Sim other(s.port());
        return other.call("CheckName", {{"username", "abcdefg"}});
    });
    CHECK(hung.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout);
    // Reset has to release the waiting request too; otherwise the get below would block.
    s.reset();
    CHECK_EQ(hung.get().d, json(1));
}

SIM_TEST(badFaultRequestsAreRefused) {
    Sim &s = shared();
    // In order: nothing given, an unknown mode, an empty method, a status below the three-digit
    // HTTP codes, text where a number belongs, and a negative size.
    const json bad[] = {
        json::object(),
        {{"method", "GetMsg"}, {"mode", "explode"}},
        {{"method", ""}, {"mode", "delay"}},
        {{"method", "GetMsg"}, {"mode", "status"}, {"status", 42}},
        {{"method", "GetMsg"}, {"mode", "delay"}, {"ms", "soon"}},
        {{"method", "GetMsg"}, {"mode", "huge"}, {"size", -1}},
    };
    for (const auto &b : bad)
        CHECK_EQ(s.control("fault", b).value("http_status", 0), 400);
    // A refused request must leave nothing behind, not even a partly filled fault.
    CHECK_EQ(s.control("faults", {}, "GET").size(), 0u);
}

SIM_MAIN
