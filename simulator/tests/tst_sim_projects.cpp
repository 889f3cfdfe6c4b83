// Project lists, favourites, project applications and docking offers.
#include "simtest.h"

using namespace simtest;

namespace {

// The cases list, search and change projects and docking offers, checking each change by listing
// again afterwards. fav and adjPage build the two kinds of list request, and findAdj picks one
// offer out of a returned page. Counts depend on the fixture and on earlier steps in the same
// case, so the order of the calls matters. Control requests show stored applications, create
// offers in bulk and reset the state. Result codes are numbers for most changes, but strings for
// creating an offer.
json fav(const std::string &pno, const std::string &size, const std::string &pname, const std::string &type,
         const std::string &protype) {
    return {{"Pno", pno},   {"size", size},       {"pname", pname}, {"id", ""},
            {"type", type}, {"protype", protype}, {"promode", ""}};
}

// With GetAdjPros an empty itype lists the caller's own offers and "0" those open to the caller.
json adjPage(const std::string &itype, const std::string &pno = "1") {
    return {{"Pno", pno}, {"size", "20"}, {"itype", itype}, {"Time", ""}, {"endtime", ""}, {"keywords", ""}};
}

// The list must be an object with a data member, since reading a missing key through a const
// reference is not checked. Only the page passed in is searched.
json findAdj(const json &list, const std::string &id) {
    for (const auto &e : list["data"])
        if (e.value("AdjID", "") == id) return e;
    // Null stands for not found; value() throws on it, so a missing offer fails the case that
    // looks for it.
    return json();
}

} // namespace

SIM_TEST(projectListsPagesFiltersAndFavourites) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    struct Case {
        json param;
        int total;
        size_t count;
    };
    // The total counts matches on all pages, count the rows of this page. With 64 projects and 30
    // per page, page 3 holds 64 - 60 = 4. The three protype values split the whole: 48 + 8 + 8 =
    // 64.
    const Case cases[] = {
        {fav("1", "30", "", "0", ""), 64, 30},
        {fav("3", "30", "", "0", ""), 64, 4},
        {fav("1", "30", "", "1", ""), 8, 8},
        {fav("1", "200", "", "", ""), 8, 8}, // the code page's request: favourites
        {fav("1", "30", "", "0", "1"), 8, 8},
        {fav("1", "30", "", "0", "2"), 8, 8},
        {fav("1", "30", "", "0", "0"), 48, 30},
        {fav("1", "30", "商城", "0", ""), 2, 2},
        {fav("1", "30", "没有这个项目", "0", ""), 0, 0},
    };
    for (const auto &k : cases) {
        json r = s.call("GetPros_User", k.param, c).inner();
        if (r.value("total", -1) != k.total || r["data"].size() != k.count)
            fail(__FILE__, __LINE__, k.param.dump() + " -> total " + std::to_string(r.value("total", -1)));
    }
    json first = s.call("GetPros_User", fav("1", "1", "", "0", ""), c).inner()["data"][0];
    // Comparing the whole object also fails on an extra member. Cost and IsCollect are strings
    // here, not a number and a flag.
    CHECK_EQ(first, json({{"PID", "1001"},
                          {"PName", "云购商城"},
                          {"Protype", "0"},
                          {"Cost", "0.1"},
                          {"PUrl", "http://www.p1001.example.com/register"},
                          {"State", "正常"},
                          {"RecvMob", ""},
                          {"Info", "注册云购商城账号时使用，验证码4位数字。"},
                          {"IsCollect", "1"}}));
    // Favourites: add, list, remove.
    CHECK_EQ(s.call("CollePro", {{"PID", "1050"}}, c).d, json(1));
    // One more than the 8 favourites listed before.
    CHECK_EQ(s.call("GetPros_User", fav("1", "30", "", "1", ""), c).inner().value("total", 0), 9);
    CHECK_EQ(s.call("DelMyPro", {{"PID", "1050"}}, c).d, json(1));
    // The second removal finds nothing and reports 0, as does adding a project that does not
    // exist.
    CHECK_EQ(s.call("DelMyPro", {{"PID", "1050"}}, c).d, json(0));
    CHECK_EQ(s.call("CollePro", {{"PID", "99999"}}, c).d, json(0));
    // With no cookie the answer is the string "0", which differs from the number 0 for an unknown
    // project.
    CHECK_EQ(s.call("CollePro", {{"PID", "1050"}}).d, json("0"));
    // Not every project is "正常".
    json all = s.call("GetPros_User", fav("1", "200", "", "0", ""), c).inner();
    int other = 0;
    // The page size of 200 is above the 64 projects, so this loop sees all of them; each
    // comparison adds 0 or 1.
    for (const auto &p : all["data"])
        other += p.value("State", "") != "正常";
    CHECK_EQ(other, 5);
}

