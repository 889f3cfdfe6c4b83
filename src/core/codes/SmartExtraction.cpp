#include "core/codes/SmartExtraction.h"

#include <QVarLengthArray>
#include <algorithm>
#include <climits>

// How the choice is made. The candidates are the code-like tokens of the text, less those that stand in a
// sender signature, an address, a date, a time, an amount or a masked number, after a label (尾号, 订单号,
// 电话, "ending in", "order") or before a unit (分钟, 秒, 元, %, "minutes"). Each is scored against every
// keyword near it: the keyword's weight (the user's first, then the common ones, then words that only hint at
// a code, like 登录 or "verify"), less the distance and a toll for each sentence end, line break, comma or
// other candidate in between, plus what its shape says (4 to 8 digits, or letters mixed with digits). The
// best score above a floor is the code; with no keyword near, there is none.

namespace qv::codes {
namespace {

constexpr qsizetype kMaxSignature = 24; // longer bracketed parts are text, not a sender's name
constexpr int kUserWeight = 100;
constexpr int kStrongWeight = 80;
constexpr int kCodeWordWeight = 75; // the bare word "code": it also names promotions and postcodes
constexpr int kHintWeight = 50;
constexpr int kMaxGap = 60; // characters between keyword and code, blanks counted once
constexpr int kFloor = 25;
constexpr int kMaxOccurrences = 32; // of one keyword

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
bool isLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
bool isAlnum(QChar c) {
    return isDigit(c) || isLetter(c);
}
bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// Full-width digits, letters, blank and dash as their plain forms: one character for one, so that places in
// the plain text are places in the text as given.
QString plainForms(const QString &text) {
    QString s = text.left(kMaxSearched);
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(u'0' + (u - 0xFF10));
        else if (u >= 0xFF21 && u <= 0xFF3A)
            c = QChar(u'A' + (u - 0xFF21));
        else if (u >= 0xFF41 && u <= 0xFF5A)
            c = QChar(u'a' + (u - 0xFF41));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u == 0xFF0D)
            c = QLatin1Char('-');
    }
    return s;
}

bool allAlnum(QStringView v) {
    if (v.isEmpty()) return false;
    for (QChar c : v)
        if (!isAlnum(c)) return false;
    return true;
}

// Does a Latin word (or phrase) stand at `at` as a word of its own?
bool wordAt(const QString &s, qsizetype at, qsizetype len) {
    if (at > 0 && isLetter(s[at - 1])) return false;
    const qsizetype end = at + len;
    return end >= s.size() || !isLetter(s[end]);
}

