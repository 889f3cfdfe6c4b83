// Bad input never breaks the server: malformed bodies, wrong members, huge bodies, odd methods,
// SQL metacharacters.
#include "simtest.h"

using namespace simtest;

namespace {

// Run at the end of each test here, after its bad requests. The page shows that the server still
// answers, and the login, which yields an empty string when refused, shows that the seeded account
// survived with its default password.
void expectHealthy(Sim &s) {
    CHECK_EQ(s.get("/check.txt").body, std::string("OK\r\n"));
    CHECK(!s.login("demo001").empty());
}

} // namespace

// All the bodies go out with a valid session cookie, so a refusal comes from the request itself
// and not from a missing login.
SIM_TEST(malformedAndMismatchedBodiesGetScriptServiceErrors) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    struct Case {
        // Used only in the failure message, to tell which row went wrong.
        const char *what;
        std::string path;
        std::string body;
        std::string contentType;
    };
    const std::string login = "/webservice.asmx/CheckLogin";
    const std::string mob = "/WebService.asmx/GetMobileNum";
    // Each row spoils one thing and leaves the rest usable: "missing member" lacks only Sign,
    // "extra member" adds only x, and "method in wrong case" sends the right members to
    // checklogin. All share one expected outcome, so the table has no column for it.
    const Case cases[] = {
        {"not json", login, "name=demo001&pwd=x", "application/json"},
        {"truncated", login, "{\"name\":\"demo001\",", "application/json"},
        {"array", login, "[\"demo001\"]", "application/json"},
        {"string", login, "\"demo001\"", "application/json"},
        {"missing member", login, R"({"name":"demo001","pwd":"demo123456"})", "application/json"},
        {"extra member", login, R"({"name":"demo001","pwd":"demo123456","Sign":"0","x":"1"})",
         "application/json"},
        {"number member", login, R"({"name":"demo001","pwd":123456,"Sign":"0"})", "application/json"},
        {"null member", login, R"({"name":null,"pwd":"demo123456","Sign":"0"})", "application/json"},
        {"object member", mob,
         R"({"o":"0","pid":{"a":1},"block":"0","mobienum":"","cr":"0","pr":"0","cy":"0","way":"0","size":"1"})",
         "application/json"},
        {"empty body", mob, "", "application/json"},
        {"invalid utf-8", login, "{\"name\":\"\xff\xfe\",\"pwd\":\"x\",\"Sign\":\"0\"}", "application/json"},
        {"unknown method", "/webservice.asmx/FormatDisk", "{}", "application/json"},
        {"method in wrong case", "/webservice.asmx/checklogin",
         R"({"name":"demo001","pwd":"demo123456","Sign":"0"})", "application/json"},
        {"unused command", "/webservice.asmx/ClearZero", "{}", "application/json"},
    };
    for (const auto &k : cases) {
        auto r = s.raw(k.path, k.body, c, k.contentType);
        // Stays null when parsing throws, so a reply that is not JSON fails the is_object test
        // below and is reported with its row label instead of ending the loop with an exception.
        json err;
        try {
            err = json::parse(r.body);
        } catch (...) {
        }
        if (r.status != 500 || !err.is_object() || !err.contains("Message"))
            fail(__FILE__, __LINE__, std::string(k.what) + ": " + std::to_string(r.status) + " " + r.body);
    }
    // GET on a method is refused the same way.
    CHECK_EQ(s.get("/webservice.asmx/GetUserInfo").status, 500);
    expectHealthy(s);
}

SIM_TEST(hugeAndDeepBodies) {
    Sim &s = shared();
    // 3 << 20 is 3,145,728 characters inside well-formed JSON with the right members, so only the
    // size can cause the refusal.
    std::string huge = R"({"name":")" + std::string(3 << 20, 'a') + R"(","pwd":"x","Sign":"0"})";
    auto r = s.raw("/webservice.asmx/CheckLogin", huge);
    // Status 0 stands for no reply. It is accepted because a server that refuses early may close
    // the connection while the client is still sending, and the 413 is then lost.
    CHECK(r.status == 413 || r.status == 0);
    // Balanced brackets, 200,000 levels deep: code that recurses once per level could exhaust its
    // stack. At 400,000 bytes the body is smaller than the 500,000-character one accepted below,
    // so the 500 is due to its content and not its length.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    CHECK_EQ(s.raw("/webservice.asmx/CheckLogin", deep).status, 500);
    // Big but allowed: a long text is just a wrong password.
    std::string longName = R"({"name":")" + std::string(500000, 'b') + R"(","pwd":"x","Sign":"0"})";
    CHECK_EQ(s.raw("/webservice.asmx/CheckLogin", longName).d, json(0));
    expectHealthy(s);
}

