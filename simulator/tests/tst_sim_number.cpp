// The life of a number: rent with filters, SMS after the delay, charge, block, release, blacklist, send.
#include "simtest.h"

#include <set>

using namespace simtest;

namespace {

// The cases follow rented numbers through the simulator's web calls and use its control requests
// to look at or change state behind them. mobParam builds the rental request, rent returns the
// decoded reply, and split separates the numbers in its data member. Messages take another path:
// pollOnce undoes the percent escapes before parsing two layers of JSON, and pollUntilSms repeats
// that until one arrives. Rentals hold money and count towards a limit, so many cases release
// numbers before going on.
json mobParam(const std::string &pid, const std::string &size, const std::string &cr = "0",
              const std::string &pr = "0", const std::string &cy = "0", const std::string &way = "0",
              const std::string &mob = "", const std::string &block = "0") {
    // The argument order differs from the member order: mobParam("1001", "3", "3", "3", "302")
    // asks for three numbers with cr 3, pr 3 and cy 302. Each value is sent as a string, numbers
    // included.
    return {{"o", "0"}, {"pid", pid}, {"block", block}, {"mobienum", mob}, {"cr", cr},
            {"pr", pr}, {"cy", cy},   {"way", way},     {"size", size}};
}

// A successful reply has code 0 and the numbers joined by semicolons in data; refusals are told
// apart by a negative code.
json rent(Sim &s, const std::string &cookie, const json &param) {
    return s.call("GetMobileNum", param, cookie).inner();
}

std::vector<std::string> split(const std::string &t) {
    std::vector<std::string> out;
    size_t b = 0;
    for (size_t e; (e = t.find(';', b)) != std::string::npos; b = e + 1)
        out.push_back(t.substr(b, e - b));
    // The remainder is added even when empty, so "a;b" gives two parts and "" gives one empty
    // part. A reply without numbers therefore still enters the loops over the result and fails
    // their prefix checks instead of passing unnoticed.
    out.push_back(t.substr(b));
    return out;
}

// Decodes the percent escapes the way the client does (%XX bytes, %uXXXX code units as UTF-8).
std::string percentDecode(const std::string &in) {
    // The cast is needed because isxdigit is undefined for negative values, which bytes above 0x7F
    // can have where char is signed.
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // stoul throws on text that is not hexadecimal, so the digits are tested with hex before this
    // is called.
    auto val = [](const std::string &h) { return static_cast<unsigned>(std::stoul(h, nullptr, 16)); };
    std::string out;
    for (size_t i = 0; i < in.size();) {
        // The length test comes first and short-circuits, which keeps the reads up to in[i + 5]
        // inside the string.
        if (in[i] == '%' && i + 5 < in.size() + 0 && (in[i + 1] == 'u' || in[i + 1] == 'U') &&
            hex(in[i + 2]) && hex(in[i + 3]) && hex(in[i + 4]) && hex(in[i + 5])) {
            // The code unit is re-encoded by size into one, two or three bytes. For %u9A8C the top
            // four bits give 0xE9, the middle six 0xAA and the low six 0x8C, the same bytes that
            // %E9%AA%8C spells out.
            unsigned u = val(in.substr(i + 2, 4));
            if (u < 0x80)
                out += static_cast<char>(u);
            else if (u < 0x800)
                out += static_cast<char>(0xC0 | (u >> 6)), out += static_cast<char>(0x80 | (u & 63));
            else
                out += static_cast<char>(0xE0 | (u >> 12)), out += static_cast<char>(0x80 | ((u >> 6) & 63)),
                    out += static_cast<char>(0x80 | (u & 63));
            i += 6;
        } else if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) && hex(in[i + 2])) {
            // One escape gives one raw byte; a multi-byte character comes together from
            // consecutive escapes.
            out += static_cast<char>(val(in.substr(i + 1, 2)));
            i += 3;
        } else {
            // Anything that is not a complete escape is copied as it stands, including a lone
            // percent sign. Output is not scanned again, so "%2541" becomes "%41" and not "A".
            out += in[i++];
        }
    }
    return out;
}

// Decoding runs on the raw body because the escapes may sit inside the JSON text. The member d is
// itself a string holding JSON, hence the second parse; malformed text at either level throws.
json pollOnce(Sim &s, const std::string &cookie, const std::string &pid, const std::string &mob) {
    auto r = s.call("GetMsg", {{"o", "1"}, {"pid", pid}, {"mobienum", mob}}, cookie);
    return json::parse(json::parse(percentDecode(r.body))["d"].get<std::string>());
}

