// Account and funds: profile, passwords, recharge, records, conversion, withdrawal, transfer.
#include "simtest.h"

using namespace simtest;

namespace {

// Builds the arguments shared by the list methods. Empty dates and keywords mean no filter, and
// the defaults ask for the first 30 rows.
json page(const std::string &pno = "1", const std::string &size = "30", const std::string &from = "",
          const std::string &to = "", const std::string &kw = "") {
    return {{"Pno", pno}, {"size", size}, {"itype", ""}, {"Time", from}, {"endtime", to}, {"keywords", kw}};
}

// Reads one member of the user's profile through a fresh call, so it shows the state after the
// preceding operation. A missing member gives "?", which matches no expected figure; without a
// valid session the call throws or mismatches and the test fails.
std::string figure(Sim &s, const std::string &cookie, const char *name) {
    return s.call("GetUserInfo", nullptr, cookie).inner().value(name, "?");
}

} // namespace

SIM_TEST(profileAndPasswordChanges) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    // Returns the bare result code, so each check below varies one input and names the code it
    // expects.
    auto info = [&](const std::string &qq, const std::string &mail, const std::string &phone,
                    const std::string &safe, const std::string &img) {
        return s
            .call("ChangeInfo",
                  {{"QQ", qq}, {"Email", mail}, {"Phone", phone}, {"safepwd", safe}, {"imgcode", img}}, c)
            .d;
    };
    // Every refused case has one wrong input: the safe password, the image code, then the mail
    // address. An empty image code is accepted, while a wrong one is not.
    CHECK_EQ(info("123", "a@b.cn", "139", "wrong", ""), json(-3));
    CHECK_EQ(info("123", "a@b.cn", "139", "safe123456", "0000"), json(-4));
    CHECK_EQ(info("123", "no-mail", "139", "safe123456", ""), json(-1));
    CHECK_EQ(info("55555", "new@b.cn", "13700000000", "safe123456", ""), json(1));
    // Reads the profile back, because the code 1 alone doesn't prove that the values were stored.
    CHECK_EQ(figure(s, c, "EMail"), std::string("new@b.cn"));
    CHECK_EQ(figure(s, c, "QQ"), std::string("55555"));

    CHECK_EQ(s.call("ChangePwd", {{"NewPwd", "newpass1"}, {"OldPwd", "bad"}}, c).d, json(-1));
    CHECK_EQ(s.call("ChangePwd", {{"NewPwd", "short"}, {"OldPwd", "demo123456"}}, c).d, json(-2));
    // Success is the boolean true here but the number 1 in ChangeInfo. json compares these as
    // different, so the check pins the type too.
    CHECK_EQ(s.call("ChangePwd", {{"NewPwd", "newpass1"}, {"OldPwd", "demo123456"}}, c).d, json(true));
    // The old password must stop working and the new one must work; a refused login is seen by its
    // missing cookie.
    CHECK(s.login("demo001").empty());
    CHECK(!s.login("demo001", "newpass1").empty());
    // Still uses the cookie from before the password change, so the session has to survive that
    // change.
    CHECK_EQ(s.call("Changesp", {{"NP", "newsafe1"}, {"OP", "bad"}}, c).d, json(-1));
    CHECK_EQ(s.call("Changesp", {{"NP", "newsafe1"}, {"OP", "safe123456"}}, c).d, json(true));
    // Confirms that the new safe password is the one now asked for.
    CHECK_EQ(info("1", "a@b.cn", "1", "newsafe1", ""), json(1));
    // Without a cookie the answer is the string "0", not a negative number.
    CHECK_EQ(s.call("ChangePwd", {{"NewPwd", "newpass2"}, {"OldPwd", "newpass1"}}).d, json("0"));
}

