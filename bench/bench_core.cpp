// Cost per call of the work done on every reply and every saved password: code extraction from SMS texts,
// request bodies (toJson), the readings of a list reply ("d" text parsed, list filled) and the password
// cipher. Each figure comes with a reference measured in the same run on the same input:
//   extraction      vs  QString::indexOf of the first keyword over the same texts
//   corpus          smart and plain extraction: how many codes they get right, and their cost per text
//   toJson          vs  the same members written through QJsonObject + QJsonDocument
//   list reply      vs  QJsonDocument::fromJson of the same reply and of its inner "d" text (no reading)
//   SMS poll reply  vs  the general reading (QJsonDocument) of the same reply
//   cipher          vs  SHA-1 (QCryptographicHash) of the same bytes
//
//   bench_core [--ms M]      (M: time per measurement in milliseconds, default 300; median of 5 measurements)
#include "SmsCorpus.h"
#include "core/codes/CodePageLogic.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/AppSettings.h"
#include "core/platform/GbkCodec.h"
#include "core/service/ServiceClient.h"
#include "core/shell/PasswordCipher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

int g_targetMs = 300;
quint64 g_sink = 0; // results feed this so that the compiler cannot drop the work

// ns per call: the work runs in batches until the target time is used, five times; the median is kept.
// `work` performs one call per invocation and returns something to feed the sink.
double nsPerCall(const std::function<quint64()> &work) {
    // Warm up and size a batch to roughly 1/20 of the target time.
    qint64 batch = 1;
    for (;;) {
        QElapsedTimer t;
        t.start();
        for (qint64 i = 0; i < batch; ++i)
            g_sink += work();
        if (t.nsecsElapsed() > g_targetMs * 50'000LL || batch > (1LL << 30)) break;
        batch *= 2;
    }
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        qint64 calls = 0;
        while (t.nsecsElapsed() < g_targetMs * 1'000'000LL) {
            for (qint64 i = 0; i < batch; ++i)
                g_sink += work();
            calls += batch;
        }
        runs.push_back(double(t.nsecsElapsed()) / double(calls));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void row(const char *what, double ns, double refNs, const char *ref) {
    std::printf("  %-44s %10.1f ns/call   reference %-34s %10.1f ns   ratio %6.2f\n", what, ns, ref, refNs,
                refNs > 0 ? ns / refNs : 0.0);
    std::fflush(stdout);
}

// Texts as the service delivers them: the sender in brackets first (its digits must never be taken), the
// keyword before or after the code, codes of 4 to 8 characters, a few texts with no code or no keyword.
QStringList smsCorpus() {
    return {
        QStringLiteral("[发送号码:106905561234]【淘宝网】验证码782341，您正在登录，若非本人操作，请勿泄露。"),
        QStringLiteral("[发送号码:1069029012345678]【京东】您的验证码是 4491，10分钟内有效，请勿告诉他人。"),
        QStringLiteral("[发送号码:10690182]"
                       "【美团】652907（美团验证码），请在5分钟内完成验证。如非本人操作请忽略本短信。"),
        QStringLiteral("【腾讯科技】你正在注册微信帐号，验证码：203918。转给他人将导致微信被盗。"),
        QStringLiteral(
            "[发送号码:95555]【招商银行】您尾号3321的账户正在进行网上支付，校检码 90871255，请勿泄露。"),
        QStringLiteral("【哔哩哔哩】激活码为 6630，欢迎注册哔哩哔哩，5分钟内有效。"),
        QStringLiteral(
            "[发送号码:10655020518]【滴滴出行】验证码 3905，用于手机号登录，5分钟内有效，请勿转发他人。"),
        QStringLiteral("【支付宝】校检码：117284，您正在修改登录密码，切勿告知他人。如有疑问请致电95188。"),
        QStringLiteral(
            "[发送号码:10690757654321]【拼多多】您的验证码为：854120，该验证码5分钟内有效，请勿泄露于他人！"),
        QStringLiteral("【12306】您正在进行手机核验，验证码 0419，有效期10分钟，请勿向任何人提供。"),
        QStringLiteral(
            "[发送号码:106550101955]【中国移动】尊敬的客户，您本月话费账单已生成，请登录APP查询。"),
        QStringLiteral("【小红书】您的注册验证码为 77321，请在页面中输入以完成验证。"),
        QStringLiteral("[发送号码:1069012345]"
                       "【抖音】验证码7125，用于手机号登录，5分钟内有效。验证码提供给他人可能导致帐号被盗，请"
                       "勿泄露，谨防被骗。"),
        QStringLiteral(
            "【网易】您的激活码是 508812 ，请于30分钟内完成注册。网易不会以任何理由索取此激活码。"),
        QStringLiteral("【饿了么】您的验证码是3561，请于5分钟内填写。如非本人操作，请忽略本短信。"),
        QStringLiteral(
            "[发送号码:10690000]【某某平台】欢迎使用，您的会员已开通，有效期至2025年12月31日，回T退订。"),
    };
}

// The list reply of a project query as the service sends it: "d" holds the inner object as JSON text.
QByteArray listReply(int records, int total) {
    QJsonArray data;
    for (int i = 0; i < records; ++i) {
        data.append(QJsonObject{{"PID", QString::number(1001 + i)},
                                {"PName", QStringLiteral("项目%1注册").arg(i)},
                                {"Protype", i % 3},
                                {"Cost", 0.15 + i * 0.01},
                                {"PUrl", QStringLiteral("http://www.example.com/p%1").arg(i)},
                                {"State", 1},
                                {"RecvMob", QStringLiteral("106905%1").arg(i, 4, 10, QLatin1Char('0'))},
                                {"Info", QStringLiteral("接收验证码，成功后扣费，失败不扣费")},
                                {"IsCollect", i % 2 == 0}});
    }
    const QJsonObject inner{{"total", total}, {"data", data}};
    const QString innerText = QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"d", innerText}}).toJson(QJsonDocument::Compact);
}

