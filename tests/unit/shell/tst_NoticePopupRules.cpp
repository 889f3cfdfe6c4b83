// Where the notice popup goes, and which of a page's addresses it may fetch or hand to the browser.
#include "core/shell/NoticeFetch.h"
#include "core/shell/NoticePopupRules.h"
#include <QTest>

class TestNoticePopupRules : public QObject {
    Q_OBJECT
  private slots:
    // The bottom-right corner of the available area; over the tray's icons it moves just above them (below
    // them when the panel is at the top), and leaves its place only when it would cover them.
    void corner_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("tray");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("no tray") << QRect(0, 0, 1280, 800) << QRect() << QPoint(880, 550);
        QTest::newRow("panel reserving its room")
            << QRect(0, 0, 1280, 776) << QRect(1200, 778, 24, 22) << QPoint(880, 526);
        QTest::newRow("icons inside the area, bottom")
            << QRect(0, 0, 1280, 800) << QRect(1200, 776, 24, 24) << QPoint(880, 526);
        QTest::newRow("icons inside the area, top")
            << QRect(0, 0, 1280, 800) << QRect(1200, 0, 24, 24) << QPoint(880, 550);
        QTest::newRow("icons at the top, popup there")
            << QRect(0, 0, 1280, 260) << QRect(1200, 0, 24, 24) << QPoint(880, 24);
        QTest::newRow("icons elsewhere on the panel")
            << QRect(0, 0, 1280, 800) << QRect(10, 776, 24, 24) << QPoint(880, 550);
        QTest::newRow("second screen")
            << QRect(1280, 0, 1024, 768) << QRect(2250, 744, 24, 24) << QPoint(1904, 494);
    }
    void corner() {
        QFETCH(QRect, available);
        QFETCH(QRect, tray);
        QFETCH(QPoint, expected);
        QCOMPARE(qv::notice::cornerPosition(available, QSize(400, 250), tray), expected);
    }

    void sameOrigin_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("path differs") << "http://h:81/info/client.html"
                                      << "http://h:81/img/a.png" << true;
        QTest::newRow("default port written") << "http://h/x"
                                              << "http://H:80/y" << true;
        QTest::newRow("port") << "http://h:81/x"
                              << "http://h:82/x" << false;
        QTest::newRow("scheme") << "http://h/x"
                                << "https://h/x" << false;
        QTest::newRow("host") << "http://h/x"
                              << "http://h.evil.example/x" << false;
        QTest::newRow("file") << "http://h/x"
                              << "file:///etc/passwd" << false;
    }
    void sameOrigin() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(qv::notice::sameOrigin(QUrl(a), QUrl(b)), same);
    }

    // The service's pages may be GBK; the header wins over the page's own <meta>.
    void decode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        const QByteArray gbk("\xb9\xab\xb8\xe6"); // 公告
        QTest::newRow("utf-8 by header")
            << QByteArray("<p>\xe5\x85\xac\xe5\x91\x8a</p>") << "text/html; charset=utf-8";
        QTest::newRow("gb2312 by header") << QByteArray("<p>" + gbk + "</p>") << "text/html; charset=GB2312";
        QTest::newRow("gbk by meta") << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                                   "charset=gbk\"><p>" +
                                                   gbk + "</p>")
                                     << "text/html";
        QTest::newRow("html5 meta") << QByteArray("<meta charset=\"gb18030\"><p>" + gbk + "</p>")
                                    << QString();
        QTest::newRow("nothing said") << QByteArray("<p>\xe5\x85\xac\xe5\x91\x8a</p>") << QString();
    }
    void decode() {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QVERIFY(qv::notice::decodeHtml(body, contentType).contains(QStringLiteral("<p>公告</p>")));
    }

    // Shapes that would hold the window for seconds in the rich-text layout are refused before it; a real
    // notice, with its layout table, long Chinese text and an image or two, is not.
    void pageProblem_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("shown");
        auto rep = [](const char *s, int n) { return QString::fromUtf8(s).repeated(n); };
        QTest::newRow("a notice") << QStringLiteral(
                                         "<html><head><style>p{color:#333}</style></head><body><h3>系统公告"
                                         "</h3><table width=380><tr><td colspan=2><img src=\"a.png\" "
                                         "width=120 height=40></td></tr><tr><td>欢迎</td><td><a href=\"x\">"
                                         "帮助</a></td></tr></table></body></html>")
                                  << true;
        QTest::newRow("long Chinese text") << rep("欢迎使用短信验证码平台号码资源每日更新", 500) << true;
        QTest::newRow("tables four deep") << rep("<table><tr><td>", 4) + rep("</td></tr></table>", 4) << true;
        QTest::newRow("tables five deep") << rep("<table><tr><td>", 5) << false;
        QTest::newRow("closed tables do not add up") << rep("<table><tr><td>x</td></tr></table>", 60) << true;
        QTest::newRow("too many tables") << rep("<table><tr><td>x</td></tr></table>", 65) << false;
        QTest::newRow("rowspan 4") << QStringLiteral("<table><tr><td rowspan=4>x</td></tr></table>") << true;
        QTest::newRow("rowspan 5") << QStringLiteral("<table><tr><td rowspan=\"5\">x</td></tr></table>")
                                   << false;
        QTest::newRow("colspan 17") << QStringLiteral("<table><tr><td COLSPAN=17>x</td></tr></table>")
                                    << false;
        QTest::newRow("an image box too large") << QStringLiteral("<img src=a.png width=2001>") << false;
        QTest::newRow("an image box with a huge number")
            << QStringLiteral("<img src=a.png height=99999999999999999999>") << false;
        QTest::newRow("too many images") << rep("<img src=a.png>", 33) << false;
        QTest::newRow("fonts 48 deep") << rep("<font size=7>", 48) + QStringLiteral("x") << true;
        QTest::newRow("fonts 49 deep") << rep("<font size=7>", 49) + QStringLiteral("x") << false;
        QTest::newRow("too many tags") << rep("<br>", 1501) << false;
        QTest::newRow("a word of 1000 letters") << QString(1000, QLatin1Char('a')) << true;
        QTest::newRow("a word of 1001 letters") << QString(1001, QLatin1Char('a')) << false;
        QTest::newRow("a word cut by tags")
            << QString(600, QLatin1Char('a')) + QStringLiteral("<b>") + QString(600, QLatin1Char('a'))
            << false;
    }
    void pageProblem() {
        QFETCH(QString, html);
        QFETCH(bool, shown);
        QCOMPARE(qv::notice::pageProblem(html).isEmpty(), shown);
    }
};

QTEST_GUILESS_MAIN(TestNoticePopupRules)
#include "tst_NoticePopupRules.moc"
