/*
 * Creates the simulator's SQL tables and fills them with a repeatable demo world of users,
 * projects, phone numbers, orders, docking offers and history. The data comes from fixed lists and
 * index arithmetic, not random draws, so ids, prices and most times come out the same on each
 * load. loadDemo drops the old tables, calls createSchema, then inserts inside one transaction.
 * The sections of loadDemo lean on shared rules: a project's id is 1001 plus its place in the name
 * list, and projectCost turns that place into the price used by rentals, offers and spending
 * records. smsText words the messages from a project name and a code.
 */
#include "store.h"

#include "util.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace sim {

namespace {

// Statements use IF NOT EXISTS, so the script can run on a filled database without losing rows,
// but it won't add a new column to a table that already exists. INTEGER PRIMARY KEY ids are
// assigned by the database when an insert omits them. NOCASE on a user column makes comparisons
// ignore ASCII case; mails and applications lack it, so names there match exactly. Columns ending
// in _ms hold milliseconds, while orders.used_s holds seconds.
const char *kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(
  name TEXT PRIMARY KEY COLLATE NOCASE, pwd TEXT NOT NULL, safepwd TEXT NOT NULL, usertype INT NOT NULL,
  money INT NOT NULL, lockmoney INT NOT NULL DEFAULT 0, kcredit INT NOT NULL DEFAULT 0, point INT NOT NULL DEFAULT 0,
  level TEXT NOT NULL DEFAULT '', phonenum INT NOT NULL DEFAULT 5, phone TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '', qq TEXT NOT NULL DEFAULT '', frozen INT NOT NULL DEFAULT 0,
  last_withdraw TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS projects(
  pid INTEGER PRIMARY KEY, name TEXT NOT NULL, protype INT NOT NULL, cost INT NOT NULL, url TEXT NOT NULL,
  state TEXT NOT NULL, recvmob TEXT NOT NULL DEFAULT '', info TEXT NOT NULL DEFAULT '', codekind INT NOT NULL,
  codelen INT NOT NULL, owner TEXT NOT NULL DEFAULT '', pcount INT NOT NULL DEFAULT 1, msg TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS favs(user TEXT COLLATE NOCASE, pid INT, PRIMARY KEY(user, pid));
CREATE TABLE IF NOT EXISTS provinces(id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cities(id INTEGER PRIMARY KEY, province INT NOT NULL, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pool(number TEXT PRIMARY KEY, operator INT NOT NULL, province INT NOT NULL,
  city INT NOT NULL, busy INT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS rentals(id INTEGER PRIMARY KEY, number TEXT NOT NULL, user TEXT COLLATE NOCASE,
  pid INT NOT NULL, block INT NOT NULL, price INT NOT NULL, rented_ms INT NOT NULL, active INT NOT NULL,
  charged INT NOT NULL DEFAULT 0, auto_sent INT NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS rentals_number ON rentals(number, active);
CREATE TABLE IF NOT EXISTS inbox(id INTEGER PRIMARY KEY, rental INT NOT NULL, text TEXT, due_ms INT NOT NULL,
  auto INT NOT NULL);
CREATE TABLE IF NOT EXISTS blacklist(user TEXT COLLATE NOCASE, pid INT, number TEXT, PRIMARY KEY(user, pid, number));
CREATE TABLE IF NOT EXISTS sent(id INTEGER PRIMARY KEY, user TEXT COLLATE NOCASE, pid INT, mob TEXT, recvmob TEXT,
  msg TEXT, sent_ms INT, due_ms INT, final INT);
CREATE TABLE IF NOT EXISTS orders(orderno TEXT PRIMARY KEY, paytype INT NOT NULL, amount INT NOT NULL,
  payer TEXT NOT NULL, used_by TEXT, used_s INT);
CREATE TABLE IF NOT EXISTS adj(id INTEGER PRIMARY KEY, pid INT NOT NULL, owner TEXT COLLATE NOCASE, cost INT NOT NULL,
  kprice INT NOT NULL, ukey TEXT NOT NULL, kkey TEXT NOT NULL, upub INT NOT NULL, kpub INT NOT NULL, info TEXT);
CREATE TABLE IF NOT EXISTS adj_members(adj INT, user TEXT COLLATE NOCASE, PRIMARY KEY(adj, user));
CREATE TABLE IF NOT EXISTS history(id INTEGER PRIMARY KEY, user TEXT COLLATE NOCASE, kind TEXT NOT NULL,
  t_ms INT NOT NULL, sms TEXT, proname TEXT, orderno TEXT, name TEXT, money INT, alipay TEXT, type INT,
  exam_ms INT, credit INT, pid INT, mob TEXT, price INT, info TEXT);
CREATE INDEX IF NOT EXISTS history_user ON history(user, kind, t_ms);
CREATE TABLE IF NOT EXISTS mails(id INTEGER PRIMARY KEY, user TEXT, email TEXT, t_ms INT);
CREATE TABLE IF NOT EXISTS applications(id INTEGER PRIMARY KEY, user TEXT, pid INT, pro_name TEXT, pro_address TEXT,
  pro_msg TEXT, pro_info TEXT, pro_count TEXT, protype TEXT, recvdata TEXT, cost TEXT, t_ms INT);
CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v TEXT);
)SQL";

// Must name each table of kSchema. A table left out would survive loadDemo with its old rows,
// because CREATE TABLE IF NOT EXISTS skips it. Indexes need no entry, as they go with their table.
const char *kTables[] = {"users",       "projects", "favs",      "provinces", "cities",      "pool",
                         "rentals",     "inbox",    "blacklist", "sent",      "orders",      "adj",
                         "adj_members", "history",  "mails",     "meta",      "applications"};

// Position matters: entry i becomes project 1001 + i, and states, types and prices are computed
// from i as well. Append new names at the end; inserting one in the middle shifts the ids that
// favourites, offers and history refer to.
const std::vector<std::string> kProjectNames = {
    "云购商城",   "快付钱包",   "优选外卖", "乐行出行",   "星河视频",   "邻里社区",   "青橙阅读",
    "易聘招聘",   "闪电快递",   "蓝鲸游戏", "小鹿租房",   "每日鲜果",   "拾光相册",   "飞鸟旅行",
    "火锅约饭",   "橙子理财",   "云上课堂", "好运彩票",   "嘟嘟打车",   "花园电商",   "萌宠之家",
    "晨光健身",   "慢享咖啡",   "米粒直播", "书香网",     "速达物流",   "天天团购",   "微光社交",
    "蜜蜂兼职",   "悦动音乐",   "知了问答", "极客论坛",   "北极狐邮箱", "海豚网盘",   "麦田二手",
    "趣拍短视频", "蜗牛医生",   "熊猫点评", "鲸鱼保险",   "银杏金融",   "芒果票务",   "雪梨美妆",
    "梧桐婚恋",   "松鼠零食",   "竹子办公", "棉花糖漫画", "向日葵教育", "雨燕航旅",   "石榴人才",
    "苹果园超市", "橘猫游戏盒", "白鸽快讯", "喜鹊生活",   "海鸥电台",   "蜂鸟配送",   "野马汽车网",
    "山茶民宿",   "枫叶留学",   "蓝莓商城", "柠檬记账",   "闪购特卖",   "云朵输入法", "星空天气",
    "锦鲤红包"};

// A province with its cities in a fixed order, since a city's id is built from its position in the
// list.
struct Province {
    // At most two digits, because the pool numbers give it a two-digit field in an 11-digit
    // number.
    int id;
    const char *name;
    // Fewer than 100 entries, or the city ids would run into those of the next province.
    std::vector<const char *> cities;
};

const std::vector<Province> kProvinces = {
    {1, "北京", {"东城区", "西城区", "朝阳区", "海淀区"}},
    {2, "上海", {"黄浦区", "徐汇区", "浦东新区"}},
    {3, "广东", {"广州", "深圳", "东莞", "佛山"}},
    {4, "浙江", {"杭州", "宁波", "温州"}},
    {5, "江苏", {"南京", "苏州", "无锡"}},
    {6, "四川", {"成都", "绵阳", "宜宾"}},
    {7, "湖北", {"武汉", "宜昌", "襄阳"}},
    {8, "山东", {"济南", "青岛", "烟台"}},
    {9, "河南", {"郑州", "洛阳", "开封"}},
    {10, "福建", {"福州", "厦门", "泉州"}},
};

// Two number prefixes per operator: 1 电信, 2 移动, 3 联通, 4 170 virtual operators.
const std::array<std::array<const char *, 2>, 4> kPrefixes = {
    {{"189", "133"}, {"138", "139"}, {"186", "130"}, {"170", "171"}}};

// Starting point of the history times; rows are placed at whole-hour offsets from here plus a few
// milliseconds, so they don't depend on when the data is loaded.
constexpr int64_t kBaseMs = 1433116800000LL; // 2015-06-01 00:00 UTC
constexpr int64_t kHour = 3600000LL;

// Takes the list index, not the project id. Results for i >= 0 lie between 10 and 199: index 0
// gives 10, index 1 gives 47, and index 6 wraps (222 % 190 = 32) to give 42.
int64_t projectCost(int i) {
    return 10 + (i * 37) % 190;
}

} // namespace

// Picks one of six wordings by variant % 6, so a running counter cycles through them; unsigned
// keeps the remainder from going negative. The wordings differ in where the name stands and
// whether spaces surround the code, which gives a reader of codes varied input.
std::string smsText(const std::string &name, const std::string &code, unsigned variant) {
    switch (variant % 6) {
    case 0:
        // Holds a second number, the 10 minutes of validity, so the first or last digits found in
        // a text need not be the code.
        return "【" + name + "】您的验证码是" + code + "，10分钟内有效，请勿泄露给他人。";
    case 1:
        return "尊敬的用户，您正在注册" + name + "，校检码：" + code + "，如非本人操作请忽略本短信。";
    case 2:
        return "【" + name + "】激活码 " + code + " ，感谢您的注册，祝您使用愉快！";
    case 3:
        // The name appears twice and the 30 minutes follow the code, so taking the last number
        // would yield 30.
        return "您的" + name + "账号验证码为" + code + "，30分钟内有效，工作人员不会向您索取。【" + name +
               "】";
    case 4:
        return "【" + name + "】验证码：" + code + "（登录验证），请在页面中输入以完成验证。";
    default:
        return "欢迎使用" + name + "！您的手机验证码是 " + code + " ，请尽快完成注册。";
    }
}

// Repeatable: existing tables and their rows stay as they are.
void createSchema(Db &db) {
    db.execScript(kSchema);
}

// Looks at users alone and takes it to stand for the whole database, which fits loadDemo because
// it commits its inserts together. The query needs the users table, so createSchema has to run
// first.
bool hasData(Db &db) {
    return db.scalar("SELECT COUNT(*) FROM users") > 0;
}

// Destructive: whatever the tables held is discarded, including rows added while the simulator
// ran. Afterwards the database holds just the demo data.
void loadDemo(Db &db) {
    for (const char *t : kTables)
        db.execScript(std::string("DROP TABLE IF EXISTS ") + t);
    // Must follow the drops, since it would leave a surviving table untouched. Both steps come
    // before the transaction, which covers the inserts alone.
    createSchema(db);
    Db::Tx tx(db);

    // Both passwords go through makeSecret and are the same for each demo account. Columns not
    // listed, such as lockmoney and last_withdraw, take their schema defaults, and the email is
    // derived from the name.
    auto user = [&](const char *name, int type, int64_t money, int64_t kcredit, int point, const char *level,
                    int phonenum, const char *phone, const char *qq, int frozen) {
        db.run("INSERT INTO "
               "users(name,pwd,safepwd,usertype,money,kcredit,point,level,phonenum,phone,email,qq,frozen)"
               " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
               name, makeSecret("demo123456"), makeSecret("safe123456"), type, money, kcredit, point, level,
               phonenum, phone, std::string(name) + "@quorvane.example", qq, frozen);
    };
    user("demo001", 0, 10000, 0, 20, "普通会员", 10, "13912345678", "10001", 0);
    // A balance of 50 covers project 1001 (10) or 1002 (47) but not 1003 (84), which makes this
    // the account for trying out insufficient funds.
    user("demo002", 0, 50, 0, 5, "普通会员", 5, "13812345678", "10002", 0);
    user("dealer001", 1, 5000, 15000, 100, "金牌卡商", 10, "18612345678", "10003", 0);
    // The last argument sets frozen, so this is the one account that starts frozen.
    user("demo003", 0, 1000, 0, 12, "普通会员", 5, "13712345678", "10004", 1);
    // Commission balances on both sides of the client's 100 limit, one of them fractional.
    user("dealer002", 1, 2000, 15050, 30, "银牌卡商", 10, "18612345679", "10005", 0);
    // Amounts are in hundredths: 9999 is 99.99, just under the limit, while 15050 above is 150.50.
    user("dealer003", 1, 800, 9999, 15, "普通卡商", 5, "18612345670", "10006", 0);

    for (int i = 0; i < static_cast<int>(kProjectNames.size()); ++i) {
        int pid = 1001 + i;
        // In each run of eight projects the seventh gets type 1 and the eighth type 2; the others
        // are type 0. So 1007 is type 1 and 1008 is type 2.
        int protype = i % 8 == 6 ? 1 : i % 8 == 7 ? 2 : 0;
        std::string state = "正常";
        if (i == 9 || i == 23) state = "暂停";
        if (i == 17) state = "维护中";
        if (i == 31 || i == 47) state = "待审核";
        // Kind 1 means letters and digits, kind 0 digits alone. Since both values depend on i % 5,
        // kind 1 coincides with a length of 7, as for project 1004; lengths run from 4 to 8.
        int codekind = i % 5 == 3 ? 1 : 0;
        int codelen = 4 + i % 5;
        std::string recv;
        // Types 1 and 2 get two comma-separated receiving numbers, type 0 an empty string. For i =
        // 6 the result is "10690001042,10690002066".
        if (protype != 0) {
            char a[16], b[16];
            std::snprintf(a, sizeof a, "1069%07d", 1000 + i * 7);
            std::snprintf(b, sizeof b, "1069%07d", 2000 + i * 11);
            recv = std::string(a) + "," + b;
        }
        // Built from the same codelen and codekind that are stored below, so the description
        // agrees with the columns.
        std::string info = "注册" + kProjectNames[i] + "账号时使用，验证码" + std::to_string(codelen) + "位" +
                           (codekind ? "字母和数字" : "数字") + "。";
        char url[64];
        std::snprintf(url, sizeof url, "http://www.p%d.example.com/register", pid);
        db.run("INSERT INTO "
               "projects(pid,name,protype,cost,url,state,recvmob,info,codekind,codelen,owner,pcount,msg)"
               " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
               pid, kProjectNames[i], protype, projectCost(i), std::string(url), state, recv, info, codekind,
               codelen, "", 1, "");
    }
    // Chosen to cover the variants: 1007 and 1008 bring in types 1 and 2, 1010 is a paused project
    // and 1032 one awaiting approval.
    for (int pid : {1001, 1002, 1003, 1004, 1007, 1008, 1010, 1032})
        db.run("INSERT INTO favs(user,pid) VALUES('demo001',?)", pid);
    for (int pid : {1001, 1005})
        db.run("INSERT INTO favs(user,pid) VALUES('dealer001',?)", pid);
    for (int pid : {1001, 1002})
        db.run("INSERT INTO favs(user,pid) VALUES('demo002',?)", pid);

    for (const auto &p : kProvinces) {
        db.run("INSERT INTO provinces(id,name) VALUES(?,?)", p.id, p.name);
        for (size_t c = 0; c < p.cities.size(); ++c) {
            // Province 1 gets cities 101 to 104, province 10 gets 1001 to 1003.
            int cityId = p.id * 100 + static_cast<int>(c) + 1;
            db.run("INSERT INTO cities(id,province,name) VALUES(?,?,?)", cityId, p.id, p.cities[c]);
            for (int op = 1; op <= 4; ++op) {
                for (int k = 0; k < 2; ++k) {
                    char num[16];
                    // Three digits of prefix, two of province, three of city and three of suffix
                    // make 11. City 101 with operator 1 yields 18901101001 and 13301101002. City
                    // 1001 is cut to 001 by the modulo, but the province digits keep the number
                    // unique, as the primary key demands.
                    std::snprintf(num, sizeof num, "%s%02d%03d%03d", kPrefixes[op - 1][k], p.id,
                                  cityId % 1000, k + 1);
                    // The busy mark depends on an exact match with demo::kBusyNumber. If the
                    // numbering scheme changes, that constant has to change too, or no number will
                    // be busy.
                    db.run("INSERT INTO pool(number,operator,province,city,busy) VALUES(?,?,?,?,?)",
                           std::string(num), op, p.id, cityId, std::string(num) == demo::kBusyNumber ? 1 : 0);
                }
            }
        }
    }

    // An active rental of project 1001, stamped with the current time, unlike the fixed history
    // times.
    db.run("INSERT INTO rentals(number,user,pid,block,price,rented_ms,active) VALUES(?,?,?,?,?,?,1)",
           demo::kTakenNumber, "dealer001", 1001, 0, projectCost(0), nowMs());
    // Locks the price of the rental just inserted (10), so that the user's locked funds agree with
    // the active rental. Change the two together.
    db.run("UPDATE users SET lockmoney=? WHERE name='dealer001'", projectCost(0));

    db.run("INSERT INTO meta(k,v) VALUES('alipay','pay@quorvane.example')");
    db.run("INSERT INTO meta(k,v) VALUES('cft','1800012345')");

    // used_by and used_s stay NULL, which marks an order as not yet claimed; the third order below
    // has both set.
    db.run("INSERT INTO orders(orderno,paytype,amount,payer) VALUES(?,?,?,?)", demo::kValidOrder, 1, 1000,
           "张三");
    db.run("INSERT INTO orders(orderno,paytype,amount,payer) VALUES(?,?,?,?)", demo::kValidTenpayOrder, 2,
           2000, "李四");
    db.run("INSERT INTO orders(orderno,paytype,amount,payer,used_by,used_s) VALUES(?,?,?,?,?,?)",
           demo::kUsedOrder, 1, 5000, "王五", "demo002", 1446010823);

    // Stores the offer's cost as project price plus the owner's surcharge: project 1001 costs 10,
    // so a kprice of 20 gives 30. Returns the new row's id, which must be read before another
    // insert replaces it.
    auto adj = [&](int pid, const char *owner, int64_t kprice, const char *ukey, const char *kkey, int upub,
                   int kpub, const char *info) {
        db.run("INSERT INTO adj(pid,owner,cost,kprice,ukey,kkey,upub,kpub,info) VALUES(?,?,?,?,?,?,?,?,?)",
               pid, owner, projectCost(pid - 1001) + kprice, kprice, ukey, kkey, upub, kpub, info);
        return db.lastId();
    };
    // The six offers cover the four combinations of upub and kpub. The ids of two are kept because
    // demo001 joins them below, both being owned by other users.
    int64_t a1 = adj(1001, "dealer001", 20, "U7K2M9QX", "K3P8W1ZD", 1, 1, "长期稳定对接，欢迎加入");
    adj(1002, "dealer001", 10, "U4H6J2NB", "K9T5R3LC", 1, 0, "只对用户开放");
    adj(1005, "dealer001", 30, "U1Q7Z5VE", "K6Y2X8MA", 0, 0, "内部使用，不公开");
    int64_t a4 = adj(1003, "demo002", 15, "U8D3F6GS", "K2N7B4HJ", 1, 1, "价格实惠，号码充足");
    adj(1004, "demo001", 25, "U5R9T1WK", "K8L4C7PE", 1, 1, "我自己的对接");
    adj(1006, "demo002", 50, "U3M8V2YQ", "K5G1S9DU", 0, 1, "只对卡商开放");
    db.run("INSERT INTO adj_members(adj,user) VALUES(?, 'demo001')", a1);
    db.run("INSERT INTO adj_members(adj,user) VALUES(?, 'demo001')", a4);

    auto pname = [&](int i) { return kProjectNames[static_cast<size_t>(i) % kProjectNames.size()]; };
    // demo001 has more than one page (30) of every kind; dealer001 a few of each. Times carry milliseconds
    // (the first SMS is at midnight exactly), as the service's own clock gives them.
    auto frac = [](int i) { return static_cast<int64_t>((i * 379) % 1000); };
    // Uses UTC through gmtime_r, so the date doesn't vary with the host's time zone.
    auto ymd = [](int64_t ms) {
        std::time_t t = static_cast<std::time_t>(ms / 1000);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char b[16];
        std::strftime(b, sizeof b, "%Y%m%d", &tm);
        return std::string(b);
    };
    // These rows are a display history alone: they don't add up to the money or kcredit set above,
    // and inserting them changes no balance.
    for (const char *who : {"demo001", "dealer001"}) {
        bool dealer = std::string(who) == "dealer001";
        int msgs = dealer ? 8 : 35;
        for (int i = 0; i < msgs; ++i) {
            // Steps of 3 visit all of the first 20 projects before repeating, as 3 and 20 share no
            // factor.
            int pi = (i * 3) % 20;
            char mob[16];
            std::snprintf(mob, sizeof mob, "1380110%04d", 1000 + i);
            char code[8];
            // Spreads the codes without randomness: 1234, 9153, 7072. The padding matters at i =
            // 5, where 829 becomes "0829".
            std::snprintf(code, sizeof code, "%04d", (i * 7919 + 1234) % 10000);
            db.run("INSERT INTO history(user,kind,t_ms,sms,proname,mob,pid) VALUES(?,?,?,?,?,?,?)", who,
                   "msg", kBaseMs + i * 7 * kHour + frac(i), smsText(pname(pi), code, static_cast<unsigned>(i)),
                   pname(pi), std::string(mob), 1001 + pi);
        }
        for (int i = 0; i < (dealer ? 12 : 40); ++i) {
            // Steps of 5 reach just four projects: 1001, 1006, 1011 and 1016. The price stored is
            // that project's own cost.
            int pi = (i * 5) % 20;
            db.run("INSERT INTO history(user,kind,t_ms,pid,price,info,proname) VALUES(?,?,?,?,?,?,?)", who,
                   "spend", kBaseMs + i * 11 * kHour + frac(i + 1), 1001 + pi, projectCost(pi),
                   "获取验证码扣费", pname(pi));
        }
        for (int i = 0; i < (dealer ? 3 : 33); ++i) {
            // One deposit each nine days, at 10:00 UTC plus the milliseconds, beginning two days
            // after the base.
            int64_t t = kBaseMs + (i * 9 + 2) * 24 * kHour + 10 * kHour + frac(i + 2);
            char serial[8];
            std::snprintf(serial, sizeof serial, "%06d", 100 + i);
            // The order number starts with the date of the row's own time and ends in the serial,
            // so the first is dated 20150603 and ends in 000100. Both users get the same numbers
            // for their first three rows, which is allowed because history has no unique key on
            // orderno.
            db.run("INSERT INTO history(user,kind,t_ms,orderno,name,money) VALUES(?,?,?,?,?,?)", who, "deposit",
                   t, ymd(t) + "00040011100430018" + serial, who, (i % 5 + 1) * 5000);
        }
        for (int i = 0; i < (dealer ? 5 : 35); ++i) {
            int pi = i % 20;
            // Credits run from 5 to 23 in steps of 3, repeating after seven rows.
            db.run("INSERT INTO history(user,kind,t_ms,pid,credit,mob,proname) VALUES(?,?,?,?,?,?,?)", who,
                   "carper", kBaseMs + (i * 13 + 5) * kHour + frac(i + 3), 1001 + pi, 5 + (i % 7) * 3,
                   "13801101002", pname(pi));
        }
        for (int i = 0; i < (dealer ? 3 : 33); ++i) {
            // Both row counts, 3 and 33, are multiples of three, which is what makes the newest
            // row a refused one; keep that when changing them.
            int type = i % 3; // 0 pending, 1 done, 2 refused; the newest is refused, the third newest pending
            // A pending request stores 0 as its exam time and an empty note. The others are
            // examined on the next day at 15:00, about 30 hours after the request at 9:00.
            db.run(
                "INSERT INTO history(user,kind,t_ms,money,alipay,type,exam_ms,info) VALUES(?,?,?,?,?,?,?,?)",
                who, "withdraw", kBaseMs + (i * 10 + 3) * 24 * kHour + 9 * kHour + frac(i + 4),
                (i % 4 + 1) * 10000, std::string(who) + "@alipay.example", type,
                type == 0 ? int64_t(0) : kBaseMs + (i * 10 + 4) * 24 * kHour + 15 * kHour + frac(i + 5),
                type == 2   ? "账户信息不符"
                : type == 1 ? "已打款"
                            : "");
        }
        for (int i = 0; i < (dealer ? 3 : 33); ++i) {
            db.run("INSERT INTO history(user,kind,t_ms,credit,name,info) VALUES(?,?,?,?,?,?)", who, "myper",
                   kBaseMs + (i * 17 + 9) * kHour + frac(i + 6), 12 + (i % 5) * 4, "demo002", "下线消费分成");
        }
    }
    // Has to stay after the last insert, so that the demo data is stored as a whole.
    tx.commit();
}

} // namespace sim