void benchExtraction() {
    const QStringList corpus = smsCorpus();
    const qsizetype n = corpus.size();
    TSysInfo info;
    info.setGetKey(TSysInfo::defaultGetKey());
    info.CodeType = 0;

    // Sanity: the figures are only worth something if the extraction finds what it should.
    const QStringList expected{"782341", "4491", "652907", "203918", "90871255", "6630",   "3905", "117284",
                               "854120", "0419", "",       "77321",  "7125",     "508812", "3561", ""};
    int found = 0, wrong = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QString code = info.GetCodeBySms(corpus[i]);
        found += code.isEmpty() ? 0 : 1;
        if (code != expected.value(i)) {
            ++wrong;
            std::printf("  !! text %lld: got \"%s\", expected \"%s\"\n", (long long)i + 1, qPrintable(code),
                        qPrintable(expected.value(i)));
        }
    }
    std::printf("extraction over %lld SMS texts (keywords \"%s\"): %d codes found, %d unexpected\n",
                (long long)n, qPrintable(info.GetKey()), found, wrong);

    const QString firstKey = info.SLKey.value(0);
    qsizetype k = 0;
    auto indexOf = [&] {
        const QString &s = corpus[k];
        k = (k + 1) % n;
        return quint64(s.indexOf(firstKey) + 1);
    };
    const double ref = nsPerCall(indexOf);

    for (qint8 type : {qint8(0), qint8(1)}) {
        info.CodeType = type;
        qsizetype i = 0;
        const double ns = nsPerCall([&] {
            const QString code = info.GetCodeBySms(corpus[i]);
            i = (i + 1) % n;
            return quint64(code.size());
        });
        row(type == 0 ? "GetCodeBySms, digits" : "GetCodeBySms, digits and letters", ns, ref,
            "indexOf(first keyword)");
    }
}

// Smart and plain extraction over the corpus of tests/data, with the default keywords: exactly right, codes
// found in texts that hold none, and the cost of each per text.
void benchCorpus() {
    const QList<qvtest::SmsSample> corpus =
        qvtest::loadSmsCorpus(QStringLiteral(QV_TEST_DATA_DIR "/sms_corpus.tsv"));
    std::printf("\nextraction over the SMS corpus (%lld texts, default keywords)\n",
                (long long)corpus.size());
    if (corpus.isEmpty()) {
        std::printf("  !! the corpus could not be read\n");
        return;
    }
    int none = 0;
    for (const qvtest::SmsSample &s : corpus)
        none += s.code.isEmpty() ? 1 : 0;
    double cost[2] = {0, 0};
    for (const bool smart : {false, true}) {
        int right = 0, falseCodes = 0;
        TSysInfo info;
        info.setGetKey(TSysInfo::defaultGetKey());
        info.SmartCode = smart;
        for (const qvtest::SmsSample &s : corpus) {
            info.CodeType = qint8(s.codeType);
            const QString code = info.GetCodeBySms(s.text);
            right += code == s.code ? 1 : 0;
            falseCodes += s.code.isEmpty() && !code.isEmpty() ? 1 : 0;
        }
        std::printf("  %-6s exactly right %4d of %lld (%5.1f %%), a code in %d of the %d texts without one\n",
                    smart ? "smart" : "plain", right, (long long)corpus.size(), 100.0 * right / corpus.size(),
                    falseCodes, none);
        qsizetype i = 0;
        info.CodeType = 0;
        cost[smart ? 1 : 0] = nsPerCall([&] {
            const QString code = info.GetCodeBySms(corpus[i].text);
            i = (i + 1) % corpus.size();
            return quint64(code.size());
        });
    }
    row("GetCodeBySms, smart, corpus", cost[1], cost[0], "GetCodeBySms, plain, corpus");

    // The longest text searched, full of keywords and numbers: what one SMS can cost at most.
    QString worst;
    while (worst.size() < qv::codes::kMaxSearched)
        worst += QStringLiteral("验证码1234，code 5678 ");
    TSysInfo info;
    info.setGetKey(TSysInfo::defaultGetKey());
    info.SmartCode = true;
    const double worstNs = nsPerCall([&] { return quint64(info.GetCodeBySms(worst).size()); });
    row("GetCodeBySms, smart, 4 KiB of keywords", worstNs, cost[0], "GetCodeBySms, plain, corpus");
}

