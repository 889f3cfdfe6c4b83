// Every fault mode of the control API, each checked over a real connection.
#include "simtest.h"

#include <future>

using namespace simtest;

namespace {

json fault(Sim &s, const json &f) {
    return s.control("fault", f);
}

bool isJson(const std::string &body) {
    return json::accept(body);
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
    CHECK(ms >= 300);
    CHECK(r.inner().contains("Money"));
}

SIM_TEST(replyFaultsTable) {
    struct Case {
        const char *name;
        json fault;
        int status;       // 0: no reply at all
        bool bodyIsJson;  // the body parses as JSON
        json d;           // expected "d" when the body is an envelope
        const char *type; // expected content type prefix, or ""
    };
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
    };
    for (const auto &k : cases) {
        Sim &s = shared();
        std::string c = s.login("demo001");
        json f = k.fault;
        f["method"] = "GetUserInfo";
        CHECK_EQ(fault(s, f).value("ok", false), true);
        auto r = s.call("GetUserInfo", nullptr, c);
        if (r.status != k.status || isJson(r.body) != k.bodyIsJson || r.d != k.d ||
            r.contentType.rfind(k.type, 0) != 0)
            fail(__FILE__, __LINE__,
                 std::string(k.name) + ": status " + std::to_string(r.status) + " body " +
                     r.body.substr(0, 80));
        // Other methods are untouched, and the server stays healthy.
        CHECK(!s.login("demo002").empty());
        s.control("fault/clear", {{"method", "GetUserInfo"}});
        CHECK(s.call("GetUserInfo", nullptr, c).inner().contains("Money"));
    }
}

SIM_TEST(hangBlocksOnlyItsOwnRequestUntilCleared) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    fault(s, {{"method", "GetUserInfo"}, {"mode", "hang"}});
    auto hung = std::async(std::launch::async, [&] {
        Sim other(s.port());
        return other.call("GetUserInfo", nullptr, c);
    });
    CHECK(hung.wait_for(std::chrono::milliseconds(500)) == std::future_status::timeout);
    // Other requests go on meanwhile.
    for (int i = 0; i < 5; ++i)
        CHECK_EQ(s.get("/check.txt").body, std::string("OK\r\n"));
    CHECK(!s.login("demo002").empty());
    s.control("fault/clear", {{"method", "GetUserInfo"}});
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
    CHECK_EQ(p.stop(), 0);
    hung.get();
}

SIM_TEST(countLimitsTheFaultAndWildcardCoversPages) {
    Sim &s = shared();
    fault(s, {{"method", "check.txt"}, {"mode", "status"}, {"status", 503}, {"count", 2}});
    CHECK_EQ(s.get("/check.txt").status, 503);
    CHECK_EQ(s.get("/check.txt").status, 503);
    CHECK_EQ(s.get("/check.txt").body, std::string("OK\r\n"));

    fault(s, {{"method", "*"}, {"mode", "html"}});
    CHECK_EQ(s.get("/version.aspx?sign=client,1.0").contentType.rfind("text/html", 0), 0u);
    CHECK(!isJson(s.call("CheckName", {{"username", "abcdefg"}}).body));
    CHECK_EQ(s.control("faults", {}, "GET").size(), 1u);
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
    s.reset();
    CHECK_EQ(hung.get().d, json(1));
}

SIM_TEST(badFaultRequestsAreRefused) {
    Sim &s = shared();
    const json bad[] = {
        json::object(),
        {{"method", "GetMsg"}, {"mode", "explode"}},
        {{"method", ""}, {"mode", "delay"}},
        {{"method", "GetMsg"}, {"mode", "status"}, {"status", 42}},
        {{"method", "GetMsg"}, {"mode", "delay"}, {"ms", "soon"}},
    };
    for (const auto &b : bad)
        CHECK_EQ(s.control("fault", b).value("http_status", 0), 400);
    CHECK_EQ(s.control("faults", {}, "GET").size(), 0u);
}

SIM_MAIN