// A code of 0 means a message was delivered. With 100 attempts and 50 ms between them the wait is
// at least 5 seconds before giving up.
json pollUntilSms(Sim &s, const std::string &cookie, const std::string &pid, const std::string &mob) {
    for (int i = 0; i < 100; ++i) {
        json in = pollOnce(s, cookie, pid, mob);
        if (in.value("code", -99) == 0) return in;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The null result marks a timeout. Calling value() on it throws, so a caller that expects a
    // message fails there unless it checks the type first.
    return json();
}

} // namespace

SIM_TEST(rentPollChargeRelease) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    json r = rent(s, c, mobParam("1002", "2")); // 1002 costs 0.47
    CHECK_EQ(r.value("code", -99), 0);
    auto nums = split(r.value("data", ""));
    CHECK_EQ(nums.size(), 2u);
    CHECK_EQ(r.value("money", ""), std::string("100"));
    // Renting holds money without spending it: 2 numbers at 0.47 lock 0.94, while the balance
    // above is still 100.
    CHECK_EQ(r.value("lockmoney", ""), std::string("0.94"));

    // The fixture's delay is 200-400 ms: the first poll right away finds nothing.
    CHECK(pollOnce(s, c, "1002", nums[0]).value("code", 0) != 0);
    json sms = pollUntilSms(s, c, "1002", nums[0]);
    CHECK_EQ(sms.value("code", -99), 0);
    std::string text = sms.value("data", "");
    CHECK(text.find("快付钱包") != std::string::npos); // project 1002, 5-digit numeric code
    auto info = s.call("GetUserInfo", nullptr, c).inner();
    // The first message turns one hold into a charge: 100 - 0.47 = 99.53, and the locked sum falls
    // from 0.94 to 0.47 for the number still waiting.
    CHECK_EQ(info.value("Money", ""), std::string("99.53"));
    CHECK_EQ(info.value("LockMoney", ""), std::string("0.47"));
    // Without "block" no further SMS comes: none is even queued for the number.
    json held = s.control("rentals?user=demo001", {}, "GET");
    // Starting at -1 makes a number missing from the list fail the check, instead of looking like
    // one with nothing queued.
    int pending = -1;
    for (const json &r : held)
        if (r.value("number", "") == nums[0]) pending = r.value("pending_sms", -1);
    CHECK_EQ(pending, 0);
    // A message already delivered is not served again, so polling the same number now finds
    // nothing.
    CHECK(pollOnce(s, c, "1002", nums[0]).value("code", 0) != 0);

    json rel = s.call("DisposeNum", {{"mobile", nums[1]}}, c).inner();
    CHECK_EQ(rel.value("code", -99), 0);
    // Releasing a number that received nothing costs nothing: the balance stays and only the hold
    // disappears.
    CHECK_EQ(rel.value("money", ""), std::string("99.53"));
    CHECK_EQ(rel.value("lockmoney", ""), std::string("0"));
    CHECK_EQ(s.call("DisposeNum", {{"mobile", nums[1]}}, c).inner().value("code", 0), -1);
    // An empty mobile releases everything the user still holds. Here that is the number which
    // already got its message, so the list below becomes empty.
    CHECK_EQ(s.call("DisposeNum", {{"mobile", ""}}, c).inner().value("code", -99), 0);
    CHECK_EQ(s.control("rentals?user=demo001", {}, "GET").size(), 0u);

    // The received SMS and the charge show in the records.
    json page = {{"Pno", "1"}, {"size", "30"},  {"itype", ""},
                 {"Time", ""}, {"endtime", ""}, {"keywords", ""}};
    auto msgs = s.call("GetMsgRecord", page, c).inner();
    // The total includes records the fixture already holds for this user, so it changes if that
    // history changes.
    CHECK_EQ(msgs.value("total", 0), 36);
    // Index 0 has to be the message just received, which means the records are listed newest
    // first.
    CHECK_EQ(msgs["data"][0].value("SMS", ""), text);
    CHECK_EQ(msgs["data"][0].value("Mob", ""), nums[0]);
}