void benchToJson() {
    std::printf("\nrequest bodies (toJson)\n");
    tGetMsgParam msg{QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("13800138000")};
    const double msgNs = nsPerCall([&] { return quint64(msg.toJson().size()); });
    const double msgRef = nsPerCall([&] {
        const QJsonObject o{{"o", msg.o}, {"pid", msg.pid}, {"mobienum", msg.mobienum}};
        return quint64(QJsonDocument(o).toJson(QJsonDocument::Compact).size());
    });
    row("tGetMsgParam::toJson (3 members)", msgNs, msgRef, "QJsonObject+QJsonDocument");

    tGetMobParam mob{QStringLiteral("1"),    QStringLiteral("1001"), QStringLiteral("170|171"),
                     QStringLiteral("5"),    QStringLiteral("0"),    QStringLiteral("广东"),
                     QStringLiteral("深圳"), QStringLiteral("0"),    QStringLiteral("1")};
    const double mobNs = nsPerCall([&] { return quint64(mob.toJson().size()); });
    const double mobRef = nsPerCall([&] {
        const QJsonObject o{
            {"o", mob.o},      {"pid", mob.pid}, {"block", mob.block}, {"mobienum", mob.mobienum},
            {"cr", mob.cr},    {"pr", mob.pr},   {"cy", mob.cy},       {"way", mob.way},
            {"size", mob.size}};
        return quint64(QJsonDocument(o).toJson(QJsonDocument::Compact).size());
    });
    row("tGetMobParam::toJson (9 members)", mobNs, mobRef, "QJsonObject+QJsonDocument");

    tRegInfo reg;
    reg.usertype = 1;
    reg.username = QStringLiteral("demo001");
    reg.pwd = QStringLiteral("pa\"ss\\word");
    reg.safepwd = QStringLiteral("123456");
    reg.email = QStringLiteral("demo@example.com");
    reg.qq = QStringLiteral("10001");
    reg.phone = QStringLiteral("13800138000");
    reg.regcode = QStringLiteral("ab12");
    reg.puid = QString();
    const double regNs = nsPerCall([&] { return quint64(reg.toJson().size()); });
    const double regRef = nsPerCall([&] {
        const QJsonObject o{{"usertype", QString::number(reg.usertype)},
                            {"username", reg.username},
                            {"pwd", reg.pwd},
                            {"safepwd", reg.safepwd},
                            {"email", reg.email},
                            {"qq", reg.qq},
                            {"phone", reg.phone},
                            {"regcode", reg.regcode},
                            {"puid", reg.puid}};
        return quint64(QJsonDocument(o).toJson(QJsonDocument::Compact).size());
    });
    row("tRegInfo::toJson (9 members, escapes)", regNs, regRef, "QJsonObject+QJsonDocument");
}