bool endsWithWord(const QString &s, qsizetype end, QStringView word) {
    const qsizetype at = end - word.size();
    if (word.isEmpty() || at < 0) return false;
    if (QStringView(s).mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    if (!isLetter(word.front())) return true;
    return at == 0 || !isLetter(s[at - 1]);
}

struct Keyword {
    QString text;
    int weight;
    bool latin;
};

const QStringList &strongKeywords() {
    static const QStringList k{QStringLiteral("验证码"),
                               QStringLiteral("校验码"),
                               QStringLiteral("校检码"),
                               QStringLiteral("效验码"),
                               QStringLiteral("动态码"),
                               QStringLiteral("确认码"),
                               QStringLiteral("动态密码"),
                               QStringLiteral("短信码"),
                               QStringLiteral("登录码"),
                               QStringLiteral("登陆码"),
                               QStringLiteral("安全码"),
                               QStringLiteral("认证码"),
                               QStringLiteral("授权码"),
                               QStringLiteral("临时密码"),
                               QStringLiteral("随机码"),
                               QStringLiteral("动态口令"),
                               QStringLiteral("口令"),
                               QStringLiteral("激活码"),
                               QStringLiteral("识别码"),
                               QStringLiteral("验证代码"),
                               QStringLiteral("取件码"),
                               QStringLiteral("取货码"),
                               QStringLiteral("提货码"),
                               QStringLiteral("取票码"),
                               QStringLiteral("通行码"),
                               QStringLiteral("核销码"),
                               QStringLiteral("交易码"),
                               QStringLiteral("一次性密码"),
                               QStringLiteral("驗證碼"),
                               QStringLiteral("認證碼"),
                               QStringLiteral("動態碼"),
                               QStringLiteral("確認碼"),
                               QStringLiteral("校驗碼"),
                               QStringLiteral("動態密碼"),
                               QStringLiteral("臨時密碼"),
                               QStringLiteral("安全碼"),
                               QStringLiteral("verification code"),
                               QStringLiteral("verify code"),
                               QStringLiteral("validation code"),
                               QStringLiteral("security code"),
                               QStringLiteral("confirmation code"),
                               QStringLiteral("login code"),
                               QStringLiteral("sign-in code"),
                               QStringLiteral("access code"),
                               QStringLiteral("auth code"),
                               QStringLiteral("authentication code"),
                               QStringLiteral("authorization code"),
                               QStringLiteral("one-time password"),
                               QStringLiteral("one time password"),
                               QStringLiteral("one-time passcode"),
                               QStringLiteral("one-time code"),
                               QStringLiteral("temporary password"),
                               QStringLiteral("passcode"),
                               QStringLiteral("recovery key"),
                               QStringLiteral("security key"),
                               QStringLiteral("access key"),
                               QStringLiteral("OTP"),
                               QStringLiteral("PIN")};
    return k;
}

// Words that only hint at a code: taken when nothing better is near.
const QStringList &hintKeywords() {
    static const QStringList k{
        QStringLiteral("验证"),         QStringLiteral("校验"),           QStringLiteral("登录"),
        QStringLiteral("驗證"),         QStringLiteral("登錄"),           QStringLiteral("密碼"),
        QStringLiteral("註冊"),         QStringLiteral("登陆"),           QStringLiteral("注册"),
        QStringLiteral("确认"),         QStringLiteral("认证"),           QStringLiteral("密码"),
        QStringLiteral("verify"),       QStringLiteral("verification"),   QStringLiteral("confirm"),
        QStringLiteral("login"),        QStringLiteral("log in"),         QStringLiteral("sign in"),
        QStringLiteral("sign-in"),      QStringLiteral("password"),       QStringLiteral("2FA"),
        QStringLiteral("激活"),         QStringLiteral("核验"),           QStringLiteral("绑定"),
        QStringLiteral("activate"),     QStringLiteral("activation"),     QStringLiteral("register"),
        QStringLiteral("registration"), QStringLiteral("sign up"),        QStringLiteral("sign-up"),
        QStringLiteral("signup"),       QStringLiteral("reset"),          QStringLiteral("two-factor"),
        QStringLiteral("authenticate"), QStringLiteral("authentication"), QStringLiteral("approve"),
        QStringLiteral("authorize"),    QStringLiteral("authorise"),      QStringLiteral("授权"),
        QStringLiteral("密钥")};
    return k;
}

// "code" after one of these names something else.
bool otherCode(const QString &s, qsizetype at) {
    static const QStringView before[] = {u"promo",    u"promotional", u"coupon",     u"discount", u"gift",
                                         u"referral", u"invite",      u"invitation", u"voucher",  u"qr",
                                         u"zip",      u"postal",      u"area",       u"country",  u"error",
                                         u"offer",    u"bonus"};
    qsizetype e = at;
    while (e > 0 && (isBlank(s[e - 1]) || s[e - 1] == QLatin1Char('-')))
        --e;
    for (QStringView w : before)
        if (endsWithWord(s, e, w)) return true;
    return false;
}

// An advertisement's code is an offer, not a verification: in one, only the plain keywords count.
bool isAdvert(const QString &s) {
    static const QStringView marks[] = {u"% off", u"%off", u" off your", u"discount", u"coupon", u"promo",
                                        u"优惠",  u"折扣", u"红包",      u"满减",     u"领券",   u"回T退订"};
    for (QStringView m : marks)
        if (s.contains(m, Qt::CaseInsensitive)) return true;
    return false;
}

// Labels after which a number is something else: a card's tail, an order, a phone, an amount.
bool labelledBefore(const QString &s, qsizetype start, const QList<Keyword> &keys) {
    static const QStringView cjk[] = {
        u"号",   u"号码",   u"订单",   u"电话",  u"热线",  u"客服", u"致电", u"拨打", u"金额", u"余额",
        u"积分", u"航班",   u"车次",   u"流水",  u"编号",  u"编码", u"尾数", u"座位", u"房间", u"快递",
        u"运单", u"消费",   u"支出",   u"收入",  u"转账",  u"充值", u"退款", u"合计", u"共计", u"第",
        u"¥",    u"￥",     u"$",      u"€",     u"£",     u"手机", u"账户", u"帐户", u"卡",   u"价格",
        u"代码", u"后四位", u"末四位", u"后4位", u"末4位", u"拨",   u"联系", u"咨询", u"用户", u"用户名",
        u"昵称", u"短号",   u"传真",   u"回复",  u"工单"};
    static const QStringView latin[] = {u"ending in",
                                        u"ending with",
                                        u"ending",
                                        u"ends in",
                                        u"ends with",
                                        u"order",
                                        u"ref",
                                        u"reference",
                                        u"booking",
                                        u"ticket",
                                        u"flight",
                                        u"account",
                                        u"acct",
                                        u"card",
                                        u"invoice",
                                        u"tracking",
                                        u"member",
                                        u"customer",
                                        u"call",
                                        u"tel",
                                        u"phone",
                                        u"hotline",
                                        u"no",
                                        u"number",
                                        u"id",
                                        u"gate",
                                        u"room",
                                        u"seat",
                                        u"RMB",
                                        u"USD",
                                        u"INR",
                                        u"Rs",
                                        u"digits",
                                        u"call us on",
                                        u"call us at",
                                        u"contact",
                                        u"contact us at",
                                        u"contact us on",
                                        u"dial",
                                        u"username",
                                        u"user",
                                        u"fax",
                                        u"at",
                                        u"to",
                                        u"from",
                                        u"reply",
                                        u"request",
                                        u"case",
                                        u"claim",
                                        u"application",
                                        u"transaction",
                                        u"txn",
                                        u"payment",
                                        u"receipt",
                                        u"package",
                                        u"parcel",
                                        u"shipment"};
    qsizetype e = start;
    auto skipGap = [&] {
        while (e > 0) {
            const char16_t u = s[e - 1].unicode();
            if (u <= 0x20 || u == u':' || u == 0xFF1A || u == u'#' || u == u'.' || u == u'为' || u == u'是')
                --e;
            else
                break;
        }
    };
    skipGap();
    if (endsWithWord(s, e, u"is")) {
        e -= 2;
        skipGap();
    }
    // A keyword is no label, also where it ends like one (验证代码, 卡验证码, or a keyword of the user's).
    for (const Keyword &k : keys)
        if (k.weight > kHintWeight && endsWithWord(s, e, k.text)) return false;
    for (QStringView l : cjk)
        if (e >= l.size() && QStringView(s).mid(e - l.size(), l.size()) == l) return true;
    for (QStringView l : latin)
        if (endsWithWord(s, e, l)) return true;
    return false;
}

// Units after which a number is a period, an amount or a count.
bool unitAfter(const QString &s, qsizetype end) {
    static const QStringView cjk[] = {u"分钟", u"分", u"秒", u"小时", u"天", u"日",  u"月", u"年",
                                      u"周",   u"元", u"块", u"角",   u"万", u"千",  u"%",  u"％",
                                      u"次",   u"位", u"个", u"条",   u"笔", u"张",  u"折", u"期",
                                      u"号",   u"楼", u"层", u"岁",   u"倍", u"公里"};
    static const QStringView latin[] = {u"min",    u"mins",    u"minute",  u"minutes", u"sec", u"secs",
                                        u"second", u"seconds", u"hour",    u"hours",   u"hr",  u"hrs",
                                        u"day",    u"days",    u"percent", u"am",      u"pm",  u"USD",
                                        u"RMB",    u"yuan",    u"points",  u"GB",      u"MB",  u"km"};
    qsizetype i = end;
    if (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    const QStringView rest = QStringView(s).mid(i);
    for (QStringView u : cjk)
        if (rest.startsWith(u)) return true;
    for (QStringView u : latin)
        if (rest.startsWith(u, Qt::CaseInsensitive) && wordAt(s, i, u.size())) return true;
    return false;
}

// A token glued to letters as a unit ("5min", "60s", "24h") is a quantity.
bool isQuantity(QStringView t) {
    qsizetype d = 0;
    while (d < t.size() && isDigit(t[d]))
        ++d;
    if (d == 0 || d == t.size()) return false;
    static const QStringView units[] = {u"s", u"sec", u"secs", u"min", u"mins", u"m",  u"h",  u"hr", u"hrs",
                                        u"d", u"gb",  u"mb",   u"kb",  u"k",    u"km", u"kg", u"x"};
    const QStringView tail = t.mid(d);
    for (QStringView u : units)
        if (tail.compare(u, Qt::CaseInsensitive) == 0) return true;
    return tail.compare(u"st", Qt::CaseInsensitive) == 0 || tail.compare(u"nd", Qt::CaseInsensitive) == 0 ||
           tail.compare(u"rd", Qt::CaseInsensitive) == 0 || tail.compare(u"th", Qt::CaseInsensitive) == 0 ||
           tail.compare(u"am", Qt::CaseInsensitive) == 0 || tail.compare(u"pm", Qt::CaseInsensitive) == 0;
}

// A word with a small number after it ("SAVE20", "iOS17", "Win10") names an offer or a model.
// So does a lower-case word with any number after it ("user2026", "room101").
bool isWordNumber(QStringView t) {
    qsizetype l = 0;
    bool lower = true;
    while (l < t.size() && isLetter(t[l])) {
        lower = lower && t[l].unicode() >= u'a';
        ++l;
    }
    if (l < 3) return false;
    const qsizetype digits = t.size() - l;
    if (digits < 1 || (digits > 2 && !lower)) return false;
    for (qsizetype i = l; i < t.size(); ++i)
        if (!isDigit(t[i])) return false;
    return true;
}

// Letters then digits, each in one block ("ABC1234"): less like a code than a mix.
bool isBlocks(QStringView t) {
    qsizetype l = 0;
    while (l < t.size() && isLetter(t[l]))
        ++l;
    if (l < 3) return false;
    for (qsizetype i = l; i < t.size(); ++i)
        if (!isDigit(t[i])) return false;
    return true;
}

enum class Kind { Digits, Letters, Mixed };

struct Token {
    qsizetype start = 0;
    qsizetype end = 0;
    QString code;
    Kind kind = Kind::Digits;
    bool listed = false;   // code-like: offered to the user
    bool eligible = false; // may be chosen
    int shape = 0;
};

struct Scan {
    QString s;                        // plain forms, bounded
    QVarLengthArray<bool, 512> aside; // signatures and addresses
    QList<Token> tokens;
};

void setAside(Scan &t, qsizetype from, qsizetype to) {
    for (qsizetype i = qMax<qsizetype>(from, 0); i < to && i < t.aside.size(); ++i)
        t.aside[i] = true;
}

// Sender signatures: a bracketed sender number at the start, 【…】 at the start or end whatever it holds
// (unless it follows its keyword: "验证码为【482917】"), [...] there unless it holds a code alone, and a
// 【…】 naming a sender anywhere.
void markSignatures(Scan &t, const QList<Keyword> &keys) {
    const QString &s = t.s;
    qsizetype a = 0;
    if (s.contains(QStringLiteral("[发送号码"))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            setAside(t, 0, close + 1);
            a = close + 1;
        }
    }
    qsizetype b = s.size();
    auto isOpen = [](QChar c) { return c == QChar(0x3010) || c == QLatin1Char('[') || c == QChar(0xFF3B); };
    auto closeOf = [](QChar open) {
        return open == QChar(0x3010)      ? QChar(0x3011)
               : open == QLatin1Char('[') ? QLatin1Char(']')
                                          : QChar(0xFF3D);
    };
    auto openOf = [](QChar close) {
        return close == QChar(0x3011)      ? QChar(0x3010)
               : close == QLatin1Char(']') ? QLatin1Char('[')
                                           : QChar(0xFF3B);
    };
    auto signature = [&](QChar open, QStringView inner) {
        if (inner.isEmpty() || inner.size() > kMaxSignature) return false;
        // 【验证码】 heads the code; it names no sender.
        for (const Keyword &k : keys)
            if (k.weight > kHintWeight && inner.compare(k.text, Qt::CaseInsensitive) == 0) return false;
        return open == QChar(0x3010) || !allAlnum(inner);
    };
    auto afterKeyword = [&](qsizetype open) {
        qsizetype e = open;
        while (e > 0 && (isBlank(s[e - 1]) || s[e - 1] == QLatin1Char(':') || s[e - 1] == QChar(0xFF1A) ||
                         s[e - 1] == QChar(u'为') || s[e - 1] == QChar(u'是')))
            --e;
        for (const Keyword &k : keys)
            if (k.weight > kHintWeight && endsWithWord(s, e, k.text)) return true;
        return false;
    };
    for (bool changed = true; changed;) {
        changed = false;
        while (a < b && isBlank(s[a]))
            ++a;
        while (b > a && isBlank(s[b - 1]))
            --b;
        if (a >= b) break;
        if (isOpen(s[a])) {
            const qsizetype close = s.indexOf(closeOf(s[a]), a + 1);
            if (close > a && close < b - 1 && signature(s[a], QStringView(s).mid(a + 1, close - a - 1))) {
                setAside(t, a, close + 1);
                a = close + 1;
                changed = true;
                continue;
            }
        }
        const QChar last = s[b - 1];
        if (b - 1 > a && (last == QChar(0x3011) || last == QLatin1Char(']') || last == QChar(0xFF3D))) {
            const qsizetype open = s.lastIndexOf(openOf(last), b - 2);
            const QStringView inner = QStringView(s).mid(open + 1, b - 2 - open);
            if (open > a && signature(s[open], inner) && !(allAlnum(inner) && afterKeyword(open))) {
                setAside(t, open, b);
                b = open;
                changed = true;
            }
        }
    }
    // A 【…】 inside the text that names someone (neither a code standing alone nor a keyword with its code).
    for (qsizetype i = s.indexOf(QChar(0x3010), a); i >= 0 && i < b; i = s.indexOf(QChar(0x3010), i + 1)) {
        const qsizetype close = s.indexOf(QChar(0x3011), i + 1);
        if (close < 0 || close - i - 1 > kMaxSignature) continue;
        const QStringView inner = QStringView(s).mid(i + 1, close - i - 1);
        if (inner.isEmpty() || allAlnum(inner)) continue;
        bool holdsKeyword = false;
        for (const Keyword &k : keys)
            holdsKeyword =
                holdsKeyword || (k.weight > kHintWeight && inner.contains(k.text, Qt::CaseInsensitive));
        if (!holdsKeyword) setAside(t, i, close + 1);
    }
}

bool isUrlChar(QChar c) {
    if (isAlnum(c)) return true;
    switch (c.unicode()) {
    case u'.':
    case u'_':
    case u'~':
    case u':':
    case u'/':
    case u'?':
    case u'#':
    case u'=':
    case u'&':
    case u'%':
    case u'+':
    case u'@':
    case u'-':
        return true;
    default:
        return false;
    }
}

// Addresses and e-mail addresses: their digits are never the code.
void markAddresses(Scan &t) {
    static const QStringView tlds[] = {u"com", u"cn",  u"net",  u"org",  u"io",   u"me",      u"cc",
                                       u"co",  u"app", u"xyz",  u"top",  u"info", u"biz",     u"edu",
                                       u"gov", u"vip", u"shop", u"link", u"ly",   u"example", u"hk"};
    const QString &s = t.s;
    qsizetype i = 0;
    while (i < s.size()) {
        if (!isUrlChar(s[i])) {
            ++i;
            continue;
        }
        qsizetype e = i;
        while (e < s.size() && isUrlChar(s[e]))
            ++e;
        const QStringView run = QStringView(s).mid(i, e - i);
        bool address = run.contains(u"://") || run.startsWith(u"www.", Qt::CaseInsensitive);
        if (!address) {
            const qsizetype at = run.indexOf(QLatin1Char('@'));
            if (at >= 0 && run.indexOf(QLatin1Char('.'), at) > at) address = true;
        }
        if (!address) {
            // host.tld, followed by a path or by nothing.
            for (qsizetype d = run.indexOf(QLatin1Char('.')); d > 0 && !address;
                 d = run.indexOf(QLatin1Char('.'), d + 1)) {
                qsizetype l = d + 1;
                while (l < run.size() && isLetter(run[l]))
                    ++l;
                const QStringView tld = run.mid(d + 1, l - d - 1);
                if (l < run.size() && run[l] != QLatin1Char('/') && run[l] != QLatin1Char('.')) continue;
                bool hostHasLetter = false;
                for (qsizetype k = 0; k < d; ++k)
                    hostHasLetter = hostHasLetter || isLetter(run[k]);
                if (!hostHasLetter) continue;
                for (QStringView known : tlds)
                    if (tld.compare(known, Qt::CaseInsensitive) == 0) address = true;
            }
        }
        if (address) setAside(t, i, e);
        i = e;
    }
}

struct Run {
    qsizetype start;
    qsizetype end;
    Kind kind;
};

QList<Run> runsOf(const QString &s) {
    QList<Run> runs;
    qsizetype i = 0;
    while (i < s.size()) {
        if (!isAlnum(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool digit = false, letter = false;
        while (i < s.size() && isAlnum(s[i])) {
            digit = digit || isDigit(s[i]);
            letter = letter || isLetter(s[i]);
            ++i;
        }
        // A keyword written against its code ("code482913", "OTP:" aside): the digits stand alone.
        if (digit && letter) {
            qsizetype l = start;
            while (l < i && isLetter(s[l]))
                ++l;
            bool digitsAfter = l < i;
            for (qsizetype k = l; k < i; ++k)
                digitsAfter = digitsAfter && isDigit(s[k]);
            const QStringView word = QStringView(s).mid(start, l - start);
            static const QStringView glued[] = {u"code", u"otp", u"pin", u"passcode"};
            bool keyword = false;
            for (QStringView g : glued)
                keyword = keyword || word.compare(g, Qt::CaseInsensitive) == 0;
            if (digitsAfter && keyword) {
                runs.append({start, l, Kind::Letters});
                runs.append({l, i, Kind::Digits});
                continue;
            }
        }
        runs.append({start, i, digit && letter ? Kind::Mixed : digit ? Kind::Digits : Kind::Letters});
    }
    return runs;
}

bool joiner(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('-');
}

// The digits of the run of digits that ends before `end` (or begins at `start`).
qsizetype digitsBefore(const QString &s, qsizetype end) {
    qsizetype n = 0;
    while (end - n > 0 && isDigit(s[end - n - 1]))
        ++n;
    return n;
}
qsizetype digitsFrom(const QString &s, qsizetype start) {
    qsizetype n = 0;
    while (start + n < s.size() && isDigit(s[start + n]))
        ++n;
    return n;
}

// Digits glued to other digits by a point, colon or slash (an amount, a time, a date, a version), or by a
// comma that separates thousands ("3,512"; "482913,5分钟" is a code and a period).
bool inNumber(const QString &s, qsizetype start, qsizetype end) {
    auto sep = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('/');
    };
    if (start >= 2 && sep(s[start - 1]) && isDigit(s[start - 2])) return true;
    if (end + 1 < s.size() && sep(s[end]) && isDigit(s[end + 1])) return true;
    auto thousands = [&](qsizetype comma) { // digits on both sides, three after, at most three before
        return comma > 0 && comma + 1 < s.size() && s[comma] == QLatin1Char(',') &&
               digitsFrom(s, comma + 1) == 3 && digitsBefore(s, comma) >= 1 && digitsBefore(s, comma) <= 3;
    };
    if (start >= 1 && thousands(start - 1)) return true;
    if (thousands(end)) return true;
    // A masked number: 138****5678.
    if (start >= 1 && s[start - 1] == QLatin1Char('*')) return true;
    if (end < s.size() && s[end] == QLatin1Char('*')) return true;
    return false;
}

void scanTokens(Scan &t, const QList<Keyword> &keys) {
    const QString &s = t.s;
    const QList<Run> runs = runsOf(s);
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        // Digit groups joined by single blanks or dashes: two groups of 3 or 4 make one code; longer chains
        // (phone numbers, dates, card numbers) and other dashed pairs are no code at all.
        if (run.kind == Kind::Digits) {
            qsizetype last = r;
            bool mixedJoiners = false;
            QChar j;
            while (last + 1 < runs.size() && runs[last + 1].kind == Kind::Digits &&
                   runs[last + 1].start == runs[last].end + 1 && joiner(s[runs[last].end])) {
                mixedJoiners = mixedJoiners || (!j.isNull() && s[runs[last].end] != j);
                j = s[runs[last].end];
                ++last;
            }
            if (last > r) {
                const qsizetype groups = last - r + 1;
                auto size = [&](qsizetype k) { return runs[k].end - runs[k].start; };
                auto groupOk = [&](qsizetype k) { return size(k) >= 3 && size(k) <= 4; };
                // "(555) 010-0199" is a phone number.
                qsizetype before = run.start;
                while (before > 0 && isBlank(s[before - 1]))
                    --before;
                const bool areaCode = before > 0 && s[before - 1] == QLatin1Char(')');
                const bool split = groups == 2 && groupOk(r) && groupOk(last) && !areaCode;
                if (split) {
                    Token tok;
                    tok.start = run.start;
                    tok.end = runs[last].end;
                    tok.code = s.mid(run.start, size(r)) + s.mid(runs[last].start, size(last));
                    tok.kind = Kind::Digits;
                    tok.listed = true;
                    tok.eligible = !inNumber(s, tok.start, tok.end) && !labelledBefore(s, tok.start, keys) &&
                                   !unitAfter(s, tok.end);
                    tok.shape = 10;
                    t.tokens.append(tok);
                    r = last;
                    continue;
                }
                // One long number written in groups ("0755-8866 2211", "95105 8888", a date): none of its
                // groups is a code. A code and a small number after it ("482913 5分钟") stay apart.
                const bool number =
                    groups >= 3 || mixedJoiners || j == QLatin1Char('-') || (size(r) >= 3 && size(last) >= 3);
                if (number) {
                    for (qsizetype k = r; k <= last; ++k) {
                        if (size(k) < 4 || size(k) > 10) continue;
                        Token tok;
                        tok.start = runs[k].start;
                        tok.end = runs[k].end;
                        tok.code = s.mid(tok.start, size(k));
                        tok.listed = true;
                        t.tokens.append(tok);
                    }
                    r = last;
                    continue;
                }
            }
        }
        const qsizetype n = run.end - run.start;
        const QStringView text = QStringView(s).mid(run.start, n);
        Token tok;
        tok.start = run.start;
        tok.end = run.end;
        tok.code = text.toString();
        tok.kind = run.kind;
        if (run.kind == Kind::Digits) {
            // Fewer than 4 digits is a count, a price or an area code; 9 or 10 only when nothing else fits.
            if (n < 4 || n > 10) continue;
            tok.listed = true;
            tok.eligible = true;
            tok.shape = n <= 8 ? 10 : -25;
        } else if (run.kind == Kind::Mixed) {
            if (n < 4 || n > 8 || isQuantity(text)) continue;
            tok.listed = true;
            tok.eligible = !isWordNumber(text);
            bool lower = false;
            for (QChar c : text)
                lower = lower || (c.unicode() >= u'a' && c.unicode() <= u'z');
            tok.shape = (lower ? -2 : 6) - (isBlocks(text) ? 20 : 0);
        } else {
            continue; // a word is never a code
        }
        if (tok.eligible)
            tok.eligible = !inNumber(s, tok.start, tok.end) && !labelledBefore(s, tok.start, keys) &&
                           !unitAfter(s, tok.end);
        t.tokens.append(tok);
    }
    // Nothing set aside is a candidate.
    for (Token &tok : t.tokens)
        for (qsizetype i = tok.start; i < tok.end && tok.eligible; ++i)
            if (t.aside[i]) tok.eligible = false;
}

QList<Keyword> keywordList(const QStringList &userKeys) {
    QList<Keyword> keys;
    auto latin = [](const QString &k) { return !k.isEmpty() && k.front().unicode() < 0x80; };
    int rank = 0;
    for (const QString &k : userKeys) {
        if (k.isEmpty()) continue;
        keys.append({k, kUserWeight - qMin(rank++, 9), latin(k)});
    }
    for (const QString &k : strongKeywords())
        keys.append({k, kStrongWeight, latin(k)});
    keys.append({QStringLiteral("code"), kCodeWordWeight, true});
    for (const QString &k : hintKeywords())
        keys.append({k, kHintWeight, latin(k)});
    return keys;
}

struct Occurrence {
    qsizetype start;
    qsizetype end;
    int weight;
};

QList<Occurrence> occurrences(const Scan &t, const QList<Keyword> &keys) {
    const QString &s = t.s;
    const bool advert = isAdvert(s);
    QList<Occurrence> found;
    for (const Keyword &k : keys) {
        const bool user = k.weight > kStrongWeight;
        if (advert && !user && (k.weight <= kCodeWordWeight)) continue;
        int count = 0;
        for (qsizetype at = s.indexOf(k.text, 0, k.latin ? Qt::CaseInsensitive : Qt::CaseSensitive);
             at >= 0 && count < kMaxOccurrences;
             at = s.indexOf(k.text, at + 1, k.latin ? Qt::CaseInsensitive : Qt::CaseSensitive)) {
            if (k.latin && isLetter(k.text.front()) && !wordAt(s, at, k.text.size())) continue;
            if (t.aside[at]) continue;
            if (k.text.compare(QLatin1String("code"), Qt::CaseInsensitive) == 0 && otherCode(s, at)) continue;
            found.append({at, at + k.text.size(), k.weight});
            ++count;
        }
    }
    return found;
}

bool clauseEnd(const QString &s, qsizetype i) {
    switch (s[i].unicode()) {
    case u'。':
    case u'！':
    case u'？':
    case u'!':
    case u'?':
    case u'；':
    case u';':
    case u'\n':
    case u'\r':
        return true;
    case u'.':
        return i + 1 >= s.size() || isBlank(s[i + 1]) || s[i + 1].unicode() >= 0x2E80;
    default:
        return false;
    }
}

bool comma(const QString &s, qsizetype i) {
    const char16_t u = s[i].unicode();
    if (u == 0xFF0C || u == 0x3001) return true;
    return u == u',' && !(i > 0 && i + 1 < s.size() && isDigit(s[i - 1]) && isDigit(s[i + 1]));
}

// How well the keyword at o explains the token; INT_MIN when it is too far.
int score(const Scan &t, const Token &tok, const Occurrence &o, const QList<qsizetype> &candidateStarts) {
    const QString &s = t.s;
    const bool forward = tok.start >= o.end;
    if (!forward && tok.end > o.start) return INT_MIN; // overlapping
    const qsizetype from = forward ? o.end : tok.end;
    const qsizetype to = forward ? tok.start : o.start;
    if (to - from > 4 * kMaxGap) return INT_MIN;
    int gap = 0, breaks = 0, lines = 0, commas = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (isBlank(s[i])) {
            if (i == from || !isBlank(s[i - 1])) ++gap;
            if (s[i] == QLatin1Char('\n')) ++lines;
            continue;
        }
        ++gap;
        if (clauseEnd(s, i))
            ++breaks;
        else if (comma(s, i))
            ++commas;
    }
    if (gap > kMaxGap) return INT_MIN;
    const auto lo = std::lower_bound(candidateStarts.begin(), candidateStarts.end(), from);
    const auto hi = std::lower_bound(candidateStarts.begin(), candidateStarts.end(), to);
    const int between = int(hi - lo);
    // A sentence's end parts a keyword from what follows far more than a line break (SMS set in lines).
    return o.weight - gap - 50 * breaks - 25 * lines - 6 * commas - 15 * between + (forward ? 2 : 0) +
           tok.shape;
}