SIM_TEST(rechargeOrders) {
    Sim &s = shared();
    std::string c = s.login("demo002");
    CHECK_EQ(s.call("GetPayInfo", {{"stype", "0"}}).inner(),
             json({{"alipay", "pay@quorvane.example"}, {"cft", "1800012345"}}));
    // The result of Recharge is JSON text inside "d", hence inner(). A call without a session is
    // answered by a bare "0" instead and is checked apart below.
    auto pay = [&](const std::string &order, const std::string &type) {
        return s.call("Recharge", {{"order", order}, {"paytype", type}, {"t", "0"}}, c).inner();
    };
    json ok = pay("2015052800040011100430018085423", "1");
    CHECK_EQ(ok.value("code", 0), 1);
    CHECK_EQ(ok.value("credit", ""), std::string("10"));
    // demo002 starts with 0.5 and 5 points; an order of 10 adds the same amount to both, giving
    // 10.5 and 15.
    CHECK_EQ(figure(s, c, "Money"), std::string("10.5"));
    CHECK_EQ(figure(s, c, "Point"), std::string("15"));
    // Repeating an order must not credit it again: the answer is -2 with the amount and time of
    // the first use.
    json again = pay("2015052800040011100430018085423", "1");
    CHECK_EQ(again.value("code", 0), -2);
    CHECK_EQ(again.value("credit", ""), std::string("10"));
    // This order was credited during the run, so its time can only be bounded from below, while
    // the order already used in the demo data has a fixed time.
    CHECK(again.value("time", 0LL) > 1600000000LL);
    json used = pay("1214001101201510280143888312", "1");
    CHECK_EQ(used.value("code", 0), -2);
    CHECK_EQ(used.value("credit", ""), std::string("50"));
    CHECK_EQ(used.value("time", 0LL), 1446010823LL);
    // An order number that isn't known gives 0, while the short "123" further down gives -1. The
    // default 9 keeps a missing code from passing as 0.
    CHECK_EQ(pay("99999999999999999999999", "1").value("code", 9), 0);
    CHECK_EQ(pay("1217395301201606010987654321", "1").value("code", 9), 0); // a Tenpay order asked as Alipay
    // The same number works once the matching payment type is sent, so the refusal before it must
    // not have used up the order.
    CHECK_EQ(pay("1217395301201606010987654321", "0").value("code", 9), 1);
    CHECK_EQ(pay("123", "1").value("code", 9), -1);
    CHECK_EQ(
        s.call("Recharge", {{"order", "2015052800040011100430018085423"}, {"paytype", "1"}, {"t", "0"}}).d,
        json("0"));
    json dep = s.call("Deposit", page(), c).inner();
    // The newest record comes first, so row 0 is the order accepted last.
    CHECK_EQ(dep["data"][0].value("OrderNo", ""), std::string("1217395301201606010987654321"));
    CHECK_EQ(dep["data"][0].value("Money", ""), std::string("20"));
}

SIM_TEST(recordListsPageFilterAndDate) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    json p1 = s.call("GetMsgRecord", page("1", "30"), c).inner();
    json p2 = s.call("GetMsgRecord", page("2", "30"), c).inner();
    // The total counts all matches, not the rows of the page: 35 records give 30 rows on page 1
    // and 5 on page 2.
    CHECK_EQ(p1.value("total", 0), 35);
    CHECK_EQ(p1["data"].size(), 30u);
    CHECK_EQ(p2["data"].size(), 5u);
    const std::string date = p1["data"][0].value("AddTime", "");
    CHECK(date.rfind("/Date(", 0) == 0 && date.substr(date.size() - 2) == ")/");
    for (const char *k : {"SID", "Mob", "SMS", "ProName"})
        CHECK(p1["data"][0].contains(k));
    // 2015-06-01 holds the records at 00:00, 07:00, 14:00 and 21:00.
    CHECK_EQ(s.call("GetMsgRecord", page("1", "30", "2015-06-01", "2015-06-01"), c).inner().value("total", 0),
             4);
    // An end with a time of day cuts at that time: up to 12:00 only the records at 00:00 and 07:00
    // remain. The bare end date above covers the whole day and so finds all four.
    CHECK_EQ(
        s.call("GetMsgRecord", page("1", "30", "2015/6/1", "2015/6/1 12:00:00"), c).inner().value("total", 0),
        2);
    CHECK_EQ(s.call("GetMsgRecord", page("1", "30", "", "", "云购商城"), c).inner().value("total", 0) > 0,
             true);
    // The default -1 tells a reply without a total from a real total of 0.
    CHECK_EQ(s.call("GetMsgRecord", page("1", "30", "", "", "没有这个"), c).inner().value("total", -1), 0);

    // One row for each list method: the members that every record must carry and the number of
    // records demo001 has. Each total is above 30, so a second page exists to be checked.
    struct Kind {
        const char *method;
        std::vector<const char *> members;
        size_t total;
    };
    const Kind kinds[] = {
        {"MySpend", {"SID", "PName", "Price", "AddTime", "Info"}, 40},
        {"Deposit", {"SID", "OrderNo", "Name", "Money", "AddDate"}, 33},
        {"CarPer", {"SID", "PName", "Credit", "AddTime", "Mob"}, 35},
        {"WithDraw", {"SID", "Money", "CreateDate", "AlipayName", "Type", "ExamDate", "Info"}, 33},
        {"GetMyPer", {"SID", "Credit", "CreateDate"}, 33},
    };
    for (const auto &k : kinds) {
        json r = s.call(k.method, page(), c).inner();
        CHECK_EQ(r.value("total", 0u), k.total);
        for (const auto &e : r["data"])
            for (const char *m : k.members)
                if (!e.contains(m)) fail(__FILE__, __LINE__, std::string(k.method) + " lacks " + m);
        // A second page holds the rest; the times carry milliseconds that are not whole seconds.
        json r2 = s.call(k.method, page("2", "30"), c).inner();
        CHECK_EQ(r2["data"].size(), k.total - 30);
        bool fraction = false;
        for (const auto &e : r["data"]) {
            // The lists name their time differently, so the nested defaults try AddTime, then
            // AddDate, then CreateDate.
            const std::string t = e.value("AddTime", e.value("AddDate", e.value("CreateDate", "")));
            const auto open = t.find('('), close = t.find(')');
            // Takes the number between the brackets: "/Date(1433116800123)/" leaves 123 after the
            // division by 1000. One such record is enough for the list.
            if (open != std::string::npos && close > open)
                fraction = fraction || std::stoll(t.substr(open + 1, close - open - 1)) % 1000 != 0;
        }
        if (!fraction) fail(__FILE__, __LINE__, std::string(k.method) + ": only whole seconds");
    }
    json wd = s.call("WithDraw", page(), c).inner()["data"];
    // newest first: Type 2, 1, 0; a pending one has no review date
    CHECK_EQ(wd[0].value("Type", -1), 2);
    CHECK_EQ(wd[2].value("Type", -1), 0);
    // The default "x" separates a member that is missing from one that is present but empty.
    CHECK_EQ(wd[2].value("ExamDate", "x"), std::string(""));
    CHECK(wd[1].value("ExamDate", "").rfind("/Date(", 0) == 0);
}