void benchReplies() {
    std::printf("\nreply readings (\"d\" text parsed, list filled)\n");
    for (int records : {1, 30, 200}) {
        const QByteArray bytes = listReply(records, records * 3);
        const QString reply = QString::fromUtf8(bytes);
        tProList list;
        // The same steps as a list call: reply parsed, "d" read as text, parsed again, list filled.
        auto ours = [&] {
            const QJsonValue rep = codejson::parse(reply);
            const QString d = codejson::textReading(rep.toObject().value(QLatin1String("d")));
            const QJsonValue inner = codejson::parse(d);
            return quint64(fillProList(inner, list)) + quint64(list.size());
        };
        g_sink += ours();
        if (list.size() != records)
            std::printf("  !! list holds %lld records, expected %d\n", (long long)list.size(), records);
        const double ns = nsPerCall(ours);
        const double ref = nsPerCall([&] {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
            const QJsonDocument in =
                QJsonDocument::fromJson(doc.object().value(QLatin1String("d")).toString().toUtf8());
            return quint64(in.object().size());
        });
        char what[96];
        std::snprintf(what, sizeof what, "project list, %d records (%lld bytes)", records,
                      (long long)bytes.size());
        row(what, ns, ref, "fromJson reply + inner text");
        std::printf("  %-44s %10.1f ns/record\n", "", ns / records);
    }

    // The small replies of the integer calls: "d" read as an integer.
    const QString small = QStringLiteral("{\"d\":\"1\"}");
    const double ns = nsPerCall([&] {
        return quint64(codejson::intReading(codejson::parse(small).toObject().value(QLatin1String("d"))));
    });
    const double ref = nsPerCall([&] {
        return quint64(
            QJsonDocument::fromJson(small.toUtf8()).object().value(QLatin1String("d")).toString().size());
    });
    row("integer reply {\"d\":\"1\"}", ns, ref, "fromJson of the reply");

    // The SMS poll replies, read on every poll of every number: none yet, a text, a text with JSON escapes.
    const struct {
        const char *what;
        QString reply;
    } polls[] = {
        {"SMS poll reply, no SMS", QStringLiteral(R"({"d":"{\"code\":-3,\"data\":\"no such number\"}"})")},
        {"SMS poll reply, SMS",
         QStringLiteral(R"({"d":"{\"code\":0,\"data\":\"Your code is 123456 [Shop]\"}"})")},
        {"SMS poll reply, SMS with \\u escapes",
         QStringLiteral(R"({"d":"{\"code\":0,\"data\":\"\\u9a8c\\u8bc1\\u7801 123456\"}"})")},
    };
    for (const auto &poll : polls) {
        const qv::codepage::InnerReply r = qv::codepage::readMsgReply(poll.reply);
        const qv::codepage::InnerReply general = qv::codepage::readInnerReplyGeneral(poll.reply);
        if (!r.readable || r.code != general.code || r.data != general.data)
            std::printf("  !! %s: read as %d \"%s\", the general reading gives %d \"%s\"\n", poll.what,
                        r.code, qPrintable(r.data), general.code, qPrintable(general.data));
        const double pollNs =
            nsPerCall([&] { return quint64(qv::codepage::readMsgReply(poll.reply).code + 8); });
        const double pollRef =
            nsPerCall([&] { return quint64(qv::codepage::readInnerReplyGeneral(poll.reply).code + 8); });
        row(poll.what, pollNs, pollRef, "general reading (QJsonDocument)");
    }
}

void benchCipher() {
    std::printf("\npassword cipher (DES, ECB, zero padding)\n");
    const QByteArray key = qv::toGbk(qv::AppSettings::builtIn().cipherKey);
    const QByteArray shortText = qv::toGbk(QStringLiteral("demo123456"));
    const QByteArray longText = qv::toGbk(QStringLiteral("用户密码与安全密码").repeated(14)); // 252 bytes
    for (const QByteArray &plain : {shortText, longText}) {
        QString err;
        const QByteArray enc = DesEncodeText(plain, key, &err);
        if (enc.isNull() || DesDecodeText(enc, key) != plain)
            std::printf("  !! round trip failed: %s\n", qPrintable(err));
        const QByteArray hex = DesEncodeHex(plain, key);
        const double ref =
            nsPerCall([&] { return quint64(QCryptographicHash::hash(plain, QCryptographicHash::Sha1)[0]); });
        char what[96];
        std::snprintf(what, sizeof what, "DesEncodeText, %lld bytes", (long long)plain.size());
        row(what, nsPerCall([&] { return quint64(DesEncodeText(plain, key).size()); }), ref,
            "SHA-1 of the same bytes");
        std::snprintf(what, sizeof what, "DesDecodeText, %lld bytes", (long long)enc.size());
        row(what, nsPerCall([&] { return quint64(DesDecodeText(enc, key).size()); }), ref,
            "SHA-1 of the same bytes");
        std::snprintf(what, sizeof what, "DesEncodeHex (client.cfg), %lld bytes", (long long)plain.size());
        row(what, nsPerCall([&] { return quint64(DesEncodeHex(plain, key).size()); }), ref,
            "SHA-1 of the same bytes");
        std::snprintf(what, sizeof what, "DesDecodeHex (client.cfg), %lld chars", (long long)hex.size());
        row(what, nsPerCall([&] { return quint64(DesDecodeHex(hex, key).size()); }), ref,
            "SHA-1 of the same bytes");
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype ms = args.indexOf(QStringLiteral("--ms"));
    if (ms > 0 && ms + 1 < args.size()) g_targetMs = std::max(20, args[ms + 1].toInt());

    std::printf("bench_core: ns per call, median of 5 measurements of %d ms each\n\n", g_targetMs);
    benchExtraction();
    benchCorpus();
    benchToJson();
    benchReplies();
    benchCipher();
    std::printf("\n(sink %llu)\n", (unsigned long long)(g_sink & 0xff));
    return 0;
}
