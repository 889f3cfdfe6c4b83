// Log-in, the session cookie in the forms the client sends it, the "0" marker and user information.
#include "simtest.h"

using namespace simtest;

// These cases drive the simulator over HTTP and read results from the JSON reply member d. Most
// obtain a cookie from CheckLogin or login(), hand it back to GetUserInfo, and compare account
// fields with fixture values. JSON types matter throughout: CheckLogin refuses with the number 0,
// while a call that needs a session and has none answers with the string "0". HTTP status stays
// 200 in both situations where it is checked, so d carries the outcome.
SIM_TEST(loginSetsCookieAndUserInfoFollows) {
    Sim &s = shared();
    auto r = s.call("CheckLogin", {{"name", "demo001"}, {"pwd", "demo123456"}, {"Sign", "0"}});
    CHECK_EQ(r.status, 200);
    CHECK_EQ(r.d, json(1));
    // A result of 0 from find means the text starts with the cookie name, so a name found later in
    // the header does not pass.
    CHECK(r.setCookie.find("QVSESSION=") == 0);
    CHECK(r.setCookie.find("; path=/") != std::string::npos);
    CHECK(r.contentType.find("application/json") == 0);

    // The complete Set-Cookie text, path attribute included, goes back as the cookie here.
    auto info = s.call("GetUserInfo", nullptr, r.setCookie).inner();
    // Amounts are compared as strings because value() throws if the member exists with another
    // JSON type. The default serves only for an absent member.
    CHECK_EQ(info.value("Money", ""), std::string("100"));
    CHECK_EQ(info.value("LockMoney", ""), std::string("0"));
    CHECK_EQ(info.value("PhoneNum", ""), std::string("10"));
    CHECK_EQ(info.value("Point", ""), std::string("20"));
    // The default of -1 keeps a missing member apart from the valid value 0.
    CHECK_EQ(info.value("UserType", -1), 0);
    CHECK_EQ(info.value("Type", -1), 1);
    CHECK_EQ(info.value("EMail", ""), std::string("demo001@quorvane.example"));
    for (const char *k : {"MyLevel", "QQ", "Phone", "KCredit"})
        CHECK(info.contains(k));
}

SIM_TEST(cookieAcceptedAsPairOrRawSetCookieText) {
    Sim &s = shared();
    std::string raw = s.login("dealer001");
    // Cutting at the first semicolon turns "QVSESSION=abc; path=/" into "QVSESSION=abc", which is
    // the plain name and value pair.
    std::string pair = raw.substr(0, raw.find(';'));
    struct Case {
        std::string cookie;
        bool loggedIn;
    };
    // The third case puts another cookie in front, so the server has to search the list instead of
    // reading its first entry. The last three cover an unknown session value, no cookie at all and
    // text that does not parse as a pair.
    const Case cases[] = {
        {raw, true},
        {pair, true},
        {"other=1; " + pair, true},
        {"QVSESSION=deadbeef", false},
        {"", false},
        {"garbage;;;==", false},
    };
    for (const auto &c : cases) {
        auto r = s.call("GetUserInfo", nullptr, c.cookie);
        // The status is checked before the branch because a rejected cookie still yields 200; the
        // difference shows up in d.
        CHECK_EQ(r.status, 200);
        if (c.loggedIn) {
            CHECK_EQ(r.inner().value("UserType", -1), 1);
            CHECK_EQ(r.inner().value("KCredit", ""), std::string("150"));
        } else {
            CHECK_EQ(r.d, json("0"));
        }
    }
}

SIM_TEST(curlStyleFormContentTypeIsAccepted) {
    Sim &s = shared();
    // The body remains JSON although the header announces form data, so the server must parse by
    // content and not by the declared type.
    auto r = s.raw("/webservice.asmx/CheckLogin", R"({"name":"demo001","pwd":"demo123456","Sign":"0"})", {},
                   "application/x-www-form-urlencoded");
    CHECK_EQ(r.d, json(1));
    CHECK(!r.setCookie.empty());
}

SIM_TEST(wrongPasswordOrUnknownUserIsRefused) {
    Sim &s = shared();
    // Each pair fails for its own reason: wrong password, empty password, unknown name, and quote
    // characters that have to be compared as ordinary text.
    const std::pair<const char *, const char *> cases[] = {{"demo001", "wrong"},
                                                           {"demo001", ""},
                                                           {"nobody", "demo123456"},
                                                           {"demo001' OR '1'='1", "x' OR '1'='1"}};
    for (auto [name, pwd] : cases) {
        auto r = s.call("CheckLogin", {{"name", name}, {"pwd", pwd}, {"Sign", "0"}});
        CHECK_EQ(r.d, json(0));
        // A refusal must not hand out a cookie, otherwise the client would take itself for logged
        // in.
        CHECK(r.setCookie.empty());
    }
}