SIM_TEST(projectApplication) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    auto add = [&](const std::string &name, const std::string &type) {
        return s
            .call("Add_Project",
                  {{"pro_name", name},
                   {"pro_address", "http://x.example"},
                   {"pro_msg", "验证码1234"},
                   {"pro_info", "说明"},
                   {"pro_count", "1"},
                   {"protype", type},
                   {"recvdata", ""},
                   {"cost", "0.5"}},
                  c)
            .d;
    };
    // This one succeeds and makes the next fail as a duplicate. The third shows that the name
    // alone decides, since its type differs from the existing project's. An empty name and an
    // unknown type share the code -1.
    CHECK_EQ(add("全新项目", "0"), json(1));
    CHECK_EQ(add("全新项目", "0"), json(-3));
    CHECK_EQ(add("云购商城", "1"), json(-3));
    CHECK_EQ(add("", "0"), json(-1));
    CHECK_EQ(add("另一个项目", "7"), json(-1));
    json r = s.call("GetPros_User", fav("1", "30", "全新项目", "0", ""), c).inner();
    CHECK_EQ(r.value("total", 0), 1);
    // An accepted application appears in the list at once but in a waiting state, and the rental
    // further down is refused with -3 until that changes.
    CHECK_EQ(r["data"][0].value("State", ""), std::string("待审核"));
    std::string pid = r["data"][0].value("PID", "");
    json rent = s.call("GetMobileNum",
                       {{"o", "0"},
                        {"pid", pid},
                        {"block", "0"},
                        {"mobienum", ""},
                        {"cr", "0"},
                        {"pr", "0"},
                        {"cy", "0"},
                        {"way", "0"},
                        {"size", "1"}},
                       c)
                    .inner();
    CHECK_EQ(rent.value("code", 0), -3);

    // Every member of an accepted application is kept as it arrived; the numbers, one per line, become the
    // project's comma-separated receiving numbers.
    json full = {{"pro_name", " 发送项目 "},
                 {"pro_address", "http://send.example"},
                 {"pro_msg", "验证码\"1234\"\n勿泄露"},
                 {"pro_info", "APP"},
                 {"pro_count", "3"},
                 {"protype", "2"},
                 {"recvdata", "10690001\r\n 10690002\n\n"},
                 {"cost", "2.5"}};
    CHECK_EQ(s.call("Add_Project", full, c).d, json(1));
    json apps = s.control("applications?user=demo001", {}, "GET");
    // Seven requests of this kind would not give seven records: the refused ones are not stored,
    // so two accepted applications remain.
    CHECK_EQ(apps.size(), 2u);
    json last = apps.back();
    // The stored members are compared untouched, including the blanks around the name and the line
    // breaks, although the project made from them is cleaned up.
    for (const auto &[k, v] : full.items())
        CHECK_EQ(last.value(k, json()), v);
    CHECK_EQ(last.value("user", ""), std::string("demo001"));
    // The search uses the name without its surrounding blanks, which is how the project carries
    // it.
    json sent = s.call("GetPros_User", fav("1", "30", "发送项目", "0", ""), c).inner()["data"][0];
    // Carriage returns, leading blanks and empty lines are dropped: "10690001\r\n 10690002\n\n"
    // becomes two entries joined by a comma.
    CHECK_EQ(sent.value("RecvMob", ""), std::string("10690001,10690002"));
    CHECK_EQ(sent.value("Cost", ""), std::string("2.5"));
    CHECK_EQ(sent.value("Protype", ""), std::string("2"));
    // The two defaults differ on purpose, so that a member missing on both sides does not compare
    // as equal.
    CHECK_EQ(last.value("pid", ""), sent.value("PID", "x"));
    CHECK_EQ(s.control("applications?user=dealer001", {}, "GET").size(), 0u);
}