SIM_TEST(conversionAndWithdrawal) {
    Sim &s = shared();
    std::string user = s.login("demo001");
    std::string d = s.login("dealer001");
    // An ordinary user gets -2 whatever the amount; the remaining conversions use the dealer.
    CHECK_EQ(s.call("AddToCost", {{"Money", "60"}}, user).d, json(-2));
    CHECK_EQ(s.call("AddToCost", {{"Money", "abc"}}, d).d, json(-1));
    // dealer001 starts with a commission of 150, so 40 is covered and still refused, while 200 is
    // refused for exceeding it. The two cases have different codes.
    CHECK_EQ(s.call("AddToCost", {{"Money", "40"}}, d).d, json(-4));
    CHECK_EQ(s.call("AddToCost", {{"Money", "200"}}, d).d, json(-3));
    CHECK_EQ(s.call("AddToCost", {{"Money", "50"}}, d).d, json(1));
    // 50 moves from commission to balance: 150 becomes 100, and 50 becomes 100.
    CHECK_EQ(figure(s, d, "KCredit"), std::string("100"));
    CHECK_EQ(figure(s, d, "Money"), std::string("100"));

    auto wd = [&](const std::string &cookie, const std::string &name, const std::string &amount,
                  const std::string &safe, const std::string &img) {
        return s
            .call("Add_WithDraw",
                  {{"UserName", name},
                   {"Money", amount},
                   {"AlipayName", "me@alipay.example"},
                   {"safepwd", safe},
                   {"imgcode", img}},
                  cookie)
            .d;
    };
    CHECK_EQ(wd(user, "demo001", "100", "safe123456", ""), json(-2));
    // The name sent must be that of the logged-in dealer; a valid session with another user's name
    // is refused.
    CHECK_EQ(wd(d, "demo001", "100", "safe123456", ""), json(-1));
    CHECK_EQ(wd(d, "dealer001", "100", "safe123456", "1"), json(-5));
    CHECK_EQ(wd(d, "dealer001", "100", "bad", ""), json(-6));
    // The commission is exactly 100 at this point. 99 is too small, 101 is more than there is, and
    // 100 passes both limits and empties it. The order of the checks matters, since the conversion
    // above sets up this amount.
    CHECK_EQ(wd(d, "dealer001", "99", "safe123456", ""), json(-4));
    CHECK_EQ(wd(d, "dealer001", "101", "safe123456", ""), json(-3));
    CHECK_EQ(wd(d, "dealer001", "100", "safe123456", ""), json(1));
    CHECK_EQ(figure(s, d, "KCredit"), std::string("0"));
    json last = s.call("WithDraw", page(), d).inner()["data"][0];
    // A new request is listed first, with Type 0 as for a pending one.
    CHECK_EQ(last.value("Type", -1), 0);
    CHECK_EQ(last.value("Money", ""), std::string("100"));
}

