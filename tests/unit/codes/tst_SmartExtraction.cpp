// Smart extraction over a corpus of verification SMS, and the places it reports for the marks.
#include "SmsCorpus.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/SmartExtraction.h"

#include <QTest>

namespace {

using Sample = qvtest::SmsSample;

QList<Sample> loadCorpus() {
    return qvtest::loadSmsCorpus(QStringLiteral(QV_TEST_DATA_DIR "/sms_corpus.tsv"));
}

TSysInfo settings(int codeType, bool smart) {
    TSysInfo sys;
    sys.setGetKey(TSysInfo::defaultGetKey());
    sys.CodeType = qint8(codeType);
    sys.SmartCode = smart;
    return sys;
}

} // namespace

class TestSmartExtraction : public QObject {
    Q_OBJECT
  private slots:
    void corpusIsThere() {
        const QList<Sample> corpus = loadCorpus();
        QVERIFY(corpus.size() >= 300);
        int none = 0;
        for (const Sample &s : corpus)
            none += s.code.isEmpty() ? 1 : 0;
        QVERIFY(none >= 30); // texts without a code are part of what is measured
    }

    // Every text of the corpus, with the default keywords, as a user would have them.
    void corpus_data() {
        QTest::addColumn<int>("codeType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        int n = 0;
        for (const Sample &s : loadCorpus())
            QTest::addRow("%d %s", ++n, qPrintable(s.text.left(24))) << s.codeType << s.text << s.code;
    }
    void corpus() {
        QFETCH(int, codeType);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(settings(codeType, true).GetCodeBySms(text), code);
    }

    // Smart extraction may be the default only because it never loses a code the plain rule finds.
    void smartKeepsWhatPlainFinds() {
        QStringList lost;
        for (const Sample &s : loadCorpus()) {
            const QString plain = settings(s.codeType, false).GetCodeBySms(s.text);
            if (!plain.isEmpty() && plain == s.code &&
                settings(s.codeType, true).GetCodeBySms(s.text) != plain)
                lost << s.text;
        }
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
    }

    // The places reported for the marks are those of the text as given.
    void places_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smart");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("codeText"); // the text at the code's place
        QTest::addColumn<QString>("keyword");  // the text at the keyword's place
        QTest::newRow("smart, signature") << "【铁路12306】验证码：481503" << true << "481503"
                                          << "481503"
                                          << "验证码";
        QTest::newRow("smart, split code") << "Your code is 482 913." << true << "482913"
                                           << "482 913"
                                           << "code";
        QTest::newRow("smart, full-width") << "验证码：４８２９１３" << true << "482913"
                                           << "４８２９１３"
                                           << "验证码";
        QTest::newRow("plain, sender part dropped") << "[发送号码:106]您的验证码是1234" << false << "1234"
                                                    << "1234"
                                                    << "验证码";
        QTest::newRow("plain, before the keyword") << "1234验证码5678" << false << "1234"
                                                   << "1234"
                                                   << "验证码";
    }
    void places() {
        QFETCH(QString, text);
        QFETCH(bool, smart);
        QFETCH(QString, code);
        QFETCH(QString, codeText);
        QFETCH(QString, keyword);
        const qv::codes::CodePick p = settings(0, smart).pickCode(text);
        QCOMPARE(p.code, code);
        QCOMPARE(text.mid(p.codeStart, p.codeLength), codeText);
        QCOMPARE(text.mid(p.keywordStart, p.keywordLength), keyword);
        bool listed = false;
        for (const qv::codes::CodeToken &t : p.tokens)
            listed = listed || (t.start == p.codeStart && t.code == code);
        QVERIFY(listed);
    }

    // The other code-like tokens are offered for a pick by hand; words and short numbers are not.
    void tokens() {
        const QString text = QStringLiteral("尾号6621卡验证码：731592，5分钟内有效，订单 K7P2QX abc");
        QStringList codes;
        for (const qv::codes::CodeToken &t : qv::codes::codeTokens(text)) {
            codes << t.code;
            QCOMPARE(text.mid(t.start, t.length), t.code);
        }
        QCOMPARE(codes, (QStringList{"6621", "731592", "K7P2QX"}));
    }

    // One text for each rule, the code type letters-off as a user has it by default.
    void rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("a keyword it knows") << "您的动态口令为 201194，60秒内有效。"
                                            << "201194";
        QTest::newRow("no keyword, a hint") << "Use 3961 to verify your account"
                                            << "3961";
        QTest::newRow("letters and digits whatever the type") << "Code: HB72KX"
                                                              << "HB72KX";
        QTest::newRow("a word next to the keyword") << "Your Lumora verification code is 483920"
                                                    << "483920";
        QTest::newRow("split by a blank") << "验证码 4829 1037"
                                          << "48291037";
        QTest::newRow("split by a dash") << "Your code is 613-207."
                                         << "613207";
        QTest::newRow("a signature holding digits") << "【96833】验证码：481503"
                                                    << "481503";
        QTest::newRow("a bracket after its keyword") << "您的验证码为【482917】"
                                                     << "482917";
        QTest::newRow("full-width digits") << "验证码：４８２９１３"
                                           << "482913";
        QTest::newRow("a card tail") << "尾号6621卡验证码：731592"
                                     << "731592";
        QTest::newRow("a hotline in a warning") << "工作人员不会索取验证码，客服电话95726，验证码：603912"
                                                << "603912";
        QTest::newRow("a validity period") << "验证码（5分钟内有效）：482617"
                                           << "482617";
        QTest::newRow("a keyword against its code") << "Your verification code482913"
                                                    << "482913";
        QTest::newRow("traditional characters") << "您的動態密碼為 482913"
                                                << "482913";
        QTest::newRow("nothing but the code") << "【乐跑】 5531 "
                                              << "5531";
        QTest::newRow("a keyword in brackets") << "【乐跑】【验证码】204118"
                                               << "204118";
        QTest::newRow("a phone number in groups") << "验证码请勿告知他人。客服热线：95105 8888"
                                                  << "";
        QTest::newRow("a number to reply with") << "验证码已发送，如非本人操作请回复 8821"
                                                << "";
        QTest::newRow("a wait") << "验证码发送过于频繁，请60秒后再试"
                                << "";
        QTest::newRow("an offer") << "Use code SAVE20 for 20% off"
                                  << "";
    }
    void rules() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(settings(0, true).GetCodeBySms(text), code);
    }

    void withoutKeywordNoCode_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a number in words") << "【某平台】您的会员 48291 已开通";
        QTest::newRow("a number and a word") << "Call 95588";
        QTest::newRow("a hint far away") << "请登录。" + QString(80, QChar(u'好')) + "482913";
        QTest::newRow("an advert") << "Use code 2026 for 20% off your next order!";
        QTest::newRow("a promo code") << "Your promo code: 88213";
    }
    void withoutKeywordNoCode() {
        QFETCH(QString, text);
        QCOMPARE(settings(0, true).GetCodeBySms(text), QString());
    }

    // A text of any length is searched in its first part only, and the choice is the same.
    void longText() {
        const QString text = QStringLiteral("验证码：482913，") + QString(200000, QChar(u'验'));
        QCOMPARE(settings(0, true).GetCodeBySms(text), QStringLiteral("482913"));
        const QString late = QString(qv::codes::kMaxSearched, QChar(u'好')) + QStringLiteral("验证码482913");
        QCOMPARE(settings(0, true).GetCodeBySms(late), QString());
    }
};

QTEST_GUILESS_MAIN(TestSmartExtraction)
#include "tst_SmartExtraction.moc"