SIM_TEST(filtersByOperatorAreaAndWay) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    // operator 3 联通 (186/130), province 3 广东, city 302 深圳
    auto a = split(rent(s, c, mobParam("1001", "3", "3", "3", "302")).value("data", ""));
    // Three were requested. When fewer match, the call hands out what there is instead of
    // refusing.
    CHECK_EQ(a.size(), 2u); // only two 联通 numbers in 深圳
    for (auto &n : a) {
        CHECK(n.substr(0, 3) == "186" || n.substr(0, 3) == "130");
        // Digits four to eight encode the area: "03" for the province followed by "302" for the
        // city.
        CHECK_EQ(n.substr(3, 5), std::string("03302"));
    }
    // The numbers go back between the steps so that they neither shrink the pool nor count towards
    // the limit for the next request.
    s.call("DisposeNum", {{"mobile", ""}}, c);
    // way 1 excludes the chosen province
    auto b = split(rent(s, c, mobParam("1001", "5", "0", "1", "0", "1")).value("data", ""));
    CHECK_EQ(b.size(), 5u);
    for (auto &n : b)
        CHECK(n.substr(3, 2) != "01");
    s.call("DisposeNum", {{"mobile", ""}}, c);
    // operator 4: the 170 numbers
    for (auto &n : split(rent(s, c, mobParam("1001", "4", "4")).value("data", "")))
        CHECK(n.substr(0, 2) == "17");
    s.call("DisposeNum", {{"mobile", ""}}, c);
    // a particular number
    auto one = rent(s, c, mobParam("1001", "5", "0", "0", "0", "0", "13902202002"));
    // Naming a number overrides the size of 5: exactly that one comes back.
    CHECK_EQ(one.value("data", ""), std::string("13902202002"));
}

SIM_TEST(rentRefusalCodes) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    struct Case {
        const char *what;
        json param;
        int code;
    };
    // Each request here is refused, so the loop takes no numbers and the limit counted further
    // down starts from zero.
    const Case cases[] = {
        {"unknown project", mobParam("999999", "1"), -3},
        {"paused project", mobParam("1010", "1"), -3},
        {"unreviewed project", mobParam("1032", "1"), -3},
        {"bad size", mobParam("1001", "x"), -1},
        {"no numbers in the area", mobParam("1001", "1", "0", "999"), -4},
        {"taken by another user", mobParam("1001", "1", "0", "0", "0", "0", "13801101001"), -5},
        {"not in the pool", mobParam("1001", "1", "0", "0", "0", "0", "13000000000"), -6},
        {"held back by the service", mobParam("1001", "1", "0", "0", "0", "0", "18902201001"), -9},
    };
    for (const auto &k : cases) {
        // The default of 99 is not among the expected codes, so a reply without a code shows up as
        // a failure.
        int got = rent(s, c, k.param).value("code", 99);
        if (got != k.code) fail(__FILE__, __LINE__, std::string(k.what) + ": got " + std::to_string(got));
    }
    // taken by the caller
    CHECK_EQ(rent(s, c, mobParam("1001", "1", "0", "0", "0", "0", "13902202002")).value("code", 99), 0);
    // The project differs but the number is the same, so a rental blocks the number across
    // projects. Being held by the caller gives -7, by somebody else -5.
    CHECK_EQ(rent(s, c, mobParam("1002", "1", "0", "0", "0", "0", "13902202002")).value("code", 99), -7);
    // the limit of 10 numbers
    CHECK_EQ(rent(s, c, mobParam("1001", "9")).value("code", 99), 0);
    // The caller holds one particular number plus nine more, 1 + 9 = 10, so a single further
    // number exceeds the limit.
    CHECK_EQ(rent(s, c, mobParam("1001", "1")).value("code", 99), -2);
    // balance: demo002 holds 0.50, project 1003 costs 0.84
    std::string c2 = s.login("demo002");
    // The cost of 0.84 is above the 0.50 available, so the rental is refused before anything is
    // locked.
    CHECK_EQ(rent(s, c2, mobParam("1003", "1")).value("code", 99), -8);
    // frozen account
    CHECK_EQ(rent(s, s.login("demo003"), mobParam("1001", "1")).value("code", 99), -1);
}

