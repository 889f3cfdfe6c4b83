#include "core/codes/ExtractionSettings.h"
#include <QTest>
#include <climits>

namespace {
const QString kDefaultKeys = QStringLiteral("验证码,校检码,激活码");
// The code stands before the keyword and a shorter number, 20, after it. The line break inside
// shows that the text need not be a single line.
const QString kSample =
    QStringLiteral("【测试短信】336054（注册验证码），请在20分钟内\n完成注册。如非本人操作，请忽略。");
} // namespace

class TestExtractionSettings : public QObject {
    Q_OBJECT
  private slots:
    // A fresh object has no keywords: the defaults come from defaultGetKey() and must be set by
    // the caller. The code time reads 0 here, a value its setter never stores.
    void construction() {
        const TSysInfo sys;
        QVERIFY(sys.SLKey.isEmpty());
        QCOMPARE(sys.GetKey(), QString());
        QCOMPARE(sys.GetCodeTime(), 0);
        QCOMPARE(sys.AutoGetCode, false);
        // QCOMPARE wants the same type on both sides, hence the cast.
        QCOMPARE(sys.CodeType, qint8(0));
        QCOMPARE(sys.WinTop, false);
        QCOMPARE(TSysInfo::defaultGetKey(), kDefaultKeys);
    }

    void extraction_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("codeType");
        QTest::addColumn<QString>("sms");
        QTest::addColumn<QString>("expected");

        const QString d = kDefaultKeys;
        // The examples of the extraction rules.
        QTest::newRow("sample, digits") << d << 0 << kSample << "336054";
        QTest::newRow("sample, letters") << d << 1 << kSample << "336054";
        QTest::newRow("sender bracket dropped") << d << 0 << "[发送号码:106]您的验证码是1234"
                                                << "1234";
        // Both runs have four digits and touch the keyword, so length and distance are equal and
        // the run before it is taken.
        QTest::newRow("tie: before wins") << d << 0 << "1234验证码5678"
                                          << "1234";
        // The blank puts 1234 one character away while 5678 touches the keyword, so the nearer run
        // wins.
        QTest::newRow("before is further") << d << 0 << "1234 验证码5678"
                                           << "5678";
        // Runs of two digits are outside the preferred lengths, so neither has an advantage and
        // the one after the keyword is taken.
        QTest::newRow("neither preferred: forward") << d << 0 << "12验证码34"
                                                    << "34";
        // With code type 0 only digits form a run, so the search stops at the letter a and does
        // not join 12 with 34.
        QTest::newRow("letter ends run") << d << 0 << "验证码12ab34"
                                         << "12";
        QTest::newRow("letters are code") << d << 1 << "验证码12ab34"
                                          << "12ab34";
        // Ten digits are more than the preferred length, but the preference only decides between
        // two runs. A single run is returned whatever its length.
        QTest::newRow("only run, too long") << d << 0 << "激活码 1234567890"
                                            << "1234567890";
        QTest::newRow("no keyword") << d << 0 << "您好，欢迎注册"
                                    << "";
        QTest::newRow("no keyword, letters") << d << 1 << "您好，欢迎注册"
                                             << "";