CodeToken publicToken(const Token &t) {
    return {t.start, t.end - t.start, t.code};
}

Scan scan(const QString &text, const QList<Keyword> &keys) {
    Scan t;
    t.s = plainForms(text);
    t.aside.resize(t.s.size());
    std::fill(t.aside.begin(), t.aside.end(), false);
    markSignatures(t, keys);
    markAddresses(t);
    scanTokens(t, keys);
    return t;
}

} // namespace

QStringList commonKeywords() {
    QStringList k = strongKeywords();
    k << QStringLiteral("code") << hintKeywords();
    return k;
}

QList<CodeToken> codeTokens(const QString &text) {
    const Scan t = scan(text, keywordList({}));
    QList<CodeToken> out;
    for (const Token &tok : t.tokens)
        if (tok.listed) out.append(publicToken(tok));
    return out;
}

CodePick smartPick(const QString &text, const QStringList &userKeys, qint8 codeType) {
    Q_UNUSED(codeType) // a run of digits, or of letters and digits, is a token whatever the type
    CodePick pick;
    if (text.isEmpty()) return pick;
    const QList<Keyword> keys = keywordList(userKeys);
    const Scan t = scan(text, keys);
    const QList<Occurrence> occ = occurrences(t, keys);

    QList<qsizetype> starts;
    for (const Token &tok : t.tokens)
        if (tok.eligible) starts.append(tok.start);

    int best = INT_MIN;
    qsizetype bestToken = -1, bestOcc = -1;
    for (qsizetype i = 0; i < t.tokens.size(); ++i) {
        const Token &tok = t.tokens[i];
        if (!tok.eligible) continue;
        for (qsizetype k = 0; k < occ.size(); ++k) {
            const int sc = score(t, tok, occ[k], starts);
            if (sc > best) {
                best = sc;
                bestToken = i;
                bestOcc = k;
            }
        }
    }
    for (const Token &tok : t.tokens)
        if (tok.listed) pick.tokens.append(publicToken(tok));
    if (bestToken < 0 || best < kFloor) {
        // A text that holds nothing but one code-like token (a signature aside) is that code.
        qsizetype only = -1;
        bool other = false;
        for (qsizetype i = 0; i < t.tokens.size() && !other; ++i) {
            if (t.aside[t.tokens[i].start]) continue;
            if (only >= 0 || !t.tokens[i].eligible) other = true;
            only = i;
        }
        for (qsizetype i = 0; i < t.s.size() && !other && only >= 0; ++i) {
            if (t.aside[i] || isBlank(t.s[i])) continue;
            if (i >= t.tokens[only].start && i < t.tokens[only].end) continue;
            other = t.s[i].unicode() >= 0x2E80 || isAlnum(t.s[i]); // words around it: a text of its own
        }
        if (only < 0 || other || text.size() > kMaxSearched) return pick;
        bestToken = only;
        bestOcc = -1;
    }
    const Token &tok = t.tokens[bestToken];
    pick.code = tok.code;
    pick.codeStart = tok.start;
    pick.codeLength = tok.end - tok.start;
    if (bestOcc >= 0) {
        pick.keywordStart = occ[bestOcc].start;
        pick.keywordLength = occ[bestOcc].end - occ[bestOcc].start;
    }
    return pick;
}

} // namespace qv::codes
