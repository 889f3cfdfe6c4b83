/*
 * Answers the web-method calls of a service that rents phone numbers, delivers SMS to them and
 * lets users share offers, with its state in an SQL database. call() finds the method in a table,
 * checks the JSON arguments against the parameter list and runs the handler, whose return value
 * becomes `d`. Replies that are objects or lists travel as JSON text inside a string, while plain
 * status codes go out bare. Renting locks money in getMobileNum, the first SMS fetched through
 * getMsg turns the lock into a charge, and releaseRental gives back a lock that was not charged.
 * Nothing here takes a mutex, so the caller must serialise calls that share the database and the
 * random generator.
 */
#include "service.h"

#include "store.h"
#include "util.h"

#include <algorithm>
#include <ctime>

namespace sim {

// Compact output without indentation. Invalid UTF-8 is replaced rather than thrown on, so a badly
// encoded text that a client sent cannot make the reply itself fail.
std::string jsonText(const json &j, bool asciiOnly) {
    return j.dump(-1, ' ', asciiOnly, json::error_handler_t::replace);
}

namespace {

// A JSON string, unlike the numeric 0 that several handlers use for "not found" or "refused". A
// few methods answer an anonymous caller differently: blackList with the number 0, payToUsers with
// -2.
const char *kMarker = "0"; // "not logged in"

// The date is in UTC, so the once-a-day limit in addWithDraw turns over at midnight UTC, whatever
// the local time zone.
std::string today() {
    std::time_t t = static_cast<std::time_t>(nowMs() / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// A loose check: something before the first '@', something after it, and at most 100 bytes, so
// "a@b" passes. The npos test must come first, because npos + 1 wraps to 0.
bool validEmail(const std::string &e) {
    auto at = e.find('@');
    return at != std::string::npos && at >= 1 && at + 1 < e.size() && e.size() <= 100;
}

// An empty string passes, which is what lets changeInfo clear the QQ and phone fields.
bool allDigits(const std::string &s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Length in characters of a UTF-8 text.
size_t chars(const std::string &s) {
    // Counts the bytes that are not continuation bytes (10xxxxxx): a two-character Chinese word is
    // six bytes and gives 2. Limits meant for people use this count, not size().
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The empty string fails, so a caller with an optional flag must test for empty first, as
// getMobileNum does for "block".
bool flag01(const std::string &s) {
    return s == "0" || s == "1";
}

} // namespace

// The table is the whole public interface: a name missing here cannot be called. The parameter
// lists are strict in both directions, so adding a name to one makes it compulsory for every
// client of that method.
Service::Service(Db &db, std::mt19937_64 &rng, const Settings &settings)
    : m_db(db), m_rng(rng), m_settings(settings) {
    // Shared by the paged listings. Clients must send all six even where a listing ignores some:
    // history() does not read itype, and adjPage() does not read the two times.
    const std::vector<std::string> adjList = {"Pno", "size", "itype", "Time", "endtime", "keywords"};
    m_methods = {
        {"CheckLogin", {{"name", "pwd", "Sign"}, &Service::checkLogin}},
        {"GetUserInfo", {{}, &Service::getUserInfo}},
        {"ChangeInfo", {{"QQ", "Email", "Phone", "safepwd", "imgcode"}, &Service::changeInfo}},
        {"ChangePwd", {{"NewPwd", "OldPwd"}, &Service::changePwd}},
        {"Changesp", {{"NP", "OP"}, &Service::changeSafePwd}},
        {"UserRegiste",
         {{"usertype", "username", "pwd", "safepwd", "email", "qq", "phone", "regcode", "puid"},
          &Service::userRegiste}},
        {"CheckName", {{"username"}, &Service::checkName}},
        {"SendEmail", {{"UName", "EMail"}, &Service::sendEmail}},
        {"GetPayInfo", {{"stype"}, &Service::getPayInfo}},
        {"Recharge", {{"order", "paytype", "t"}, &Service::recharge}},
        {"GetMsgRecord", {adjList, &Service::getMsgRecord}},
        {"MySpend", {adjList, &Service::mySpend}},
        {"Deposit", {adjList, &Service::deposit}},
        {"CarPer", {adjList, &Service::carPer}},
        {"WithDraw", {adjList, &Service::withDraw}},
        {"GetMyPer", {adjList, &Service::getMyPer}},
        {"AddToCost", {{"Money"}, &Service::addToCost}},
        {"Add_WithDraw", {{"UserName", "Money", "AlipayName", "safepwd", "imgcode"}, &Service::addWithDraw}},
        {"PayToUsers", {{"toUsers", "ToMoney", "SafePwd"}, &Service::payToUsers}},
        {"GetMobileNum",
         {{"o", "pid", "block", "mobienum", "cr", "pr", "cy", "way", "size"}, &Service::getMobileNum}},
        {"GetMsg", {{"o", "pid", "mobienum"}, &Service::getMsg}},
        {"DisposeNum", {{"mobile"}, &Service::disposeNum}},
        {"BlackList", {{"PID", "Num"}, &Service::blackList}},
        {"SendSms", {{"pid", "mob", "recvmob", "msg"}, &Service::sendSms}},
        {"GetSendSmsStat", {{"pid", "mob"}, &Service::getSendSmsStat}},
        {"GetProvince", {{"Pno"}, &Service::getProvince}},
        {"GetCity", {{"Pno"}, &Service::getCity}},
        {"GetPros_User",
         {{"Pno", "size", "pname", "id", "type", "protype", "promode"}, &Service::getProsUser}},
        {"Add_Project",
         {{"pro_name", "pro_address", "pro_msg", "pro_info", "pro_count", "protype", "recvdata", "cost"},
          &Service::addProject}},
        {"CollePro", {{"PID"}, &Service::collePro}},
        {"DelMyPro", {{"PID"}, &Service::delMyPro}},
        {"Add_AdjPro", {{"UID", "pid", "kpr", "up", "kp", "ti"}, &Service::addAdjPro}},
        {"GetAdjPros", {adjList, &Service::getAdjPros}},
        {"GetMyAdj", {adjList, &Service::getMyAdj}},
        {"AddPubAdj", {{"selid"}, &Service::addPubAdj}},
        {"DelAdjRecord", {{"selid"}, &Service::delAdjRecord}},
        {"DelMyAdj", {{"selid"}, &Service::delMyAdj}},
        {"EditAdjPro", {{"aid", "ukey", "kkey", "upub", "kpub"}, &Service::editAdjPro}},
    };
}

// Runs one method for `user`, where an empty name means nobody is logged in. Faults in the call
// itself are thrown as CallError; refusals by the service's own rules come back as normal results
// with a code. The login check is left to the handlers, since some methods work without one.
CallResult Service::call(const std::string &method, const std::string &body, const std::string &user) {
    auto it = m_methods.find(method);
    if (it == m_methods.end())
        throw CallError{"Unknown web method " + method + ".\r\nParameter name: methodName",
                        "System.ArgumentException"};
    const Method &m = it->second;
    json args = json::object();
    // A blank body counts as an empty object, so a method without parameters can be called with no
    // body, while others go on to fail with the missing-parameter error.
    if (!trim(body).empty()) {
        try {
            args = json::parse(body);
        } catch (const json::exception &e) {
            throw CallError{std::string("Invalid JSON primitive: ") + e.what(), "System.ArgumentException"};
        }
    }
    // Valid JSON such as [1] or "x" parses but has no named members, so it is refused before the
    // lookups below.
    if (!args.is_object())
        throw CallError{"Invalid JSON primitive: the request body must be a JSON object.",
                        "System.ArgumentException"};
    // Each parameter must be present and be a string, numbers included: {"Pno":"1"} is accepted
    // and {"Pno":1} is not. Handlers rely on this and read their arguments without checking again.
    for (const auto &p : m.params) {
        auto f = args.find(p);
        if (f == args.end())
            throw CallError{"Invalid web service call, missing value for parameter: '" + p + "'."};
        if (!f->is_string())
            throw CallError{"Cannot convert the value of parameter '" + p + "' to System.String.",
                            "System.InvalidOperationException"};
    }
    // The reverse check: a misspelt or surplus member is an error rather than being silently
    // ignored.
    for (auto f = args.begin(); f != args.end(); ++f) {
        if (std::find(m.params.begin(), m.params.end(), f.key()) == m.params.end())
            throw CallError{"Invalid web service call, unknown parameter: '" + f.key() + "'."};
    }
    CallResult out;
    Ctx ctx{args, user, out};
    // Besides returning `d`, a handler can report through c.out, as checkLogin does with the user
    // name and getMsg with the SMS flag.
    out.d = (this->*m.fn)(ctx);
    return out;
}

// Milliseconds until a generated SMS or a delivery status is due. The bounds are repaired first
// because the distribution requires lo <= hi: a minimum of 500 with a maximum of 200 gives exactly
// 500, and -5 to 10 becomes 0 to 10.
int64_t Service::delay() {
    int lo = std::max(0, m_settings.delayMin), hi = std::max(lo, m_settings.delayMax);
    return std::uniform_int_distribution<int64_t>(lo, hi)(m_rng);
}

// Kind 0 gives digits, any other kind a mix of letters and digits. For the mixed kinds len must be
// at least 1, as the first and last characters are overwritten afterwards. Every draw advances the
// shared generator, so adding or reordering draws changes what a given seed produces.
std::string Service::makeCode(int kind, int len) {
    static const char *digits = "0123456789";
    // 24 letters and 8 digits, without the look-alikes I, O, 0 and 1. The index range 0 to 31
    // below depends on this length.
    static const char *alnum = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    for (int i = 0; i < len; ++i) {
        if (kind == 0) {
            out += digits[std::uniform_int_distribution<int>(0, 9)(m_rng)];
        } else {
            out += alnum[std::uniform_int_distribution<int>(0, 31)(m_rng)];
        }
    }
    if (kind != 0) { // make sure the code mixes letters and digits
        // The first character is forced to a letter and the last to a digit, so the mix holds for
        // any length from 2 up without drawing again.
        out[0] = "ABCDEFGHJKLMNPQRSTUVWXYZ"[std::uniform_int_distribution<int>(0, 23)(m_rng)];
        out[len - 1] = "23456789"[std::uniform_int_distribution<int>(0, 7)(m_rng)];
    }
    return out;
}

// Returns the prefix and seven random characters. Both key columns are searched because user and k
// keys share one name space; a key found in either is dropped and a new one drawn.
std::string Service::makeKey(char prefix) {
    static const char *alnum = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        std::string k(1, prefix);
        for (int i = 0; i < 7; ++i)
            k += alnum[std::uniform_int_distribution<int>(0, 31)(m_rng)];
        if (m_db.scalar("SELECT COUNT(*) FROM adj WHERE ukey=? OR kkey=?", k, k) == 0) return k;
    }
}

// Generates the text for an SMS that was queued without one. A project that no longer exists still
// gets a message, with a generic name and six digits. The stored code length is held between 4 and
// 8, so 2 becomes 4 and 12 becomes 8.
std::string Service::smsFor(int64_t pid) {
    auto p = m_db.one("SELECT name, codekind, codelen FROM projects WHERE pid=?", pid);
    if (!p) return smsText("验证服务", makeCode(0, 6), 0);
    std::string code =
        makeCode(static_cast<int>(p->i(1)), static_cast<int>(std::clamp<int64_t>(p->i(2), 4, 8)));
    // The last argument, drawn from 0 to 5, varies the message; the fallback above and inject()
    // pass 0 for a fixed one.
    return smsText(p->s(0), code, static_cast<unsigned>(std::uniform_int_distribution<int>(0, 5)(m_rng)));
}

// Reads the balance afresh, so it has to be called after the update it reports. For an unknown
// user the reply holds just the code. The result is an object, which callers still pass through
// jsonText.
json Service::moneyReply(const std::string &user, int code) {
    auto u = m_db.one("SELECT money, lockmoney FROM users WHERE name=?", user);
    json r = {{"code", code}};
    if (u) {
        r["money"] = money(u->i(0));
        r["lockmoney"] = money(u->i(1));
    }
    return r;
}

// ---------------------------------------------------------------- account

json Service::checkLogin(Ctx &c) {
    auto u = m_db.one("SELECT name, pwd FROM users WHERE name=?", c.s("name"));
    // An unknown name and a wrong password give the same 0, so the reply does not tell them apart.
    if (!u || !checkSecret(u->s(1), c.s("pwd"))) return 0;
    // The name as stored, not as typed, becomes the logged-in user; later queries match on it.
    c.out.loggedInUser = u->s(0);
    return 1;
}

json Service::getUserInfo(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto u =
        m_db.one("SELECT name, usertype, money, lockmoney, kcredit, point, level, phonenum, phone, email, qq,"
                 " frozen FROM users WHERE name=?",
                 c.user);
    // The session can name an account that is not in the table; it is then treated like no login
    // at all.
    if (!u) return kMarker;
    int64_t available = u->i(2) - u->i(3);
    // A frozen account is 0 whatever its balance. Otherwise what counts is the money not locked by
    // rentals: a balance of 500 with 450 locked leaves 50, which is under 100 and gives 2 instead
    // of 1.
    int type = u->i(11) ? 0 : available < 100 ? 2 : 1;
    json j = {{"UserName", u->s(0)},
              {"UserType", u->i(1)},
              {"Money", money(u->i(2))},
              {"LockMoney", money(u->i(3))},
              {"KCredit", money(u->i(4))},
              {"Point", std::to_string(u->i(5))},
              {"MyLevel", u->s(6)},
              {"PhoneNum", std::to_string(u->i(7))},
              {"Phone", u->s(8)},
              {"EMail", u->s(9)},
              {"QQ", u->s(10)},
              {"Type", type}};
    // The object is returned as text, so the client has to parse `d` a second time.
    return jsonText(j);
}

json Service::changeInfo(Ctx &c) {
    if (c.user.empty()) return kMarker;
    std::string img = c.s("imgcode");
    // An empty image code is let through, and just a wrong one is refused. Registration and
    // withdrawal follow the same rule.
    if (!img.empty() && img != demo::kCaptcha) return -4;
    auto u = m_db.one("SELECT safepwd FROM users WHERE name=?", c.user);
    if (!u || !checkSecret(u->s(0), c.s("safepwd"))) return -3;
    std::string qq = trim(c.s("QQ")), email = trim(c.s("Email")), phone = trim(c.s("Phone"));
    // QQ and phone may be empty but the e-mail may not. One bad field rejects the whole change, so
    // nothing is updated in part.
    if (!validEmail(email) || !allDigits(qq) || qq.size() > 15 || !allDigits(phone) || phone.size() > 20)
        return -1;
    m_db.run("UPDATE users SET qq=?, email=?, phone=? WHERE name=?", qq, email, phone, c.user);
    return 1;
}

// Shared by the login password and the safe password. `column` is pasted into the SQL, since a
// column name cannot be a bound parameter, so it must be a literal chosen by the code and must not
// come from a request.
static json changeSecret(Db &db, const std::string &user, const char *column, const std::string &np,
                         const std::string &op) {
    if (user.empty()) return "0";
    auto u = db.one(std::string("SELECT ") + column + " FROM users WHERE name=?", user);
    // The old secret is checked before the new one is looked at, so a caller with both wrong sees
    // -1, not -2.
    if (!u || !checkSecret(u->s(0), op)) return -1;
    size_t n = chars(np);
    // Six to 32 characters, not bytes, with no blanks at either end. Such blanks are refused
    // rather than trimmed, so that the stored secret is exactly what the user typed.
    if (n < 6 || n > 32 || trim(np) != np) return -2;
    db.run(std::string("UPDATE users SET ") + column + "=? WHERE name=?", makeSecret(np), user);
    // Success is the JSON value true, not the number 1 that most other changes return.
    return true;
}

json Service::changePwd(Ctx &c) {
    return changeSecret(m_db, c.user, "pwd", c.s("NewPwd"), c.s("OldPwd"));
}
json Service::changeSafePwd(Ctx &c) {
    return changeSecret(m_db, c.user, "safepwd", c.s("NP"), c.s("OP"));
}

// The codes here are strings, not numbers: "1" created, "-1" name taken, "-2" a field is invalid,
// "-4" wrong image code. Length is tested before the name lookup, so a short name gives "-2" even
// if it exists.
json Service::userRegiste(Ctx &c) {
    std::string reg = c.s("regcode");
    if (!reg.empty() && reg != demo::kCaptcha) return "-4";
    std::string name = trim(c.s("username"));
    if (chars(name) < 6 || chars(name) > 20) return "-2";
    if (m_db.scalar("SELECT COUNT(*) FROM users WHERE name=?", name) > 0) return "-1";
    std::string type = c.s("usertype");
    if (!flag01(type)) return "-2";
    // The passwords are measured and stored untrimmed, while name and e-mail are trimmed for both
    // the check and the insert.
    if (chars(c.s("pwd")) < 6 || chars(c.s("safepwd")) < 6 || !validEmail(trim(c.s("email")))) return "-2";
    // A new account starts without money or points. The 5 goes to phonenum, which getMobileNum
    // uses as the limit of numbers held at once. Type 1 is the kind of account that may later
    // convert or withdraw its credit.
    m_db.run("INSERT INTO users(name,pwd,safepwd,usertype,money,point,level,phonenum,phone,email,qq)"
             " VALUES(?,?,?,?,0,0,'普通会员',5,?,?,?)",
             name, makeSecret(c.s("pwd")), makeSecret(c.s("safepwd")), type == "1" ? 1 : 0,
             trim(c.s("phone")), trim(c.s("email")), trim(c.s("qq")));
    return "1";
}

json Service::checkName(Ctx &c) {
    std::string name = trim(c.s("username"));
    // Replies -1 for a blank name, 0 for a taken one and 1 for a free one. The length rule of
    // userRegiste is not applied here, so a free name can still be refused at registration.
    if (name.empty()) return -1;
    return m_db.scalar("SELECT COUNT(*) FROM users WHERE name=?", name) > 0 ? 0 : 1;
}

// The reply is "0" for an unknown user, "1" when the address does not match, and the stored
// address itself on success.
json Service::sendEmail(Ctx &c) {
    auto u = m_db.one("SELECT name, email FROM users WHERE name=?", trim(c.s("UName")));
    if (!u) return "0";
    // The test for an empty stored address matters: without it, an account that has none would
    // match a request with an empty EMail.
    if (lower(u->s(1)) != lower(trim(c.s("EMail"))) || u->s(1).empty()) return "1";
    // The mail is recorded, not sent; the password stays as it is so the demo accounts keep working.
    m_db.run("INSERT INTO mails(user,email,t_ms) VALUES(?,?,?)", u->s(0), u->s(1), nowMs());
    return u->s(1);
}

// Works without a login. Both keys are set to empty first, so the reply has them even if the table
// lacks a row.
json Service::getPayInfo(Ctx &) {
    json j = {{"alipay", ""}, {"cft", ""}};
    for (const auto &r : m_db.all("SELECT k, v FROM meta WHERE k IN ('alipay','cft')"))
        j[r.s(0)] = r.s(1);
    return jsonText(j);
}

// Redeems a payment order for the logged-in user. Codes: -1 the number is too short, 0 no matching
// order, -2 already used, 1 credited.
json Service::recharge(Ctx &c) {
    if (c.user.empty()) return kMarker;
    std::string order = trim(c.s("order"));
    if (order.size() < 20) return jsonText({{"code", -1}});
    auto o = m_db.one("SELECT paytype, amount, payer, used_by, used_s FROM orders WHERE orderno=?", order);
    std::string pt = c.s("paytype");
    // The payment type is compared just when the client sends "1" or "2"; with any other value an
    // order of either type is found by its number alone.
    if (!o || ((pt == "1" || pt == "2") && std::to_string(o->i(0)) != pt)) return jsonText({{"code", 0}});
    // A null used_by marks an unused order. For a used one the reply gives the amount and the time
    // of use, in seconds rather than milliseconds.
    if (!o->isNull(3)) return jsonText({{"code", -2}, {"credit", money(o->i(1))}, {"time", o->i(4)}});
    // Marking the order, crediting the account and writing the record belong in one transaction:
    // an order marked without the credit would lose the payment, and a credit without the mark
    // could be repeated.
    Db::Tx tx(m_db);
    int64_t amount = o->i(1);
    m_db.run("UPDATE orders SET used_by=?, used_s=? WHERE orderno=?", c.user, nowMs() / 1000, order);
    // One point per full 100 units of money; integer division drops the rest, so 1250 units give
    // 12 points.
    m_db.run("UPDATE users SET money=money+?, point=point+? WHERE name=?", amount, amount / 100, c.user);
    m_db.run("INSERT INTO history(user,kind,t_ms,orderno,name,money) VALUES(?,?,?,?,?,?)", c.user, "deposit",
             nowMs(), order, o->s(2), amount);
    tx.commit();
    return jsonText({{"code", 1}, {"credit", money(amount)}});
}

// Serves the paged record listings from one table. `kind` selects the rows and also decides which
// members each entry has.
json Service::history(Ctx &c, const std::string &kind) {
    if (c.user.empty()) return kMarker;
    // Unreadable numbers fall back to page 1 and 30 rows, and values out of range are pulled in,
    // so paging cannot cause an error. Page 3 with size 30 skips 60 rows.
    int64_t pno = std::max<int64_t>(1, parseCount(c.s("Pno")).value_or(1));
    int64_t size = std::clamp<int64_t>(parseCount(c.s("size")).value_or(30), 1, 200);
    // A time that cannot be read leaves that end of the range open.
    int64_t from = parseDateTime(c.s("Time"), false).value_or(INT64_MIN);
    int64_t to = parseDateTime(c.s("endtime"), true).value_or(INT64_MAX);
    std::string kw = c.s("keywords");
    std::string where =
        " FROM history WHERE user=? AND kind=? AND t_ms>=? AND t_ms<=?"
        " AND (?='' OR sms LIKE ? ESCAPE '\\' OR mob LIKE ? ESCAPE '\\' OR proname LIKE ? ESCAPE '\\'"
        " OR info LIKE ? ESCAPE '\\')";
    // The raw keyword is bound for the "is it empty" test and the escaped pattern for the four
    // LIKE tests. Both queries must bind them in that order, since the condition is shared.
    std::string like = likeContains(kw);
    // Counts every match, not just the page, so the client can work out the number of pages.
    int64_t total =
        m_db.scalar("SELECT COUNT(*)" + where, c.user, kind, from, to, kw, like, like, like, like);
    // The loop below reads columns by position, so a new column belongs at the end of this list.
    // Ordering by id as well settles rows with the same millisecond, without which an entry could
    // show up on two pages or none.
    auto rows =
        m_db.all("SELECT id, t_ms, sms, proname, orderno, name, money, alipay, type, exam_ms, credit, pid,"
                 " mob, price, info" +
                     where + " ORDER BY t_ms DESC, id DESC LIMIT ? OFFSET ?",
                 c.user, kind, from, to, kw, like, like, like, like, size, (pno - 1) * size);
    json data = json::array();
    for (const auto &r : rows) {
        json e = {{"SID", r.s(0)}};
        std::string date = aspDate(r.i(1));
        if (kind == "msg") {
            e["Mob"] = r.s(12);
            e["SMS"] = r.s(2);
            e["ProName"] = r.s(3);
            e["PID"] = r.s(11);
            e["AddTime"] = date;
        } else if (kind == "spend") {
            e["PName"] = r.s(3);
            e["PID"] = r.s(11);
            e["Price"] = money(r.i(13));
            e["AddTime"] = date;
            e["Info"] = r.s(14);
        } else if (kind == "deposit") {
            e["OrderNo"] = r.s(4);
            e["Name"] = r.s(5);
            e["Money"] = money(r.i(6));
            e["AddDate"] = date;
        } else if (kind == "carper") {
            e["PName"] = r.s(3);
            e["PID"] = r.s(11);
            e["Credit"] = money(r.i(10));
            e["AddTime"] = date;
            e["Mob"] = r.s(12);
        } else if (kind == "withdraw") {
            e["Money"] = money(r.i(6));
            e["CreateDate"] = date;
            e["AlipayName"] = r.s(7);
            e["Type"] = r.i(8);
            // A withdrawal of type 0 has not been examined; its exam_ms is 0, which must not be
            // shown as a date.
            e["ExamDate"] = r.i(8) == 0 ? std::string() : aspDate(r.i(9));
            e["Info"] = r.s(14);
        } else { // myper
            e["Credit"] = money(r.i(10));
            e["Name"] = r.s(5);
            e["CreateDate"] = date;
            e["Info"] = r.s(14);
        }
        data.push_back(std::move(e));
    }
    return jsonText({{"total", total}, {"data", data}});
}

// Turns credit into spendable money, for accounts of type 1. The minimum is tested before the
// credit, so 2000 units asked of a credit of 1000 gives -4, not -3.
json Service::addToCost(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto u = m_db.one("SELECT usertype, kcredit FROM users WHERE name=?", c.user);
    if (!u) return kMarker;
    if (u->i(0) != 1) return -2;
    auto amount = parseMoney(c.s("Money"));
    if (!amount || *amount <= 0) return -1;
    if (*amount < 5000) return -4;
    if (*amount > u->i(1)) return -3;
    // Both columns change in a single statement, so no transaction is needed to keep them in step.
    m_db.run("UPDATE users SET kcredit=kcredit-?, money=money+? WHERE name=?", *amount, *amount, c.user);
    return 1;
}

// Requests a payout from the credit, not from the money balance. The checks run in a fixed order
// and the first failure decides the code.
json Service::addWithDraw(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto u =
        m_db.one("SELECT name, usertype, kcredit, safepwd, last_withdraw FROM users WHERE name=?", c.user);
    if (!u) return kMarker;
    // The user name must be repeated in the form and match the account, ignoring case.
    if (lower(trim(c.s("UserName"))) != lower(u->s(0))) return -1;
    if (u->i(1) != 1) return -2;
    std::string img = c.s("imgcode");
    if (!img.empty() && img != demo::kCaptcha) return -5;
    if (!checkSecret(u->s(3), c.s("safepwd"))) return -6;
    // One request per UTC day. This comes before the amount is read, so a second request that day
    // gives -100 even if its amount is also wrong.
    if (u->s(4) == today()) return -100;
    auto amount = parseMoney(c.s("Money"));
    std::string alipay = trim(c.s("AlipayName"));
    if (!amount || *amount <= 0 || alipay.empty()) return -1;
    if (*amount < 10000) return -4;
    if (*amount > u->i(2)) return -3;
    Db::Tx tx(m_db);
    // The credit is taken at once, when the request is made. The history row starts with type 0
    // and exam_ms 0, which history() shows with an empty ExamDate.
    m_db.run("UPDATE users SET kcredit=kcredit-?, last_withdraw=? WHERE name=?", *amount, today(), c.user);
    m_db.run("INSERT INTO history(user,kind,t_ms,money,alipay,type,exam_ms,info) VALUES(?,?,?,?,?,0,0,'')",
             c.user, "withdraw", nowMs(), *amount, alipay);
    tx.commit();
    return 1;
}

// Moves money to another user. Replies are plain numbers, and a missing login is -2 here instead
// of the usual marker.
json Service::payToUsers(Ctx &c) {
    if (c.user.empty()) return -2;
    auto u = m_db.one("SELECT name, money, lockmoney, safepwd, point FROM users WHERE name=?", c.user);
    if (!u) return -2;
    auto amount = parseMoney(c.s("ToMoney"));
    if (!amount || *amount <= 0) return -5;
    std::string to = trim(c.s("toUsers"));
    if (lower(to) == lower(u->s(0))) return -3;
    if (!checkSecret(u->s(3), c.s("SafePwd"))) return -4;
    // The sender needs at least 10 points, but none are used up by the transfer.
    if (u->i(4) < 10) return -8;
    auto r = m_db.one("SELECT name, frozen FROM users WHERE name=?", to);
    if (!r) return -7;
    if (r->i(1)) return -9; // frozen accounts take no transfers
    // Two limits with separate codes. With a balance of 1000 and 300 locked, 1200 gives -6, 800
    // gives -10 and 700 goes through.
    if (*amount > u->i(1)) return -6;
    if (*amount > u->i(1) - u->i(2)) return -10; // part of the balance is locked by rented numbers
    Db::Tx tx(m_db);
    // Both names come from the database rather than the request, so the updates and records use
    // the stored spelling.
    m_db.run("UPDATE users SET money=money-? WHERE name=?", *amount, u->s(0));
    m_db.run("UPDATE users SET money=money+? WHERE name=?", *amount, r->s(0));
    // The sender's record puts the amount in price and the receiver's in money, because history()
    // reads those columns for "spend" and "deposit".
    m_db.run("INSERT INTO history(user,kind,t_ms,price,info,proname) VALUES(?,?,?,?,?,?)", u->s(0), "spend",
             nowMs(), *amount, "余额转出至" + r->s(0), "余额互转");
    m_db.run("INSERT INTO history(user,kind,t_ms,orderno,name,money) VALUES(?,?,?,?,?,?)", r->s(0), "deposit",
             nowMs(), "TRANSFER", u->s(0), *amount);
    tx.commit();
    return 1;
}

// ---------------------------------------------------------------- numbers

json Service::getMobileNum(Ctx &c) {
    // Rents one named number or up to ten random ones. The steps are: check account, project and
    // filters, choose numbers, check the balance, then store rentals, queue an SMS for each and
    // lock the price.
    if (c.user.empty()) return kMarker;
    auto u = m_db.one("SELECT money, lockmoney, phonenum, frozen FROM users WHERE name=?", c.user);
    if (!u) return kMarker;
    // Wraps a code the way this method's replies look, as the text {"code":-3} for example.
    auto fail = [](int code) { return jsonText({{"code", code}}); };
    if (u->i(3)) return fail(-1);
    auto pid = parseCount(c.s("pid"));
    auto p = pid ? m_db.one("SELECT cost, state FROM projects WHERE pid=?", *pid) : std::nullopt;
    // An unreadable id, an unknown project and one in any other state all give -3. Projects from
    // addProject start in a different state, so they cannot be rented at first.
    if (!p || p->s(1) != "正常") return fail(-3);
    auto size = parseCount(c.s("size"));
    // An empty filter means 0, which is "no restriction"; text that is not a number is an error
    // instead.
    auto cr = parseCount(c.s("cr").empty() ? "0" : c.s("cr"));
    auto pr = parseCount(c.s("pr").empty() ? "0" : c.s("pr"));
    auto cy = parseCount(c.s("cy").empty() ? "0" : c.s("cy"));
    std::string way = c.s("way").empty() ? "0" : c.s("way");
    std::string block = c.s("block");
    if (!size || *size < 1 || !cr || *cr > 4 || !pr || !cy || !flag01(way) ||
        !(block.empty() || flag01(block)))
        return fail(-1);
    int64_t held = m_db.scalar("SELECT COUNT(*) FROM rentals WHERE user=? AND active=1", c.user);
    int64_t maxHeld = u->i(2);
    if (held >= maxHeld) return fail(-2);
    // At least 1, as held is below the limit here. A request for 20 with a limit of 5 and 3
    // already held gives 2, so the client may get fewer numbers than it asked for.
    int64_t n = std::min<int64_t>({*size, 10, maxHeld - held});

    std::vector<std::string> numbers;
    std::string wanted = trim(c.s("mobienum"));
    // A named number skips the region filters and the requested amount. The rental is looked up
    // before the busy flag, so a number rented by the caller gives -7 and one rented by somebody
    // else -5.
    if (!wanted.empty()) {
        auto row = m_db.one("SELECT busy FROM pool WHERE number=?", wanted);
        if (!row) return fail(-6);
        auto owner = m_db.one("SELECT user FROM rentals WHERE number=? AND active=1", wanted);
        if (owner) return fail(lower(owner->s(0)) == lower(c.user) ? -7 : -5);
        if (row->i(0)) return fail(-9);
        if (m_db.scalar("SELECT COUNT(*) FROM blacklist WHERE user=? AND pid=? AND number=?", c.user, *pid,
                        wanted) > 0)
            return fail(-6);
        numbers.push_back(wanted);
    } else {
        // Leaves out numbers that are busy, rented by anyone, or blacklisted by this user for this
        // project. An operator of 0 matches all.
        std::string sql = "SELECT number FROM pool WHERE busy=0"
                          " AND number NOT IN (SELECT number FROM rentals WHERE active=1)"
                          " AND number NOT IN (SELECT number FROM blacklist WHERE user=? AND pid=?)"
                          " AND (?=0 OR operator=?)";
        // With way "0" province and city must match; with "1" they are excluded. When excluding, a
        // given city narrows the ban: province 3 alone bans the whole province, but province 3
        // with city 12 bans just that city.
        if (way == "0")
            sql += " AND (?=0 OR province=?) AND (?=0 OR city=?)";
        else
            sql += " AND (?=0 OR ?<>0 OR province<>?) AND (?=0 OR city<>?)";
        sql += " ORDER BY number";
        // The two texts have different placeholders, so the bindings differ too: the excluding
        // form takes the city once more, inside the province test.
        std::vector<Row> rows = way == "0" ? m_db.all(sql, c.user, *pid, *cr, *cr, *pr, *pr, *cy, *cy)
                                           : m_db.all(sql, c.user, *pid, *cr, *cr, *pr, *cy, *pr, *cy, *cy);
        if (rows.empty()) return fail(-4);
        for (const auto &r : rows)
            numbers.push_back(r.s(0));
        // The query sorts by number first so that the shuffle starts from a fixed order; the
        // choice then depends on the generator and not on how the database returns rows.
        std::shuffle(numbers.begin(), numbers.end(), m_rng);
        if (static_cast<int64_t>(numbers.size()) > n) numbers.resize(static_cast<size_t>(n));
    }
    int64_t cost = p->i(0);
    int64_t need = cost * static_cast<int64_t>(numbers.size());
    // The money must cover every chosen number, and the list is not shortened to fit: three
    // numbers at 10 with 25 available give -8, although two could be paid.
    if (u->i(0) - u->i(1) < need) return fail(-8);

    Db::Tx tx(m_db);
    std::string joined;
    int64_t now = nowMs();
    for (const auto &num : numbers) {
        // The price is copied into the rental, so lock, charge and release use the same amount
        // even if the project's cost changes in between.
        m_db.run("INSERT INTO rentals(number,user,pid,block,price,rented_ms,active) VALUES(?,?,?,?,?,?,1)",
                 num, c.user, *pid, block == "1" ? 1 : 0, cost, now);
        // Must be read before the next insert, which would replace it with the id of the inbox
        // row.
        int64_t rid = m_db.lastId();
        // A null text means "generate on delivery"; getMsg then calls smsFor. The message stays
        // invisible until due_ms.
        m_db.run("INSERT INTO inbox(rental,text,due_ms,auto) VALUES(?,NULL,?,1)", rid, now + delay());
        if (!joined.empty()) joined += ";";
        joined += num;
    }
    // The money is locked, not spent. The balance stays the same, but the available part shrinks
    // by the price of all the numbers.
    m_db.run("UPDATE users SET lockmoney=lockmoney+? WHERE name=?", need, c.user);
    tx.commit();
    json r = moneyReply(c.user, 0);
    r["data"] = joined;
    return jsonText(r);
}

// Ends a rental and drops its waiting messages. A rental already ended is left alone, so a second
// call cannot unlock the price twice. No transaction is opened here; callers wrap it in theirs.
void Service::releaseRental(int64_t rentalId) {
    auto r = m_db.one("SELECT user, price, charged FROM rentals WHERE id=? AND active=1", rentalId);
    if (!r) return;
    m_db.run("UPDATE rentals SET active=0 WHERE id=?", rentalId);
    m_db.run("DELETE FROM inbox WHERE rental=?", rentalId);
    // Once an SMS has been charged the lock is already gone, so just an uncharged rental returns
    // its price. MAX keeps the lock from going below zero.
    if (!r->i(2)) m_db.run("UPDATE users SET lockmoney=MAX(0, lockmoney-?) WHERE name=?", r->i(1), r->s(0));
}

json Service::getMsg(Ctx &c) {
    // Fetches the next due SMS for a rented number and charges for it. Clients poll: -1 means
    // nothing is due yet, -3 that the caller has no such rental, and -4 that a further SMS cannot
    // be paid.
    if (c.user.empty()) return kMarker;
    auto fail = [](int code) { return jsonText({{"code", code}}); };
    std::string num = trim(c.s("mobienum"));
    auto rental = m_db.one("SELECT id, pid, block, price, charged, auto_sent FROM rentals"
                           " WHERE user=? AND number=? AND active=1 ORDER BY id DESC LIMIT 1",
                           c.user, num);
    if (!rental) return fail(-3);
    // The project id is optional and compared as text, so "7" matches project 7 and "07" does not.
    if (!c.s("pid").empty() && c.s("pid") != rental->s(1)) return fail(-3);
    int64_t rid = rental->i(0), pid = rental->i(1);
    int64_t now = nowMs();
    // The message due earliest goes first, with the id deciding between equal times.
    auto msg =
        m_db.one("SELECT id, text, auto FROM inbox WHERE rental=? AND due_ms<=? ORDER BY due_ms, id LIMIT 1",
                 rid, now);
    if (!msg) return fail(-1);
    int64_t price = rental->i(3);
    auto u = m_db.one("SELECT money, lockmoney FROM users WHERE name=?", c.user);
    bool first = rental->i(4) == 0;
    // The first SMS needs no check because its price was locked on renting. On -4 the message
    // stays in the inbox, so it can be fetched after a top-up.
    if (!first && u && u->i(0) - u->i(1) < price) return fail(-4); // cannot pay for a further SMS yet
    std::string text = msg->isNull(1) ? smsFor(pid) : msg->s(1);
    auto proj = m_db.one("SELECT name FROM projects WHERE pid=?", pid);
    Db::Tx tx(m_db);
    // Removing the message in the same transaction as the charge and the records means it is
    // delivered and paid once.
    m_db.run("DELETE FROM inbox WHERE id=?", msg->i(0));
    if (first) {
        // Balance and lock fall together: a balance of 100 with 10 locked becomes 90 with none
        // locked, so the available 90 does not change. Setting charged stops releaseRental from
        // unlocking the price again.
        m_db.run("UPDATE users SET money=money-?, lockmoney=MAX(0, lockmoney-?) WHERE name=?", price, price,
                 c.user);
        m_db.run("UPDATE rentals SET charged=1 WHERE id=?", rid);
    } else {
        // Further messages have no lock behind them and come straight from the balance.
        m_db.run("UPDATE users SET money=money-? WHERE name=?", price, c.user);
    }
    // Two records are written: the charge for the spending list and the text for the message list.
    m_db.run("INSERT INTO history(user,kind,t_ms,pid,price,info,proname) VALUES(?,?,?,?,?,?,?)", c.user,
             "spend", now, pid, price, "接收短信扣费", proj ? proj->s(0) : std::string());
    m_db.run("INSERT INTO history(user,kind,t_ms,sms,proname,mob,pid) VALUES(?,?,?,?,?,?,?)", c.user, "msg",
             now, text, proj ? proj->s(0) : std::string(), num, pid);
    // With "block" the number keeps receiving: the service sends up to three generated SMS per rental.
    if (msg->i(2) && rental->i(2) && rental->i(5) < 2) {
        // The test uses the count read at the start: 0 after the first SMS queues a second, 1
        // queues a third, and 2 stops. Messages from inject() have auto 0 and neither trigger nor
        // count towards this.
        m_db.run("UPDATE rentals SET auto_sent=auto_sent+1 WHERE id=?", rid);
        m_db.run("INSERT INTO inbox(rental,text,due_ms,auto) VALUES(?,NULL,?,1)", rid, now + delay());
    }
    tx.commit();
    // Set just when a text is delivered, so the caller can tell this reply from one that holds
    // nothing but a code.
    c.out.smsReply = true;
    return jsonText({{"code", 0}, {"data", text}});
}

// An empty number releases every rental of the user and succeeds even if there are none. A number
// that is given but not held gives -1.
json Service::disposeNum(Ctx &c) {
    if (c.user.empty()) return kMarker;
    std::string num = trim(c.s("mobile"));
    std::vector<Row> rows =
        num.empty() ? m_db.all("SELECT id FROM rentals WHERE user=? AND active=1", c.user)
                    : m_db.all("SELECT id FROM rentals WHERE user=? AND number=? AND active=1", c.user, num);
    if (rows.empty() && !num.empty()) return jsonText({{"code", -1}});
    // One transaction covers all releases, since releaseRental makes several updates for each
    // rental. The balance is read after the commit so that the reply shows the money unlocked.
    Db::Tx tx(m_db);
    for (const auto &r : rows)
        releaseRental(r.i(0));
    tx.commit();
    return jsonText(moneyReply(c.user, 0));
}

// Bars a number for this user and project, which getMobileNum then respects. Replies 1 when added,
// 2 when already listed and -1 for an unknown project or number.
json Service::blackList(Ctx &c) {
    if (c.user.empty()) return 0;
    auto pid = parseCount(c.s("PID"));
    std::string num = trim(c.s("Num"));
    if (!pid || m_db.scalar("SELECT COUNT(*) FROM projects WHERE pid=?", *pid) == 0) return -1;
    if (m_db.scalar("SELECT COUNT(*) FROM pool WHERE number=?", num) == 0) return -1;
    if (m_db.scalar("SELECT COUNT(*) FROM blacklist WHERE user=? AND pid=? AND number=?", c.user, *pid, num) >
        0)
        return 2;
    Db::Tx tx(m_db);
    m_db.run("INSERT INTO blacklist(user,pid,number) VALUES(?,?,?)", c.user, *pid, num);
    // The user's active rental of the number ends as well, whichever project it was rented for,
    // because the query does not look at the project.
    for (const auto &r :
         m_db.all("SELECT id FROM rentals WHERE user=? AND number=? AND active=1", c.user, num))
        releaseRental(r.i(0));
    tx.commit();
    return 1;
}

json Service::sendSms(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto fail = [](int code) { return jsonText({{"code", code}}); };
    std::string mob = trim(c.s("mob"));
    auto pid = parseCount(c.s("pid"));
    if (!pid) return fail(-3);
    // Sending is possible just from a number the caller is renting at the moment, and for the same
    // project.
    if (m_db.scalar("SELECT COUNT(*) FROM rentals WHERE user=? AND number=? AND pid=? AND active=1", c.user,
                    mob, *pid) == 0)
        return fail(-3);
    auto p = m_db.one("SELECT protype, recvmob, cost, name FROM projects WHERE pid=?", *pid);
    if (!p) return fail(-3);
    // Projects of type 0 do not send, whatever their other settings.
    if (p->i(0) == 0) return fail(-5);
    std::string recv = trim(c.s("recvmob"));
    bool listed = false;
    // The added comma gives the last entry an end like the others, so "a,b" splits into two. An
    // empty list still yields one empty entry, which is why the loop also requires a recipient.
    std::string list = p->s(1) + ",";
    for (size_t b = 0, e; (e = list.find(',', b)) != std::string::npos; b = e + 1)
        if (!recv.empty() && trim(list.substr(b, e - b)) == recv) listed = true;
    if (!listed) return fail(-2);
    std::string text = c.s("msg");
    if (trim(text).empty() || chars(text) > 500) return fail(-1);
    auto u = m_db.one("SELECT money, lockmoney FROM users WHERE name=?", c.user);
    int64_t cost = p->i(2);
    // The cost is checked against the available money, so a message cannot use up what is locked
    // for rentals.
    if (!u || u->i(0) - u->i(1) < cost) return fail(-4);
    // Delivery fails for texts that ask for it, so both end states can be reached.
    std::string lo = lower(text);
    // The outcome is fixed now, 2 for failed and 1 for delivered, but getSendSmsStat does not
    // reveal it before due_ms.
    int final = lo.find("fail") != std::string::npos || text.find("失败") != std::string::npos ? 2 : 1;
    int64_t now = nowMs();
    Db::Tx tx(m_db);
    m_db.run("UPDATE users SET money=money-? WHERE name=?", cost, c.user);
    m_db.run("INSERT INTO sent(user,pid,mob,recvmob,msg,sent_ms,due_ms,final) VALUES(?,?,?,?,?,?,?,?)",
             c.user, *pid, mob, recv, text, now, now + delay(), final);
    m_db.run("INSERT INTO history(user,kind,t_ms,pid,price,info,proname) VALUES(?,?,?,?,?,?,?)", c.user,
             "spend", now, *pid, cost, "发送短信扣费", p->s(3));
    tx.commit();
    // Despite its name the helper builds the success reply here: code 0.
    return fail(0);
}

// The status is worked out from the clock and no row is updated: 0 until the message is due, then
// the outcome stored by sendSms. It concerns the latest message from that number; an empty pid
// matches any project, and -1 means nothing was sent.
json Service::getSendSmsStat(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto s = m_db.one("SELECT due_ms, final FROM sent WHERE user=? AND mob=? AND (?='' OR pid=?)"
                      " ORDER BY id DESC LIMIT 1",
                      c.user, trim(c.s("mob")), trim(c.s("pid")), trim(c.s("pid")));
    if (!s) return jsonText({{"code", -1}});
    return jsonText({{"code", nowMs() < s->i(0) ? 0 : s->i(1)}});
}

json Service::getProvince(Ctx &c) {
    if (c.user.empty()) return kMarker;
    json a = json::array();
    for (const auto &r : m_db.all("SELECT id, name FROM provinces ORDER BY id"))
        a.push_back({{"ID", r.s(0)}, {"InfoName", r.s(1)}});
    return jsonText(a);
}

json Service::getCity(Ctx &c) {
    if (c.user.empty()) return kMarker;
    json a = json::array();
    auto pno = parseCount(c.s("Pno"));
    // An unreadable province number gives an empty list, not an error.
    if (pno)
        for (const auto &r : m_db.all("SELECT id, name FROM cities WHERE province=? ORDER BY id", *pno))
            a.push_back({{"ID", r.s(0)}, {"InfoName", r.s(1)}});
    return jsonText(a);
}

// ---------------------------------------------------------------- projects and docking

json Service::getProsUser(Ctx &c) {
    if (c.user.empty()) return kMarker;
    // The same forgiving paging as in history(), but with up to 500 rows.
    int64_t pno = std::max<int64_t>(1, parseCount(c.s("Pno")).value_or(1));
    int64_t size = std::clamp<int64_t>(parseCount(c.s("size")).value_or(30), 1, 500);
    // "0" lists every project; anything else (the code page sends an empty type) lists the favourites.
    int favOnly = c.s("type") == "0" ? 0 : 1;
    std::string pname = trim(c.s("pname"));
    std::string protype = trim(c.s("protype"));
    std::string id = trim(c.s("id"));
    // The user test sits in the join, not in the WHERE clause, so projects that are no favourite
    // stay in the result with a null f.pid. That null drives both the filter and the IsCollect
    // member.
    std::string where = " FROM projects p LEFT JOIN favs f ON f.pid=p.pid AND f.user=?"
                        " WHERE (?=0 OR f.pid IS NOT NULL) AND (?='' OR p.name LIKE ? ESCAPE '\\')"
                        " AND (?='' OR CAST(p.protype AS TEXT)=?) AND (?='' OR CAST(p.pid AS TEXT)=?)";
    std::string like = likeContains(pname);
    int64_t total =
        m_db.scalar("SELECT COUNT(*)" + where, c.user, favOnly, pname, like, protype, protype, id, id);
    // Binds the same values as the count, then limit and offset. Type and id are compared as text,
    // so an id of "01" does not find project 1.
    auto rows = m_db.all("SELECT p.pid, p.name, p.protype, p.cost, p.url, p.state, p.recvmob, p.info,"
                         " f.pid IS NOT NULL" +
                             where + " ORDER BY p.pid LIMIT ? OFFSET ?",
                         c.user, favOnly, pname, like, protype, protype, id, id, size, (pno - 1) * size);
    json data = json::array();
    for (const auto &r : rows)
        data.push_back({{"PID", r.s(0)},
                        {"PName", r.s(1)},
                        {"Protype", r.s(2)},
                        {"Cost", money(r.i(3))},
                        {"PUrl", r.s(4)},
                        {"State", r.s(5)},
                        {"RecvMob", r.s(6)},
                        {"Info", r.s(7)},
                        {"IsCollect", r.i(8) ? "1" : "0"}});
    return jsonText({{"total", total}, {"data", data}});
}

// Files a new project. Replies -1 for a bad name or type, -3 for a name already in use regardless
// of case, and 1 when stored.
json Service::addProject(Ctx &c) {
    if (c.user.empty()) return kMarker;
    std::string name = trim(c.s("pro_name"));
    if (name.empty() || chars(name) > 50) return -1;
    if (m_db.scalar("SELECT COUNT(*) FROM projects WHERE lower(name)=lower(?)", name) > 0) return -3;
    auto type = parseCount(c.s("protype"));
    if (!type || *type > 2) return -1;
    // A count or cost that cannot be read falls back to 1 or 0 instead of failing; the text as
    // sent is still kept with the application.
    int64_t count = parseCount(c.s("pro_count")).value_or(1);
    int64_t cost = parseMoney(c.s("cost")).value_or(0);
    // The receiving numbers come one per line; a project lists them comma-separated.
    std::string recvmob;
    std::string recv = c.s("recvdata");
    // Walks the lines, trimming each and skipping blank ones: "a", an empty line and "b" become
    // "a,b". Setting start past the end after the last line is what stops the loop.
    for (size_t start = 0; start <= recv.size();) {
        size_t end = recv.find('\n', start);
        if (end == std::string::npos) end = recv.size();
        std::string line = trim(recv.substr(start, end - start));
        if (!line.empty()) recvmob += (recvmob.empty() ? "" : ",") + line;
        start = end + 1;
    }
    // The project waits in a state that getMobileNum does not accept. Its SMS codes default to six
    // digits (codekind 0, codelen 6).
    m_db.run(
        "INSERT INTO projects(name,protype,cost,url,state,recvmob,info,codekind,codelen,owner,pcount,msg)"
        " VALUES(?,?,?,?,'待审核',?,?,0,6,?,?,?)",
        name, *type, cost, trim(c.s("pro_address")), recvmob, c.s("pro_info"), c.user, count, c.s("pro_msg"));
    // The application itself, member for member as it arrived, for the reviewers (and the tests).
    m_db.run(
        "INSERT INTO applications(user,pid,pro_name,pro_address,pro_msg,pro_info,pro_count,protype,recvdata,"
        "cost,t_ms) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
        c.user, m_db.lastId(), c.s("pro_name"), c.s("pro_address"), c.s("pro_msg"), c.s("pro_info"),
        c.s("pro_count"), c.s("protype"), c.s("recvdata"), c.s("cost"), nowMs());
    return 1;
}

json Service::collePro(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto pid = parseCount(c.s("PID"));
    if (!pid || m_db.scalar("SELECT COUNT(*) FROM projects WHERE pid=?", *pid) == 0) return 0;
    // Adding a favourite again is ignored and still answers 1, so the call can be repeated.
    m_db.run("INSERT OR IGNORE INTO favs(user,pid) VALUES(?,?)", c.user, *pid);
    return 1;
}

json Service::delMyPro(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto pid = parseCount(c.s("PID"));
    if (!pid) return 0;
    m_db.run("DELETE FROM favs WHERE user=? AND pid=?", c.user, *pid);
    // changes() refers to the latest statement, so it must directly follow the delete. A project
    // that was no favourite gives 0.
    return m_db.changes() > 0 ? 1 : 0;
}

// Publishes an offer that resells a project at a markup. The codes are strings, with "-1" for an
// unknown project and "-3" for a bad markup or flag.
json Service::addAdjPro(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto pid = parseCount(c.s("pid"));
    auto p = pid ? m_db.one("SELECT cost FROM projects WHERE pid=?", *pid) : std::nullopt;
    if (!p) return "-1";
    auto kpr = parseMoney(c.s("kpr"));
    // The markup must lie between 10 and 9990 units, both included.
    if (!kpr || *kpr < 10 || *kpr > 9990 || !flag01(c.s("up")) || !flag01(c.s("kp"))) return "-3";
    // Neither key is stored yet when the other is drawn, but the different prefixes keep the two
    // from being equal.
    std::string uk = makeKey('U'), kk = makeKey('K');
    // The cost stored is the project's price plus the markup, 200 and 50 giving 250. It is fixed
    // here and does not follow later price changes.
    m_db.run("INSERT INTO adj(pid,owner,cost,kprice,ukey,kkey,upub,kpub,info) VALUES(?,?,?,?,?,?,?,?,?)",
             *pid, c.user, p->i(0) + *kpr, *kpr, uk, kk, c.s("up") == "1" ? 1 : 0, c.s("kp") == "1" ? 1 : 0,
             c.s("ti"));
    return "1";
}

// One page of offers as seen by `user`. `where` is pasted into the SQL, so it must be a fixed text
// from the caller; it may use the aliases a (offer), p (project), u (the viewer) and m (the
// viewer's membership).
static json adjPage(Db &db, const std::string &user, const std::string &where, const json &body,
                    bool hideKeys) {
    auto num = [&](const char *k, int64_t def) {
        // Reading the member as a string without a check is sound because call() has already
        // required these parameters as strings.
        return parseCount(body.at(k).get<std::string>()).value_or(def);
    };
    int64_t pno = std::max<int64_t>(1, num("Pno", 1));
    int64_t size = std::clamp<int64_t>(num("size", 20), 1, 200);
    std::string kw = trim(body.at("keywords").get<std::string>());
    std::string like = likeContains(kw);
    // Joining the viewer's own row to each offer lets conditions depend on the account type. The
    // membership join must match at most one row, or an offer would be listed twice; addPubAdj
    // refuses a second membership for this reason.
    std::string from = " FROM adj a JOIN projects p ON p.pid=a.pid JOIN users u ON u.name=?"
                       " LEFT JOIN adj_members m ON m.adj=a.id AND m.user=u.name WHERE " +
                       where + " AND (?='' OR p.name LIKE ? ESCAPE '\\' OR a.info LIKE ? ESCAPE '\\')";
    int64_t total = db.scalar("SELECT COUNT(*)" + from, user, kw, like, like);
    auto rows =
        db.all("SELECT a.id, a.pid, p.name, a.owner, a.cost, a.kprice, a.ukey, a.kkey, a.upub, a.kpub,"
               " a.info, m.user IS NOT NULL, lower(a.owner)=lower(u.name)" +
                   from + " ORDER BY a.id LIMIT ? OFFSET ?",
               user, kw, like, like, size, (pno - 1) * size);
    json data = json::array();
    for (const auto &r : rows) {
        // Keys are blanked for offers of other users when hideKeys is set; owners still see their
        // own.
        bool own = r.i(12) != 0;
        data.push_back({{"AdjID", r.s(0)},
                        {"PID", r.s(1)},
                        {"PName", r.s(2)},
                        {"UName", r.s(3)},
                        {"Cost", money(r.i(4))},
                        {"KPrice", money(r.i(5))},
                        {"Ukey", hideKeys && !own ? std::string() : r.s(6)},
                        {"KKey", hideKeys && !own ? std::string() : r.s(7)},
                        {"UPub", r.s(8)},
                        {"KPub", r.s(9)},
                        {"Info", r.s(10)},
                        {"isAdd", r.i(11) ? "1" : "0"}});
    }
    return jsonText({{"total", total}, {"data", data}});
}

json Service::getAdjPros(Ctx &c) {
    // For public offers the flag that counts depends on the viewer: kpub for accounts of type 1,
    // upub for the rest. Keys are hidden there but shown in the list of own offers.
    if (c.user.empty()) return kMarker;
    // itype "0": the public offers (own ones included); otherwise the caller's own offers.
    if (c.s("itype") == "0")
        return adjPage(m_db, c.user, "(CASE WHEN u.usertype=1 THEN a.kpub ELSE a.upub END)<>0", c.body, true);
    return adjPage(m_db, c.user, "lower(a.owner)=lower(u.name)", c.body, false);
}

json Service::getMyAdj(Ctx &c) {
    if (c.user.empty()) return kMarker;
    // The public flags are not tested, so an offer stays in this list after its owner has
    // withdrawn it from public view.
    return adjPage(m_db, c.user, "m.user IS NOT NULL", c.body, true);
}

// Joins a public offer. Replies 0 when it does not exist or is not public for this account type,
// -1 for the caller's own, -2 when already joined and 1 on success.
json Service::addPubAdj(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto id = parseCount(c.s("selid"));
    auto a = id ? m_db.one("SELECT a.owner, a.upub, a.kpub, u.usertype FROM adj a JOIN users u ON u.name=?"
                           " WHERE a.id=?",
                           c.user, *id)
                : std::nullopt;
    if (!a) return 0;
    if (lower(a->s(0)) == lower(c.user)) return -1;
    // The same choice of flag as in getAdjPros: an account of type 1 is refused when kpub is 0,
    // even if upub is 1.
    if ((a->i(3) == 1 ? a->i(2) : a->i(1)) == 0) return 0;
    if (m_db.scalar("SELECT COUNT(*) FROM adj_members WHERE adj=? AND user=?", *id, c.user) > 0) return -2;
    m_db.run("INSERT INTO adj_members(adj,user) VALUES(?,?)", *id, c.user);
    return 1;
}

json Service::delAdjRecord(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto id = parseCount(c.s("selid"));
    // A foreign offer gives the same 0 as a missing one.
    if (!id || m_db.scalar("SELECT COUNT(*) FROM adj WHERE id=? AND owner=?", *id, c.user) == 0) return 0;
    // The memberships go along with the offer, in one transaction, so none is left pointing at an
    // offer that is gone.
    Db::Tx tx(m_db);
    m_db.run("DELETE FROM adj_members WHERE adj=?", *id);
    m_db.run("DELETE FROM adj WHERE id=?", *id);
    tx.commit();
    return 1;
}

json Service::delMyAdj(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto id = parseCount(c.s("selid"));
    if (!id) return 0;
    // Leaves an offer by removing just the caller's membership; the offer and its other members
    // stay.
    m_db.run("DELETE FROM adj_members WHERE adj=? AND user=?", *id, c.user);
    return m_db.changes() > 0 ? 1 : 0;
}

json Service::editAdjPro(Ctx &c) {
    if (c.user.empty()) return kMarker;
    auto id = parseCount(c.s("aid"));
    if (!id || m_db.scalar("SELECT COUNT(*) FROM adj WHERE id=? AND owner=?", *id, c.user) == 0) return 0;
    std::string uk = trim(c.s("ukey")), kk = trim(c.s("kkey"));
    if (uk.empty() || kk.empty() || uk.size() > 32 || kk.size() > 32 || !flag01(c.s("upub")) ||
        !flag01(c.s("kpub")))
        return 0;
    // Each new key is looked up in both key columns, as in makeKey. The offer itself is left out,
    // so saving it with unchanged keys is allowed.
    bool ukTaken =
        m_db.scalar("SELECT COUNT(*) FROM adj WHERE id<>? AND (ukey=? OR kkey=?)", *id, uk, uk) > 0;
    bool kkTaken =
        m_db.scalar("SELECT COUNT(*) FROM adj WHERE id<>? AND (ukey=? OR kkey=?)", *id, kk, kk) > 0;
    // Codes tell the client which key to change: -1 the first, -2 the second, -3 both. Two
    // identical keys also count as -3, though no other offer uses them.
    if ((ukTaken && kkTaken) || uk == kk) return -3;
    if (ukTaken) return -1;
    if (kkTaken) return -2;
    m_db.run("UPDATE adj SET ukey=?, kkey=?, upub=?, kpub=? WHERE id=?", uk, kk, c.s("upub") == "1" ? 1 : 0,
             c.s("kpub") == "1" ? 1 : 0, *id);
    return 1;
}

// ---------------------------------------------------------------- control helpers

bool Service::inject(const std::string &number, const std::string &text, const std::string &code,
                     int64_t delayMs, std::string &error) {
    // Queues an SMS for a rented number, whoever rents it. A given text is used as it is,
    // otherwise one is built around the given code, and without either a code is generated in the
    // project's style.
    auto r =
        m_db.one("SELECT id, pid FROM rentals WHERE number=? AND active=1 ORDER BY id DESC LIMIT 1", number);
    if (!r) {
        error = "number " + number + " is not rented";
        return false;
    }
    std::string t = text;
    if (t.empty()) {
        auto p = m_db.one("SELECT name, codekind, codelen FROM projects WHERE pid=?", r->i(1));
        std::string k = code.empty()
                            ? makeCode(p ? static_cast<int>(p->i(1)) : 0, p ? static_cast<int>(p->i(2)) : 6)
                            : code;
        t = smsText(p ? p->s(0) : "验证服务", k, 0);
    }
    // A negative delay counts as none. The text is stored now and auto is 0, so getMsg delivers it
    // unchanged and does not queue a follow-up for it. Messages due earlier are still delivered
    // first.
    m_db.run("INSERT INTO inbox(rental,text,due_ms,auto) VALUES(?,?,?,0)", r->i(0), t,
             nowMs() + std::max<int64_t>(0, delayMs));
    return true;
}

// Lists the active rentals, of one user or of everybody when the name is empty. pending_sms also
// counts messages that are not due yet.
json Service::rentals(const std::string &user) {
    json a = json::array();
    for (const auto &r : m_db.all("SELECT r.id, r.number, r.user, r.pid, r.block, r.rented_ms, r.charged,"
                                  " (SELECT COUNT(*) FROM inbox i WHERE i.rental=r.id) FROM rentals r"
                                  " WHERE r.active=1 AND (?='' OR r.user=?) ORDER BY r.id",
                                  user, user))
        a.push_back({{"id", r.i(0)},
                     {"number", r.s(1)},
                     {"user", r.s(2)},
                     {"pid", r.i(3)},
                     {"block", r.i(4) != 0},
                     {"rented_ms", r.i(5)},
                     {"charged", r.i(6) != 0},
                     {"pending_sms", r.i(7)}});
    return a;
}

json Service::account(const std::string &user) {
    auto u =
        m_db.one("SELECT name, usertype, money, lockmoney, kcredit, point, phonenum, frozen, email, qq, phone"
                 " FROM users WHERE name=?",
                 user);
    // An unknown user gives JSON null, which differs from an object with empty members.
    if (!u) return nullptr;
    return {{"name", u->s(0)},           {"usertype", u->i(1)},
            {"money", money(u->i(2))},   {"lockmoney", money(u->i(3))},
            {"kcredit", money(u->i(4))}, {"point", u->i(5)},
            {"phonenum", u->i(6)},       {"frozen", u->i(7) != 0},
            {"email", u->s(8)},          {"qq", u->s(9)},
            {"phone", u->s(10)}};
}

// An empty user lists all applications, oldest first; otherwise the name is matched ignoring case.
// Count, type and cost are the strings as submitted, not the values addProject derived from them.
json Service::applications(const std::string &user) {
    json a = json::array();
    for (const auto &r :
         m_db.all("SELECT user, pid, pro_name, pro_address, pro_msg, pro_info, pro_count, protype,"
                  " recvdata, cost, t_ms FROM applications WHERE ?='' OR user=? COLLATE NOCASE"
                  " ORDER BY id",
                  user, user))
        a.push_back({{"user", r.s(0)},
                     {"pid", std::to_string(r.i(1))},
                     {"pro_name", r.s(2)},
                     {"pro_address", r.s(3)},
                     {"pro_msg", r.s(4)},
                     {"pro_info", r.s(5)},
                     {"pro_count", r.s(6)},
                     {"protype", r.s(7)},
                     {"recvdata", r.s(8)},
                     {"cost", r.s(9)},
                     {"time_ms", r.i(10)}});
    return a;
}

// The messages sendEmail recorded, in the order they were requested.
json Service::mails() {
    json a = json::array();
    for (const auto &r : m_db.all("SELECT user, email, t_ms FROM mails ORDER BY id"))
        a.push_back({{"user", r.s(0)}, {"email", r.s(1)}, {"time_ms", r.i(2)}});
    return a;
}

// Creates `count` offers for one owner, with the given users already joined. Everything is
// validated before the first write; on failure `error` is set and null returned. A count of 0 or
// less gives an empty id list.
json Service::addOffers(const std::string &owner, int64_t pid, int64_t count, bool upub, bool kpub,
                        int64_t kprice, const std::string &info, const std::vector<std::string> &joinedBy,
                        std::string &error) {
    auto user = m_db.one("SELECT name FROM users WHERE name=?", owner);
    if (!user) {
        error = "no such user: " + owner;
        return nullptr;
    }
    std::vector<std::string> members;
    for (const auto &j : joinedBy) {
        auto m = m_db.one("SELECT name FROM users WHERE name=?", j);
        // The owner cannot be a member of the offer, the same rule that addPubAdj answers with -1.
        if (!m || lower(m->s(0)) == lower(user->s(0))) {
            error = "cannot join as " + j;
            return nullptr;
        }
        members.push_back(m->s(0));
    }
    std::vector<int64_t> pids;
    for (const auto &r : m_db.all("SELECT pid FROM projects ORDER BY pid"))
        pids.push_back(r.i(0));
    auto start = std::find(pids.begin(), pids.end(), pid);
    if (start == pids.end()) {
        error = "no such project";
        return nullptr;
    }
    json ids = json::array();
    Db::Tx tx(m_db);
    for (int64_t k = 0; k < count; ++k) {
        // Walks through the projects from `pid` on and wraps around at the end: with projects 1, 2
        // and 3, a start at 2 and a count of 4, the offers go to 2, 3, 1 and 2.
        int64_t p = pids[static_cast<size_t>((start - pids.begin() + k) % static_cast<int64_t>(pids.size()))];
        auto cost = m_db.one("SELECT cost FROM projects WHERE pid=?", p);
        // Several offers get a running number after the text so they can be told apart; a single
        // one keeps it unchanged.
        std::string text = count > 1 ? info + " " + std::to_string(k + 1) : info;
        // makeKey also sees the rows inserted earlier in this transaction, so keys stay unique
        // within the batch.
        m_db.run("INSERT INTO adj(pid,owner,cost,kprice,ukey,kkey,upub,kpub,info) VALUES(?,?,?,?,?,?,?,?,?)",
                 p, user->s(0), cost->i(0) + kprice, kprice, makeKey('U'), makeKey('K'), upub ? 1 : 0,
                 kpub ? 1 : 0, text);
        // Taken before the memberships are inserted, which would replace it.
        int64_t id = m_db.lastId();
        for (const auto &m : members)
            m_db.run("INSERT INTO adj_members(adj,user) VALUES(?,?)", id, m);
        ids.push_back(id);
    }
    tx.commit();
    return {{"ids", ids}};
}

} // namespace sim