SIM_TEST(blockKeepsReceivingAndInjectedSmsArrives) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    // The final "1" sets block, which keeps the number receiving after its first message.
    json r = rent(s, c, mobParam("1004", "1", "0", "0", "0", "0", "", "1")); // alphanumeric codes, 7 chars
    std::string num = r.value("data", "");
    CHECK(!num.empty());
    json first = pollUntilSms(s, c, "1004", num);
    json second = pollUntilSms(s, c, "1004", num);
    CHECK_EQ(first.value("code", -1), 0);
    CHECK_EQ(second.value("code", -1), 0);
    // Different texts prove that the second poll brought a new message and not the first one
    // again.
    CHECK(first.value("data", "") != second.value("data", ""));

    // The text contains a percent sign, a quote and a backslash because these have a meaning in
    // the escape layer or in JSON and must survive both.
    json inj =
        s.control("inject", {{"number", num}, {"text", "【测试】验证码是ABC123，含有%和\"引号\\反斜杠"}});
    CHECK_EQ(inj.value("ok", false), true);
    // Injected SMS for the next poll, whatever the auto schedule.
    json got = json::object();
    // Automatic messages may arrive before the injected one, so up to five are read. A timeout
    // yields null, which is replaced by an empty object because the loop condition calls value()
    // on it.
    for (int i = 0; i < 5 && got.value("data", "").find("ABC123") == std::string::npos; ++i)
        got = pollUntilSms(s, c, "1004", num), got = got.is_object() ? got : json::object();
    CHECK_EQ(got.value("data", ""), std::string("【测试】验证码是ABC123，含有%和\"引号\\反斜杠"));

    // A number that nobody has rented cannot receive an injected message; the control reply
    // carries the HTTP error as a member.
    CHECK_EQ(s.control("inject", {{"number", "13000000000"}}).value("http_status", 0), 404);
}

SIM_TEST(smsEncodingsAllDecodeToTheSameText) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    const std::string text = "【云购】您的验证码是 4321 ，100%有效";
    for (const char *enc : {"percent", "percent-u", "json"}) {
        // The encoding is switched before the number is rented and polled, so the messages of this
        // round are read under it.
        s.control("config", {{"sms_encoding", enc}});
        std::string num = rent(s, c, mobParam("1001", "1")).value("data", "");
        s.control("inject", {{"number", num}, {"text", text}});
        // Only ASCII travels on the wire in every encoding.
        std::string body;
        // This loop does not use pollUntilSms because the checks below need the undecoded body. It
        // also compares the text, since an automatic message may come first.
        for (int i = 0; i < 100; ++i) {
            auto r = s.call("GetMsg", {{"o", "1"}, {"pid", "1001"}, {"mobienum", num}}, c);
            json in = json::parse(json::parse(percentDecode(r.body))["d"].get<std::string>());
            if (in.value("code", -1) == 0 && in.value("data", "") == text) {
                body = r.body;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Without this check a message that never arrived would leave an empty body, and the loop
        // over its bytes would pass without testing anything.
        CHECK(!body.empty());
        // The bytes are read as unsigned char; as signed values, those from 0x80 up would be
        // negative and pass the comparison.
        for (unsigned char ch : body)
            CHECK(ch < 0x80);
        // The literal stands for two backslashes and a u: the escape belongs to the inner JSON,
        // and the outer string doubles its backslash.
        if (std::string(enc) == "json") CHECK(body.find("\\\\u") != std::string::npos);
        if (std::string(enc) == "percent") CHECK(body.find("%E9%AA%8C") != std::string::npos); // 验
        if (std::string(enc) == "percent-u") CHECK(body.find("%u9A8C") != std::string::npos);
        s.call("DisposeNum", {{"mobile", num}}, c);
    }
}

SIM_TEST(blacklistFreesTheNumberAndRefusesTwice) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    std::string num = rent(s, c, mobParam("1001", "1")).value("data", "");
    CHECK_EQ(s.call("BlackList", {{"PID", "1001"}, {"Num", num}}, c).d, json(1));
    // Repeating the request is reported as 2, distinct from the 1 for a new entry and the -1 for
    // text that is not a number.
    CHECK_EQ(s.call("BlackList", {{"PID", "1001"}, {"Num", num}}, c).d, json(2));
    CHECK_EQ(s.call("BlackList", {{"PID", "1001"}, {"Num", "not-a-number"}}, c).d, json(-1));
    // Without a session this call answers with the number 0, not with the string used by the list
    // calls.
    CHECK_EQ(s.call("BlackList", {{"PID", "1001"}, {"Num", num}}).d, json(0));
    // Blacklisting also ends the rental and gives back its hold, so no separate DisposeNum is
    // needed.
    CHECK_EQ(s.control("rentals?user=demo001", {}, "GET").size(), 0u);
    CHECK_EQ(s.call("GetUserInfo", nullptr, c).inner().value("LockMoney", ""), std::string("0"));
    // The blacklisted number is not handed to the same user for that project again.
    CHECK_EQ(rent(s, c, mobParam("1001", "1", "0", "0", "0", "0", num)).value("code", 0), -6);
}