SIM_TEST(sqlMetacharactersAreJustText) {
    Sim &s = shared();
    // The quotes could end a string literal, % and _ are wildcards in LIKE, the backslash is a
    // common escape character, and the longer entries would change or extend a statement if they
    // were pasted into it.
    const std::string evil[] = {"'",
                                "\"",
                                "'; DROP TABLE users; --",
                                "%",
                                "_",
                                "\\",
                                "1' OR '1'='1",
                                "%%_\\'",
                                "Robert'); DELETE FROM projects;--"};
    for (const auto &e : evil) {
        // 0 is the refused login. With "1' OR '1'='1" pasted into a query, the condition could
        // become true and let the caller in.
        CHECK_EQ(s.call("CheckLogin", {{"name", e}, {"pwd", e}, {"Sign", e}}).d, json(0));
        // The suffix makes even the one-character entries seven characters long, as "'" becomes
        // "'abcdef". The expected 1 is what the plain name abcdefg gets in the fault tests.
        CHECK_EQ(s.call("CheckName", {{"username", e + "abcdef"}}).d, json(1));
    }
    std::string c = s.login("demo001");
    for (const auto &e : evil) {
        json list = s.call("GetPros_User",
                           {{"Pno", e},
                            {"size", e},
                            {"pname", e},
                            {"id", e},
                            {"type", e},
                            {"protype", e},
                            {"promode", e}},
                           c)
                        .inner();
        // The default of -1 makes a reply without a total fail instead of passing as zero matches.
        CHECK_EQ(list.value("total", -1), 0);
        json hist =
            s.call("GetMsgRecord",
                   {{"Pno", "1"}, {"size", "30"}, {"itype", e}, {"Time", e}, {"endtime", e}, {"keywords", e}},
                   c)
                .inner();
        // Page and size are valid in this call, so the zero comes from the filters finding
        // nothing.
        CHECK_EQ(hist.value("total", -1), 0);
        json rent = s.call("GetMobileNum",
                           {{"o", e},
                            {"pid", e},
                            {"block", e},
                            {"mobienum", e},
                            {"cr", e},
                            {"pr", e},
                            {"cy", e},
                            {"way", e},
                            {"size", e}},
                           c)
                        .inner();
        // A missing code reads as 0 and fails, so an explicit negative code is required.
        CHECK(rent.value("code", 0) < 0);
        CHECK_EQ(s.call("BlackList", {{"PID", "1001"}, {"Num", e}}, c).d, json(-1));
    }
    // A name full of quotes registers and logs in as typed.
    std::string name = "o'brien\"; --";
    // Covers the writing side as well: the quotes must pass through the insert and come back
    // unchanged for the login below. The expected result is the text "1", which does not compare
    // equal to the number 1.
    CHECK_EQ(s.call("UserRegiste", {{"usertype", "0"},
                                    {"username", name},
                                    {"pwd", "p'w\"d--1"},
                                    {"safepwd", "s'afe--1"},
                                    {"email", "o'b@x.cn"},
                                    {"qq", ""},
                                    {"phone", ""},
                                    {"regcode", ""},
                                    {"puid", ""}})
                 .d,
             json("1"));
    CHECK(!s.login(name, "p'w\"d--1").empty());
    // Everything is still there.
    auto all = s.call("GetPros_User",
                      {{"Pno", "1"},
                       {"size", "200"},
                       {"pname", ""},
                       {"id", ""},
                       {"type", "0"},
                       {"protype", ""},
                       {"promode", ""}},
                      c)
                   .inner();
    // The total must still be 64 after the DELETE and DROP texts have passed through every call
    // above.
    CHECK_EQ(all.value("total", 0), 64);
    expectHealthy(s);
}

SIM_TEST(unknownPathsAndVerbs) {
    Sim &s = shared();
    CHECK_EQ(s.get("/nothing/here").status, 404);
    // Accepts whatever status is not 200, including no reply at all.
    CHECK_EQ(s.get("/../../etc/passwd").status == 200, false);
    CHECK_EQ(s.raw("/check.txt", "x").status, 405);
    // The default of 0 makes a control call that unexpectedly succeeds fail the comparison, since
    // it would carry no http_status.
    CHECK_EQ(s.control("no-such-thing").value("http_status", 0), 404);
    CHECK_EQ(s.control("inject", json::array()).value("http_status", 0), 400);
    // Bypasses the control helper, which takes a json value and so cannot send text that is not
    // JSON.
    auto r = s.http().Post("/_sim/fault", "{broken", "application/json");
    // The result is tested before it is dereferenced because a failed connection leaves it without
    // a response.
    CHECK(r && r->status == 400);
    expectHealthy(s);
}

SIM_MAIN