        // Edge cases.
        QTest::newRow("first occurrence only") << d << 0 << "验证码12，另一验证码5678"
                                               << "12";
        QTest::newRow("keyword at start") << d << 0 << "验证码：8899，请勿泄露"
                                          << "8899";
        QTest::newRow("only a sender part") << d << 0 << "[发送号码:10690000]"
                                            << "";
        // Without a closing bracket nothing is cut off. Then 1069 and 4321 are both one blank away
        // from the keyword, and the tie goes to the run before it.
        QTest::newRow("sender part without ]") << d << 0 << "[发送号码1069 验证码 4321"
                                               << "1069";
        // The marker need not open the text, and the cut ends at the first ] found. That leaves
        // 77[发送号码, which no longer holds a keyword.
        QTest::newRow("first ] anywhere") << d << 0 << "验证码88]77[发送号码"
                                          << "";
        // There is no limit on how far the run may be from the keyword.
        QTest::newRow("unlimited skip") << d << 0 << "验证码是：请查看……稍后…… 5566"
                                        << "5566";
        QTest::newRow("forward empty: backward") << d << 0 << "code 12验证码"
                                                 << "12";
        // Length counts before distance: 1234 is further away, but 56 is too short to be
        // preferred.
        QTest::newRow("backward preferred, forward short") << d << 0 << "1234 ……验证码56"
                                                           << "1234";
        QTest::newRow("forward preferred, backward short") << d << 0 << "12验证码5678"
                                                           << "5678";
        // Nine digits on each side are both too long, which is handled like two runs that are too
        // short: the one after the keyword wins.
        QTest::newRow("both too long: forward") << d << 0 << "123456789验证码987654321"
                                                << "987654321";
        // Together with the next row this fixes the limits: eight digits are preferred over nine,
        // and four over three.
        QTest::newRow("eight is preferred") << d << 0 << "123456789验证码12345678"
                                            << "12345678";
        QTest::newRow("three is not") << d << 0 << "1234验证码567"
                                      << "1234";
        // Only ASCII digits count, so full-width ones neither form nor extend a run.
        QTest::newRow("full-width digits are no code") << d << 0 << "验证码１２３４"
                                                       << "";
        QTest::newRow("letters before keyword") << d << 1 << "Code:AB12cd验证码"
                                                << "AB12cd";
        // The order of the keyword list matters, not the order in the text. With the list reversed
        // in the next row, the same SMS gives 3456.
        QTest::newRow("keyword order decides")
            << QStringLiteral("验证码,激活码") << 0 << "验证码12 激活码3456"
            << "12";
        QTest::newRow("keyword order decides, reversed")
            << QStringLiteral("激活码,验证码") << 0 << "验证码12 激活码3456"
            << "3456";
        QTest::newRow("missing keyword is passed over")
            << QStringLiteral("激活码,验证码") << 0 << "您的验证码 5678"
            << "5678";
        // The keyword code has no run on either side, as its own letters do not count. The search
        // goes on to 验证码, and for that keyword the word code is the run before it.
        QTest::newRow("keyword without any run is passed over")
            << QStringLiteral("code,验证码") << 1 << "code。验证码"
            << "code";
        QTest::newRow("case-sensitive keyword") << QStringLiteral("code") << 0 << "CODE 1234"
                                                << "";
        // An empty keyword would be found at the start of any text, so empty items have to be
        // skipped.
        QTest::newRow("empty keywords skipped") << QStringLiteral(",,验证码,") << 0 << "验证码 4242"
                                                << "4242";
        QTest::newRow("only empty keywords") << QStringLiteral(" , ,, ") << 0 << "验证码 4242"
                                             << "";
        QTest::newRow("no keywords") << QString() << 0 << "验证码 4242"
                                     << "";
        QTest::newRow("empty text") << d << 0 << QString() << "";
        // Only type 0 means digits alone. Any other value, a negative one included, also lets
        // letters into the run.
        QTest::newRow("code type 2 counts as letters") << d << 2 << "验证码x7Y9"
                                                       << "x7Y9";
        QTest::newRow("negative code type counts as letters") << d << -1 << "验证码x7Y9"
                                                              << "x7Y9";
    }

    void extraction() {
        QFETCH(QString, keys);
        QFETCH(int, codeType);
        QFETCH(QString, sms);
        QFETCH(QString, expected);
        TSysInfo sys;
        // The keywords go through the setter because it also refreshes the split list that the
        // search uses.
        sys.setGetKey(keys);
        sys.CodeType = qint8(codeType);
        QCOMPARE(sys.GetCodeBySms(sms), expected);
    }

    void keywordSplit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("default") << kDefaultKeys << QStringList{"验证码", "校检码", "激活码"};
        // The full-width comma separates like the plain one, which suits keywords typed with a
        // Chinese keyboard.
        QTest::newRow("full-width comma") << QStringLiteral("验证码，code") << QStringList{"验证码", "code"};
        QTest::newRow("comma and blank") << QStringLiteral("验证码, code") << QStringList{"验证码", "code"};
        QTest::newRow("blank ends an item") << QStringLiteral("验证码 code") << QStringList{"验证码", "code"};
        QTest::newRow("tab ends an item") << QStringLiteral("a\tb") << QStringList{"a", "b"};
        // An empty item between or after commas is kept by the split; it is the extraction that
        // passes over it.
        QTest::newRow("empty items") << QStringLiteral("验证码,,code,")
                                     << QStringList{"验证码", "", "code", ""};
        QTest::newRow("empty text") << QString() << QStringList{};
        QTest::newRow("only blanks") << QStringLiteral("   ") << QStringList{};
        QTest::newRow("one comma") << QStringLiteral(",") << QStringList{"", ""};
        QTest::newRow("blanks around") << QStringLiteral("  a  ,  b  ") << QStringList{"a", "b"};
        // Unlike a bare comma at the end, a comma followed by a blank adds no empty item. This row
        // and "empty items" hold the two cases apart.
        QTest::newRow("comma then blank at end") << QStringLiteral("a, ") << QStringList{"a"};
        QTest::newRow("quoted blank") << QStringLiteral("\"a b\",c") << QStringList{"a b", "c"};
        // Inside quotes a doubled quote stands for one quote character.
        QTest::newRow("doubled quote") << QStringLiteral("\"a\"\"b\"") << QStringList{"a\"b"};
        QTest::newRow("unterminated quote") << QStringLiteral("\"ab c") << QStringList{"ab c"};
        // The closing quote ends the item even without a separator, so the text right after it
        // starts a new one.
        QTest::newRow("text after closing quote") << QStringLiteral("\"ab\"cd") << QStringList{"ab", "cd"};
        QTest::newRow("empty quoted item") << QStringLiteral("a,\"\"") << QStringList{"a", ""};
        // A quote has its special meaning only at the start of an item; further in, it is ordinary
        // text.
        QTest::newRow("quote inside an item") << QStringLiteral("a\"b") << QStringList{"a\"b"};
        QTest::newRow("full-width blank is text") << QStringLiteral("a　b") << QStringList{"a　b"};
    }

    void keywordSplit() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(TSysInfo::splitKeywords(text), expected);
        TSysInfo sys;
        sys.setGetKey(text);
        QCOMPARE(sys.SLKey, expected);
        QCOMPARE(sys.GetKey(), text); // kept exactly as written
    }

    void quotedKeywordWithBlank() {
        TSysInfo sys;
        // The quotes keep the blank inside one keyword. Without them the list would be your and
        // code, and the word code would itself be the first run after your.
        sys.setGetKey(QStringLiteral("\"your code\""));
        sys.CodeType = 1;
        QCOMPARE(sys.GetCodeBySms(QStringLiteral("您好，your code: 9x8y7z")), QStringLiteral("9x8y7z"));
    }

    // Values below 1 are raised to 1, and there is no upper limit, so INT_MAX passes unchanged.
    void codeTime_data() {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-5") << -5 << 1;
        QTest::newRow("min") << INT_MIN << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("7") << 7 << 7;
        QTest::newRow("max") << INT_MAX << INT_MAX;
    }

    void codeTime() {
        QFETCH(int, written);
        QFETCH(int, stored);
        TSysInfo sys;
        sys.setGetCodeTime(written);
        QCOMPARE(sys.GetCodeTime(), stored);
    }

    void keywordsChangeOnlyThroughSetter() {
        TSysInfo sys;
        sys.setGetKey(QStringLiteral("验证码"));
        QCOMPARE(sys.GetCodeBySms(QStringLiteral("验证码1234")), QStringLiteral("1234"));
        sys.setGetKey(QStringLiteral("激活码"));
        QCOMPARE(sys.GetCodeBySms(QStringLiteral("验证码1234")), QString());
    }
    // Smart extraction against the plain one on the same texts: signatures at either end, in each bracket
    // form, and the common keywords. The "off" column is what the plain search gives and must keep giving.
    void smartExtraction_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("codeType");
        QTest::addColumn<QString>("sms");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");

        const QString d = kDefaultKeys;
        QTest::newRow("【】 at the start") << d << 0 << "【铁路12306】验证码：481503"
                                           << "12306"
                                           << "481503";
        QTest::newRow("[] at the start") << d << 0 << "[某某银行95588]验证码：481503"
                                         << "95588"
                                         << "481503";
        QTest::newRow("full-width [] at the start") << d << 0 << "［招行95555］验证码：4821"
                                                    << "95555"
                                                    << "4821";
        QTest::newRow("blanks before the signature") << d << 0 << "  【铁路12306】验证码：481503"
                                                     << "12306"
                                                     << "481503";
        QTest::newRow("【】 at the end") << d << 0 << "481503是您本次登录的验证码【铁路12306】"
                                         << "12306"
                                         << "481503";
        QTest::newRow("[] at the end") << d << 0 << "481503是您本次登录的验证码[工行95588]"
                                       << "95588"
                                       << "481503";
        QTest::newRow("[] at the end, then blanks") << d << 0 << "481503是您本次登录的验证码[工行95588] \r\n"
                                                    << "95588"
                                                    << "481503";
        QTest::newRow("both ends, common keyword") << d << 0 << "【A银行】123456是您的动态码【A银行95555】"
                                                   << ""
                                                   << "123456";
        QTest::newRow("sender number part first") << d << 0 << "[发送号码:106]【铁路12306】验证码：481503"
                                                  << "12306"
                                                  << "481503";
        QTest::newRow("a sender named in the middle is no code") << d << 0 << "您好【铁路12306】验证码"
                                                                 << "12306"
                                                                 << "";
        QTest::newRow("a code in brackets is no signature") << d << 0 << "验证码为[583921]"
                                                            << "583921"
                                                            << "583921";
        QTest::newRow("a code in brackets at the start") << d << 0 << "[583921]为您的验证码[某银行]"
                                                         << "583921"
                                                         << "583921";
        QTest::newRow("letters and digits in brackets, letters are code")
            << d << 1 << "[AB12CD]是您的验证码[Acme Bank]"
            << "Acme"
            << "AB12CD";
        QTest::newRow("the whole text in brackets stays") << d << 0 << "【验证码123456】"
                                                          << "123456"
                                                          << "123456";
        QTest::newRow("the sample text") << d << 0 << kSample << "336054"
                                         << "336054";
        QTest::newRow("校验码") << d << 0 << "您的校验码是 7391"
                                << ""
                                << "7391";
        QTest::newRow("确认码") << d << 0 << "确认码:5521，5分钟内有效"
                                << ""
                                << "5521";
        QTest::newRow("verification code") << d << 0 << "Your verification code is 482913 [Acme]"
                                           << ""
                                           << "482913";
        QTest::newRow("code in any case") << d << 0 << "Your CODE: 5521"
                                          << ""
                                          << "5521";
        QTest::newRow("code only as a word") << d << 0 << "Barcode 12 scanned, your code: 7788"
                                             << ""
                                             << "7788";
        QTest::newRow("the user's keywords come first")
            << QStringLiteral("激活码") << 0 << "动态码1234，激活码5678"
            << "5678"
            << "5678";
        QTest::newRow("a common keyword the user left out")
            << QStringLiteral("激活码") << 0 << "您的验证码 246810"
            << ""
            << "246810";
        QTest::newRow("a keyword of the user's is no label")
            << QStringLiteral("取件号") << 0 << "您的取件号 5821，请凭号取件"
            << "5821"
            << "5821";
        QTest::newRow("no keywords of the user") << QString() << 0 << "【某某银行】验证码：481503"
                                                 << ""
                                                 << "481503";
        QTest::newRow("no keyword at all") << d << 0 << "【某某银行】您好，欢迎注册"
                                           << ""
                                           << "";
        QTest::newRow("only a signature") << d << 0 << "【铁路12306】"
                                          << ""
                                          << "";
    }

    void smartExtraction() {
        QFETCH(QString, keys);
        QFETCH(int, codeType);
        QFETCH(QString, sms);
        QFETCH(QString, off);
        QFETCH(QString, on);
        TSysInfo sys;
        sys.setGetKey(keys);
        sys.CodeType = qint8(codeType);
        QCOMPARE(sys.GetCodeBySms(sms), off);
        sys.SmartCode = true;
        QCOMPARE(sys.GetCodeBySms(sms), on);
        sys.SmartCode = false;
        // Switching back must restore the plain result, so the smart search may not leave changes
        // in the keywords or other settings.
        QCOMPARE(sys.GetCodeBySms(sms), off);
    }

    void signaturesSetAside_data() {
        QTest::addColumn<QString>("sms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start") << "【铁路12306】验证码：481503"
                               << "验证码：481503";
        QTest::newRow("end") << "验证码：481503[某银行]"
                             << "验证码：481503";
        // Removal repeats until no signature is left at that end.
        QTest::newRow("two at the start") << "【甲】【乙】正文"
                                          << "正文";
        QTest::newRow("both ends") << "[甲]正文【乙】"
                                   << "正文";
        // Without its closing bracket the text stays as it is, since there is no telling where the
        // signature would end.
        QTest::newRow("unclosed") << "【铁路12306验证码：481503"
                                  << "【铁路12306验证码：481503";
        // A length limit protects messages whose real content stands in brackets.
        QTest::newRow("too long to be a signature")
            << "【这是一段很长很长很长很长很长很长很长很长很长很长的文字】正文"
            << "【这是一段很长很长很长很长很长很长很长很长很长很长的文字】正文";
        QTest::newRow("empty brackets") << "[]正文"
                                        << "[]正文";
        QTest::newRow("mixed pair is no pair") << "【甲]正文"
                                               << "【甲]正文";
    }

    void signaturesSetAside() {
        QFETCH(QString, sms);
        QFETCH(QString, expected);
        QCOMPARE(TSysInfo::withoutSignatures(sms, 0), expected);
    }
};

QTEST_GUILESS_MAIN(TestExtractionSettings)
#include "tst_ExtractionSettings.moc"