SIM_TEST(sentSmsMovesThroughDeliveryStates) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    // 1007 is a send-only project with two receiving numbers; 1001 receives only.
    json projects = s.call("GetPros_User",
                           {{"Pno", "1"},
                            {"size", "1"},
                            {"pname", ""},
                            {"id", "1007"},
                            {"type", "0"},
                            {"protype", ""},
                            {"promode", ""}},
                           c)
                        .inner();
    std::string recvList = projects["data"][0].value("RecvMob", "");
    // The receiving numbers are separated by commas; the first one is enough as a valid target.
    std::string recv = recvList.substr(0, recvList.find(','));
    CHECK(!recv.empty());
    std::string num = rent(s, c, mobParam("1007", "1")).value("data", "");
    auto send = [&](const std::string &pid, const std::string &mob, const std::string &to,
                    const std::string &msg) {
        return s.call("SendSms", {{"pid", pid}, {"mob", mob}, {"recvmob", to}, {"msg", msg}}, c)
            .inner()
            .value("code", 99);
    };
    // The state is looked up by project and number, with no message identifier. A second send from
    // the same number therefore has to wait until the first has settled.
    auto stat = [&](const std::string &mob) {
        return s.call("GetSendSmsStat", {{"pid", "1007"}, {"mob", mob}}, c).inner().value("code", 99);
    };
    // The state once the send is no longer under way (0), asked for every 20 ms for at most 5 s.
    auto statOnceSettled = [&](const std::string &mob) {
        int st = stat(mob);
        for (int i = 0; i < 250 && st == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            st = stat(mob);
        }
        // If the send is still under way after the last attempt, the 0 is returned and the
        // caller's comparison fails.
        return st;
    };
    // The target is not among the project's receiving numbers, which gives -2. The next line uses
    // a valid target but a sender the user has not rented, which gives -3.
    CHECK_EQ(send("1007", num, "10690000000", "hello"), -2);
    CHECK_EQ(send("1007", "13000000000", recv, "hello"), -3);
    CHECK_EQ(send("1007", num, recv, "注册 \"quoted\""), 0);
    // This must follow the send directly, because the state leaves 0 once delivery is decided.
    CHECK_EQ(stat(num), 0);
    CHECK_EQ(statOnceSettled(num), 1);
    // This text makes the simulated delivery end in state 2 instead of 1. The new send also has to
    // set the state back to 0, or the wait would return the old 1.
    CHECK_EQ(send("1007", num, recv, "please fail this one"), 0);
    CHECK_EQ(statOnceSettled(num), 2);

    std::string recvOnly = rent(s, c, mobParam("1001", "1")).value("data", "");
    CHECK_EQ(send("1001", recvOnly, recv, "hello"), -5);
    // demo002 cannot pay: rent a cheap send project first with demo001's money moved away is complex;
    // instead take dealer001 and drain its balance through a transfer.
    std::string d = s.login("dealer001");
    // The number is rented before the balance is drained, since a rental without funds would be
    // refused and leave nothing to send from.
    std::string dn = rent(s, d, mobParam("1007", "1")).value("data", "");
    auto info = s.call("GetUserInfo", nullptr, d).inner();
    // The hold of that rental cannot be spent, so it is subtracted to get the largest sum that can
    // be transferred.
    auto avail = std::stod(info.value("Money", "0")) - std::stod(info.value("LockMoney", "0"));
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", avail);
    CHECK_EQ(
        s.call("PayToUsers", {{"toUsers", "demo001"}, {"ToMoney", amount}, {"SafePwd", "safe123456"}}, d).d,
        json(1));
    // The sender and the target are both valid, so the -4 comes from the missing funds alone.
    CHECK_EQ(s.call("SendSms", {{"pid", "1007"}, {"mob", dn}, {"recvmob", recv}, {"msg", "hi"}}, d)
                 .inner()
                 .value("code", 99),
             -4);
}

SIM_TEST(areasListProvincesAndCities) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    json prov = s.call("GetProvince", {{"Pno", "1"}}, c).inner();
    CHECK(prov.is_array());
    CHECK_EQ(prov.size(), 10u);
    CHECK_EQ(prov[2].value("InfoName", ""), std::string("广东"));
    // The ID is taken from the province list and passed as Pno, so the check also shows that the
    // two calls use matching identifiers.
    json city = s.call("GetCity", {{"Pno", prov[2].value("ID", "")}}, c).inner();
    CHECK_EQ(city.size(), 4u);
    CHECK_EQ(city[1].value("InfoName", ""), std::string("深圳"));
    CHECK_EQ(city[1].value("ID", ""), std::string("302"));
    // An unknown province gives an empty list and not an error code.
    CHECK_EQ(s.call("GetCity", {{"Pno", "77"}}, c).inner().size(), 0u);
}

SIM_MAIN