SIM_TEST(bothPathSpellingsAndMarkerOnEveryListCall) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    auto lower = s.raw("/webservice.asmx/GetUserInfo", "", c);
    auto upper = s.raw("/WebService.asmx/GetUserInfo", "", c);
    // Whole objects are compared, so a field that differs between the two paths fails even if it
    // is not named here.
    CHECK_EQ(lower.inner(), upper.inner());
    CHECK(lower.inner().contains("Money"));

    json adj = {{"Pno", "1"}, {"size", "20"}, {"itype", ""}, {"Time", ""}, {"endtime", ""}, {"keywords", ""}};
    // The calls carry their usual parameters, so the marker in the reply points to the absent
    // session and not to an incomplete request.
    const std::pair<const char *, json> calls[] = {
        {"GetPros_User",
         {{"Pno", "1"},
          {"size", "30"},
          {"pname", ""},
          {"id", ""},
          {"type", "0"},
          {"protype", ""},
          {"promode", ""}}},
        {"GetProvince", {{"Pno", "1"}}},
        {"GetCity", {{"Pno", "1"}}},
        {"GetAdjPros", adj},
        {"GetMyAdj", adj},
        {"GetMsgRecord", adj},
        {"MySpend", adj},
        {"Deposit", adj},
        {"CarPer", adj},
        {"WithDraw", adj},
        {"GetMyPer", adj},
        {"DisposeNum", {{"mobile", "13800000000"}}},
    };
    for (const auto &[m, body] : calls) {
        auto r = s.call(m, body);
        CHECK_EQ(r.status, 200);
        // Using fail() with the method name tells which entry of the table broke; a plain
        // comparison in the loop would not show it.
        if (r.d != json("0")) fail(__FILE__, __LINE__, std::string(m) + " without session: " + r.body);
    }
}

SIM_TEST(logoutOfAllSessionsGivesMarker) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    // This first read proves that the cookie worked. Without it the marker below could come from a
    // login that had never succeeded.
    CHECK(s.call("GetUserInfo", nullptr, c).inner().contains("Money"));
    s.control("sessions/clear");
    CHECK_EQ(s.call("GetUserInfo", nullptr, c).d, json("0"));
}

SIM_TEST(userStateTexts) {
    Sim &s = shared();
    // demo002 holds 0.50: "余额不足" (2); demo003 is frozen (0).
    CHECK_EQ(s.call("GetUserInfo", nullptr, s.login("demo002")).inner().value("Type", -1), 2);
    // A balance of 0.50 is sent as "0.5": trailing zeros are dropped in amount strings.
    CHECK_EQ(s.call("GetUserInfo", nullptr, s.login("demo002")).inner().value("Money", ""),
             std::string("0.5"));
    // A frozen account can still log in and read its information; the state is reported through
    // Type.
    CHECK_EQ(s.call("GetUserInfo", nullptr, s.login("demo003")).inner().value("Type", -1), 0);
}

SIM_TEST(passwordMailRepliesAndKeepsPassword) {
    Sim &s = shared();
    auto ok = s.call("SendEmail", {{"UName", "demo001"}, {"EMail", "demo001@quorvane.example"}});
    // Success echoes the address. An unknown name gives "0" and a known name with a different
    // address gives "1", all of them strings.
    CHECK_EQ(ok.d, json("demo001@quorvane.example"));
    CHECK_EQ(s.call("SendEmail", {{"UName", "nobody1"}, {"EMail", "x@y.z"}}).d, json("0"));
    CHECK_EQ(s.call("SendEmail", {{"UName", "demo001"}, {"EMail", "other@y.z"}}).d, json("1"));
    // Three requests were made but one mail is recorded, so the two refused ones sent nothing.
    CHECK_EQ(s.control("mails", {}, "GET").size(), 1u);
    // Logging in with the default password of login() shows that the mail request did not replace
    // it.
    CHECK(!s.login("demo001").empty());
}

SIM_TEST(registrationAndNameCheck) {
    Sim &s = shared();
    // Only the three arguments under test vary; the other members stay valid so that they cannot
    // cause the refusal.
    auto reg = [&](const std::string &name, const std::string &regcode, const std::string &email) {
        return s
            .call("UserRegiste", {{"usertype", "0"},
                                  {"username", name},
                                  {"pwd", "secret1"},
                                  {"safepwd", "safe999"},
                                  {"email", email},
                                  {"qq", "123"},
                                  {"phone", "13900001111"},
                                  {"regcode", regcode},
                                  {"puid", ""}})
            .d;
    };
    CHECK_EQ(s.call("CheckName", {{"username", "newuser1"}}).d, json(1));
    // The upper-case spelling counts as taken, so names are compared without regard to case.
    CHECK_EQ(s.call("CheckName", {{"username", "DEMO001"}}).d, json(0));
    // Registration answers with strings, whereas CheckName answers with numbers. The order matters
    // too: this call is what turns the name from free to taken for the next two checks.
    CHECK_EQ(reg("newuser1", "", "n@x.cn"), json("1"));
    CHECK_EQ(s.call("CheckName", {{"username", "newuser1"}}).d, json(0));
    CHECK_EQ(reg("newuser1", "", "n@x.cn"), json("-1"));
    // A fresh name is used for each refusal below, since a name already taken would give "-1"
    // instead.
    CHECK_EQ(reg("newuser2", "1234", "n@x.cn"), json("-4"));
    CHECK_EQ(reg("newuser3", "", "no-at-sign"), json("-2"));
    // A name of three characters shares the code "-2" with a malformed address.
    CHECK_EQ(reg("abc", "", "n@x.cn"), json("-2"));
    CHECK_EQ(s.login("newuser1", "secret1").empty(), false);
}

SIM_MAIN