SIM_TEST(dockingOffers) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    json mine = s.call("GetAdjPros", adjPage(""), c).inner();
    CHECK_EQ(mine.value("total", 0), 1);
    CHECK_EQ(mine["data"][0].value("AdjID", ""), std::string("5"));
    CHECK_EQ(mine["data"][0].value("Ukey", ""), std::string("U5R9T1WK"));

    json pub = s.call("GetAdjPros", adjPage("0"), c).inner();
    CHECK_EQ(pub.value("total", 0), 4); // 1, 2, 4, 5 are open to users
    CHECK_EQ(findAdj(pub, "1").value("isAdd", ""), std::string("1"));
    CHECK_EQ(findAdj(pub, "2").value("isAdd", ""), std::string("0"));
    // The key of an offer the user has not joined is present but empty. The default "x" makes an
    // absent member fail.
    CHECK_EQ(findAdj(pub, "2").value("Ukey", "x"), std::string(""));
    for (const char *k : {"AdjID", "PID", "PName", "UName", "Cost", "KPrice", "Ukey", "KKey", "UPub", "KPub",
                          "Info", "isAdd"})
        CHECK(findAdj(pub, "1").contains(k));
    CHECK_EQ(s.call("GetAdjPros", adjPage("0"), s.login("dealer001")).inner().value("total", 0),
             4); // 1, 4, 5, 6

    CHECK_EQ(s.call("GetMyAdj", adjPage("0"), c).inner().value("total", 0), 2);
    // The codes separate the reasons: -1 for the user's own offer, -2 for one already joined, 0
    // for one not open to users, 1 for success.
    CHECK_EQ(s.call("AddPubAdj", {{"selid", "5"}}, c).d, json(-1));
    CHECK_EQ(s.call("AddPubAdj", {{"selid", "1"}}, c).d, json(-2));
    CHECK_EQ(s.call("AddPubAdj", {{"selid", "3"}}, c).d, json(0));
    CHECK_EQ(s.call("AddPubAdj", {{"selid", "2"}}, c).d, json(1));
    // Only the successful call counts, so the list grows from 2 to 3.
    CHECK_EQ(s.call("GetMyAdj", adjPage("0"), c).inner().value("total", 0), 3);
    CHECK_EQ(s.call("DelMyAdj", {{"selid", "2"}}, c).d, json(1));
    CHECK_EQ(s.call("DelMyAdj", {{"selid", "2"}}, c).d, json(0));

    auto create = [&](const std::string &pid, const std::string &kpr, const std::string &up) {
        return s
            .call("Add_AdjPro",
                  {{"UID", ""}, {"pid", pid}, {"kpr", kpr}, {"up", up}, {"kp", "0"}, {"ti", "说明"}}, c)
            .d;
    };
    CHECK_EQ(create("1001", "0.5", "1"), json("1"));
    CHECK_EQ(create("99999", "0.5", "1"), json("-1"));
    // Prices of 0 and 100 are both outside the accepted range, and "2" is not a valid value for
    // up; all three give "-3".
    CHECK_EQ(create("1001", "0", "1"), json("-3"));
    CHECK_EQ(create("1001", "100", "1"), json("-3"));
    CHECK_EQ(create("1001", "0.5", "2"), json("-3"));
    json after = s.call("GetAdjPros", adjPage(""), c).inner();
    // One offer existed and one was created; the four refused requests added nothing.
    CHECK_EQ(after.value("total", 0), 2);
    json created = findAdj(after, "7");
    CHECK_EQ(created.value("KPrice", ""), std::string("0.5"));
    // The cost shown is the project's price plus the offer's own: 0.1 + 0.5 = 0.6.
    CHECK_EQ(created.value("Cost", ""), std::string("0.6"));

    auto edit = [&](const std::string &id, const std::string &uk, const std::string &kk) {
        return s
            .call("EditAdjPro", {{"aid", id}, {"ukey", uk}, {"kkey", kk}, {"upub", "1"}, {"kpub", "1"}}, c)
            .d;
    };
    CHECK_EQ(edit("7", "U7K2M9QX", "NEWKEY01"), json(-1)); // offer 1's user key
    CHECK_EQ(edit("7", "NEWKEY02", "K3P8W1ZD"), json(-2)); // offer 1's dealer key
    // Two foreign keys at once give -3 instead of the code for either one, and so do two equal
    // keys.
    CHECK_EQ(edit("7", "U7K2M9QX", "K3P8W1ZD"), json(-3));
    CHECK_EQ(edit("7", "SAMEKEY", "SAMEKEY"), json(-3));
    CHECK_EQ(edit("1", "MYKEY001", "MYKEY002"), json(0)); // not own
    CHECK_EQ(edit("7", "MYKEY001", "MYKEY002"), json(1));
    CHECK_EQ(findAdj(s.call("GetAdjPros", adjPage(""), c).inner(), "7").value("Ukey", ""),
             std::string("MYKEY001"));

    // Offer 1 belongs to someone else, so deleting it reports 0 and changes nothing.
    CHECK_EQ(s.call("DelAdjRecord", {{"selid", "1"}}, c).d, json(0));
    CHECK_EQ(s.call("DelAdjRecord", {{"selid", "7"}}, c).d, json(1));
    CHECK_EQ(s.call("GetAdjPros", adjPage(""), c).inner().value("total", 0), 1);
}