SIM_TEST(withdrawalOncePerDay) {
    Sim &s = shared();
    std::string d = s.login("dealer001");
    auto wd = [&](const std::string &amount) {
        return s
            .call("Add_WithDraw",
                  {{"UserName", "dealer001"},
                   {"Money", amount},
                   {"AlipayName", "a@b"},
                   {"safepwd", "safe123456"},
                   {"imgcode", ""}},
                  d)
            .d;
    };
    // The first request of the day takes 100 of the 150 in commission.
    CHECK_EQ(wd("100"), json(1));
    CHECK_EQ(wd("100"), json(-100));
    // 50 would still be covered and is below the minimum, yet the answer is -100: the daily limit
    // is reported before the amount is judged.
    CHECK_EQ(wd("50"), json(-100));
}

SIM_TEST(transferRules) {
    Sim &s = shared();
    std::string a = s.login("demo001");
    auto pay = [&](const std::string &cookie, const std::string &to, const std::string &amount,
                   const std::string &safe = "safe123456") {
        return s.call("PayToUsers", {{"toUsers", to}, {"ToMoney", amount}, {"SafePwd", safe}}, cookie).d;
    };
    // An empty cookie sends no Cookie header, so this is the case without a login, answered by -2
    // here and not by "0".
    CHECK_EQ(pay("", "demo002", "1"), json(-2));
    CHECK_EQ(pay(a, "demo001", "1"), json(-3));
    CHECK_EQ(pay(a, "demo002", "1", "bad"), json(-4));
    CHECK_EQ(pay(a, "demo002", "0"), json(-5));
    CHECK_EQ(pay(a, "demo002", "x"), json(-5));
    // demo001 holds 100, so 101 fails on the balance itself; the case of a balance that is partly
    // locked follows below with its own code.
    CHECK_EQ(pay(a, "demo002", "101"), json(-6));
    CHECK_EQ(pay(a, "nobody99", "1"), json(-7));
    CHECK_EQ(pay(s.login("demo002"), "demo001", "0.1"), json(-8)); // 5 points
    CHECK_EQ(pay(a, "demo003", "1"), json(-9));
    // Lock part of the balance by renting, then ask for more than is free.
    s.call("GetMobileNum",
           {{"o", "0"},
            {"pid", "1003"},
            {"block", "0"},
            {"mobienum", ""},
            {"cr", "0"},
            {"pr", "0"},
            {"cy", "0"},
            {"way", "0"},
            {"size", "1"}},
           a);
    // The same 100 equals the full balance but exceeds the part left free by the rental, hence -10
    // and not -6.
    CHECK_EQ(pay(a, "demo002", "100"), json(-10));
    CHECK_EQ(pay(a, "demo002", "10.5"), json(1));
    // 100 less 10.5 gives 89.5, so the locked part still counts in Money; the receiver goes from
    // 0.5 to 11.
    CHECK_EQ(figure(s, a, "Money"), std::string("89.5"));
    CHECK_EQ(figure(s, s.login("demo002"), "Money"), std::string("11"));
    // Amounts travel as plain decimal text: a display form with group separators is no amount.
    CHECK_EQ(pay(a, "demo002", "1,000"), json(-5));
}

SIM_TEST(commissionOnBothSidesOfTheLimit) {
    Sim &s = shared();
    std::string d2 = s.login("dealer002");
    std::string d3 = s.login("dealer003");
    // The two dealers stand on either side of 100, and these figures are the starting point for
    // the sums below.
    CHECK_EQ(figure(s, d2, "KCredit"), std::string("150.5"));
    CHECK_EQ(figure(s, d3, "KCredit"), std::string("99.99"));
    // A group separator makes the text no amount at all, so the answer is -1 and not the code for
    // too little commission.
    CHECK_EQ(s.call("AddToCost", {{"Money", "1,000"}}, d2).d, json(-1));
    CHECK_EQ(s.call("AddToCost", {{"Money", "100"}}, d2).d, json(1));
    // 150.5 less 100 leaves 50.5, and the balance rises from 20 to 120.
    CHECK_EQ(figure(s, d2, "KCredit"), std::string("50.5"));
    CHECK_EQ(figure(s, d2, "Money"), std::string("120"));
    // Conversion accepts an amount below 100, unlike a withdrawal, and may take the commission
    // down to exactly 0.
    CHECK_EQ(s.call("AddToCost", {{"Money", "99.99"}}, d3).d, json(1));
    CHECK_EQ(figure(s, d3, "KCredit"), std::string("0"));
}

SIM_MAIN