SIM_TEST(dockingOffersAddedByControl) {
    Sim &s = shared();
    // The totals below assume the plain fixture, so offers left by earlier steps have to go first.
    s.reset();
    // 41 public offers of demo002 on successive projects, joined by dealer001: three pages for both lists.
    json added = s.control("adj", {{"owner", "demo002"},
                                   {"pid", 1010},
                                   {"count", 41},
                                   {"kpub", true},
                                   {"info", "批量"},
                                   {"joined_by", {"dealer001"}}});
    CHECK_EQ(added["ids"].size(), size_t(41));
    std::string d = s.login("dealer001");
    // With 20 rows per page, 41 offers fill two pages and leave one row on the third.
    json joined = s.call("GetMyAdj", adjPage("0", "3"), d).inner();
    CHECK_EQ(joined.value("total", 0), 41);
    CHECK_EQ(joined["data"].size(), size_t(1));
    std::string mine = s.login("demo002");
    json own = s.call("GetAdjPros", adjPage(""), mine).inner();
    CHECK_EQ(own.value("total", 0), 2 + 41);
    // findAdj sees page one only, so the first created offer must be listed among the first 20 of
    // 43.
    json last = findAdj(own, std::to_string(added["ids"][0].get<int64_t>()));
    CHECK_EQ(last.value("PID", ""), std::string("1010"));
    // The given info is extended by a running number that starts at 1.
    CHECK_EQ(last.value("Info", ""), std::string("批量 1"));
    CHECK(!last.value("Ukey", "").empty());
    // Wrapping past the last project.
    json wrap = s.control(
        "adj", {{"owner", "demo002"}, {"pid", 1064}, {"count", 2}, {"upub", false}, {"kpub", false}});
    // The list ends at project 1064, so the second of these two offers has to continue from the
    // beginning.
    CHECK_EQ(wrap["ids"].size(), size_t(2));
    // Refusals of the control request itself.
    CHECK_EQ(s.control("adj", {{"owner", "nobody"}}).value("http_status", 0), 404);
    // An owner cannot be among those who join the offer; this is answered with 404 like an unknown
    // owner or project, while a count of 0 gives 400.
    CHECK_EQ(s.control("adj", {{"owner", "demo002"}, {"joined_by", {"demo002"}}}).value("http_status", 0),
             404);
    CHECK_EQ(s.control("adj", {{"owner", "demo002"}, {"pid", 5}}).value("http_status", 0), 404);
    CHECK_EQ(s.control("adj", {{"owner", "demo002"}, {"count", 0}}).value("http_status", 0), 400);
    s.reset();
    // Back to the 2 offers of the fixture, which shows that the reset removes the 43 added above.
    CHECK_EQ(s.call("GetAdjPros", adjPage(""), s.login("demo002")).inner().value("total", 0), 2);
}

SIM_MAIN
