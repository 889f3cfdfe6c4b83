// The notice popup: placement, focus, what it fetches and from where, failing pages, links and the reference.
#include "RecordingPlatform.h"
#include "ScriptedServer.h"
#include "core/shell/NoticePopupRules.h"
#include "ui/shell/NoticePopup.h"
#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

using qvtest::ScriptedResponse;

namespace {

// Both arguments go in as raw bytes, so non-ASCII text must already be UTF-8 to match the meta
// tag. The head part follows that tag; the image test uses it for a stylesheet link.
QByteArray page(const QByteArray &body, const QByteArray &head = {}) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body +
           "</body></html>";
}

// Encodes a plain red image in memory. QBuffer writes straight into out, and has to be open before
// save() can use it.
QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return out;
}

// Where each popup stood when it first turned visible.
class ShowWatcher : public QObject {
  public:
    // Positions in the order the popups were shown; init() empties the list, so its size counts
    // the showings of the current test.
    QList<QPoint> shownAt;
    // Installed on the application, this sees the events of its widgets and returns false so that
    // they are all still delivered. Spontaneous shows come from the window system, such as a
    // restore after minimising, and are not counted. The isWidgetType() test has to pass before
    // the cast, because objects other than widgets can receive Show events too.
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && !e->spontaneous() && o->objectName() == QLatin1String("fmwinpop") &&
            o->isWidgetType())
            shownAt << static_cast<QWidget *>(o)->pos();
        return false;
    }
};

QTextBrowser *browserOf(QWidget *popup) {
    return popup ? popup->findChild<QTextBrowser *>(QStringLiteral("wb1")) : nullptr;
}

// A real click on the link whose text is text.
bool clickLink(QTextBrowser *b, const QString &text) {
    // find() gives the first match, or a null cursor when the text is absent; the caller then gets
    // false and no click is made.
    const QTextCursor c = b->document()->find(text);
    if (c.isNull()) return false;
    QTextCursor mid(b->document());
    // Aims at the middle of the text, away from the link's edges: a match from 0 to 6 gives
    // position 3.
    mid.setPosition((c.selectionStart() + c.selectionEnd()) / 2);
    // cursorRect() is in viewport coordinates, which is why the click is sent to the viewport and
    // not to the browser itself.
    const QPoint at = b->cursorRect(mid).center();
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
    return true;
}

} // namespace

// Serves scripted pages from a local server, asks for them through the notice functions and
// inspects the popup that results, or checks that none does. Three recorders back the checks: the
// servers count requests, the watcher notes where popups were first shown, and the platform lists
// the addresses handed to the user's browser. The servers, their routes and their counts last for
// the whole run, so tests compare with a count taken beforehand, while init() clears the other two
// and cleanup() closes what a test left open.
class TestNoticePopup : public QObject {
    Q_OBJECT
    RecordingPlatform platform;
    qvtest::ScriptedServer server;
    qvtest::ScriptedServer elsewhere; // another origin
    ShowWatcher watcher;

    // Shows the notice at path and waits until it has loaded and moved into the corner.
    QWidget *showLoaded(const QByteArray &path) {
        // Remembers the popup already there, if there is one, so that it is not mistaken for the
        // new one.
        QWidget *before = qv::fmwinpop();
        // mid(1) drops the leading slash: "/notice.html" is asked for as "notice.html".
        qv::ShowWinPop(server.url(QString::fromLatin1(path.mid(1))));
        QWidget *p = nullptr;
        // On a timeout the QTRY macros return without a value, which a function returning a
        // pointer cannot do, so a lambda takes that return. The failure is recorded, but this
        // function runs on and has to check p itself.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((p = qv::fmwinpop()) && p != before, 10000); }();
        if (!p) return nullptr;
        QPointer<QWidget> guard(p);
        // The popup may be destroyed while the loop waits. The guard then turns null, which ends
        // the wait at once and makes the function return null instead of a dangling pointer.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->property("Tag").toInt() == 1, 10000); }();
        return guard;
    }

    // Every notice asked for so far has been fetched and shown or dropped.
    static bool settled() {
        // The lambda takes the macro's bare return again; the count is then read once more, so
        // that a timeout gives the caller false.
        [] { QTRY_COMPARE_WITH_TIMEOUT(qv::noticeFetchesInFlight(), 0, 20000); }();
        return qv::noticeFetchesInFlight() == 0;
    }

    // Counts visible popups only, so one that is closed but not yet deleted does not add to the
    // number.
    static int popupCount() {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("fmwinpop") && w->isVisible();
        return n;
    }

    static void closeAll() {
        qv::closeNoticePopups();
        QTRY_VERIFY(!qv::fmwinpop());
        // Carries out pending deleteLater() calls now, so that no half-closed popup reaches the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private slots:
    void initTestCase() {
        QVERIFY(server.listen());
        QVERIFY(elsewhere.listen());
        // Has to be in place before the first popup appears, or its first position would be
        // missed.
        qApp->installEventFilter(&watcher);
        server.route("/notice.html",
                     ScriptedResponse::ok(page("<h3>公告</h3><p>欢迎</p>"), "text/html; charset=utf-8"));
    }

    void init() {
        platform.opened.clear();
        watcher.shownAt.clear();
    }
    // Qt Test runs this after a failed test as well, so a popup left by an early return does not
    // disturb the next one.
    void cleanup() { closeAll(); }

    // Addresses the browser would not take are not even asked for.
    void noWebAddressNoRequest() {
        const int before = server.requestCount();
        qv::ShowWinPop(QStringLiteral("info\\client.html"));
        qv::ShowWinPop(QStringLiteral("file:///etc/hostname"));
        // Read straight after the calls, with no event loop run in between, so a fetch they had
        // started would still be counted.
        QCOMPARE(qv::noticeFetchesInFlight(), 0);
        QCOMPARE(server.requestCount(), before);
        QVERIFY(!qv::fmwinpop());
    }

    // Off the screen while loading, then in the bottom-right corner of the available area; the window
    // that had the keyboard keeps it.
    void placedInCornerWithoutTakingFocus() {
        QWidget main;
        auto *edit = new QLineEdit(&main);
        edit->setObjectName(QStringLiteral("edit"));
        (new QVBoxLayout(&main))->addWidget(edit);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        edit->setFocus();
        // The starting point for the last check: the field must really have the keyboard before
        // the popup comes, or keeping it would prove nothing.
        QTRY_COMPARE(QApplication::focusWidget(), edit);

        QWidget *p = showLoaded("/notice.html");
        QVERIFY(p);
        // One showing in all: the popup is moved into the corner while visible, not hidden and
        // shown again.
        QCOMPARE(watcher.shownAt.size(), 1);
        QCOMPARE(watcher.shownAt.first().x(), -1000);
        QVERIFY(p->windowFlags() & Qt::Tool);
        QVERIFY(p->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(p->size(), QSize(396, 227));
        QVERIFY(p->windowTitle().isEmpty());
        QVERIFY(browserOf(p)->toPlainText().contains(QStringLiteral("欢迎")));

        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // pos() and frameGeometry() both include the window frame, so the frame's size is what
        // goes into the rule. With an available area of 1920 by 1080 at the origin and a frameless
        // 396 by 227 popup, the position is (1524, 853) and the bottom right of both rectangles is
        // (1919, 1079).
        QCOMPARE(p->pos(), qv::notice::cornerPosition(avail, p->frameGeometry().size()));
        QCOMPARE(p->frameGeometry().bottomRight(), avail.bottomRight());

        // A window system may activate the popup first; the main window gets the keyboard back.
        QTRY_COMPARE(QApplication::activeWindow(), &main);
        QTRY_VERIFY(!p->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // A page that cannot be had whole, within its caps and as HTML, shows nothing at all.
    void failingPageShowsNothing_data() {
        // Each row has a path of its own, so a route left by an earlier row cannot answer for a
        // later one.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<ScriptedResponse>("response");
        QTest::newRow("HTTP 404 with a page")
            << QByteArrayLiteral("/f404.html") << ScriptedResponse::withStatus(404, page("<h1>404</h1>"));
        QTest::newRow("HTTP 500 with a page")
            << QByteArrayLiteral("/f500.html") << ScriptedResponse::withStatus(500, page("<h1>Error</h1>"));
        QTest::newRow("connection closed")
            << QByteArrayLiteral("/fclosed.html") << ScriptedResponse::closeWithoutReply();
        QTest::newRow("cut short") << QByteArrayLiteral("/fcut.html")
                                   << ScriptedResponse::truncated(page(QByteArray(4000, 'x')), 100);
        QTest::newRow("over the cap, announced")
            << QByteArrayLiteral("/fbig.html")
            << ScriptedResponse::ok(page(QByteArray(70 * 1024, 'x')), "text/html");
        // The chunk header gives the length in hexadecimal, 71680 bytes being 11800, and the zero
        // chunk ends the body properly. The reply is thus complete but names no total in advance,
        // so its size shows only as the bytes come in.
        QTest::newRow("over the cap, chunked")
            << QByteArrayLiteral("/fchunked.html")
            << ScriptedResponse::raw(
                   "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n" +
                       QByteArray::number(70 * 1024, 16) + "\r\n" + QByteArray(70 * 1024, 'x') +
                       "\r\n0\r\n\r\n",
                   true);
        // Tables nested that deep held the window for minutes in the rich-text layout.
        QTest::newRow("tables nested deep")
            << QByteArrayLiteral("/fnested.html")
            << ScriptedResponse::ok(page(QByteArray("<table><tr><td>").repeated(40) + "x"), "text/html");
        QTest::newRow("no HTML") << QByteArrayLiteral("/fimage.html")
                                 << ScriptedResponse::ok(png(10, 10), "image/png");
        // The target holds a good page, so if the redirect were followed there would be something
        // to show.
        QTest::newRow("redirected to another origin")
            << QByteArrayLiteral("/fmoved.html")
            << ScriptedResponse::withStatus(302).withHeader("Location",
                                                            elsewhere.url("notice.html").toLatin1());
    }
    void failingPageShowsNothing() {
        QFETCH(QByteArray, path);
        QFETCH(ScriptedResponse, response);
        elsewhere.route("/notice.html", ScriptedResponse::ok(page("<p>elsewhere</p>"), "text/html"));
        server.route(path, response);
        const int before = elsewhere.requestCount();
        qv::ShowWinPop(server.url(QString::fromLatin1(path.mid(1))));
        // The absence of a popup means something only once the fetch has ended; checked earlier,
        // it would pass while the page was still on its way.
        QVERIFY(settled());
        QVERIFY(!qv::fmwinpop());
        // Also catches a popup that was shown for a moment and closed again, which the check of
        // the reference would miss.
        QVERIFY(watcher.shownAt.isEmpty());
        QCOMPARE(elsewhere.requestCount(), before);
        QVERIFY(platform.opened.isEmpty());
    }

    // Images come from the page's own origin only, whole and within their caps; a local file, another host
    // and an image too large to decode stay empty, and the popup still shows.
    void imagesFromItsOwnOriginOnly() {
        server.route("/logo.png", ScriptedResponse::ok(png(40, 20), "image/png"));
        // A valid image that arrives whole, like the logo; what sets it apart is its width of 4000
        // pixels.
        server.route("/huge.png", ScriptedResponse::ok(png(4000, 10), "image/png"));
        server.route("/style.css", ScriptedResponse::ok("p { color: #c00 }", "text/css"));
        elsewhere.route("/track.png", ScriptedResponse::ok(png(1, 1), "image/png"));
        // An absolute address as bytes, ready to be set into the page's HTML and compared with
        // later.
        const QByteArray other = elsewhere.url(QStringLiteral("track.png")).toLatin1();
        server.route(
            "/images.html",
            ScriptedResponse::ok(page("<p>图</p><img src=\"logo.png\"><img src=\"" + other +
                                          "\"><img src=\"file:///usr/share/pixmaps/debian-logo.png\">"
                                          "<img src=\"huge.png\">",
                                      "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">"),
                                 "text/html; charset=utf-8"));
        const int elsewhereBefore = elsewhere.requestCount();
        QWidget *p = showLoaded("/images.html");
        QVERIFY(p);
        QTextBrowser *b = browserOf(p);
        // Asks the browser for the picture under the same relative address the page uses. Anything
        // but an image would convert to a null QImage, whose size is not 40 by 20.
        const QImage logo =
            b->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png"))).value<QImage>();
        QCOMPARE(logo.size(), QSize(40, 20));
        QVERIFY(b->loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(other))).isNull());
        QVERIFY(b->loadResource(QTextDocument::ImageResource,
                                QUrl(QStringLiteral("file:///usr/share/pixmaps/debian-logo.png")))
                    .isNull());
        QVERIFY(b->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("huge.png"))).isNull());
        QCOMPARE(
            b->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("style.css"))).toString(),
            QStringLiteral("p { color: #c00 }"));
        // An empty result alone could also come from an image that was fetched and then dropped;
        // the unchanged count shows that the other host was not contacted.
        QCOMPARE(elsewhere.requestCount(), elsewhereBefore);
    }

    // A clicked link never changes the popup: web addresses (relative ones resolved against the page) go
    // to the user's browser, anything else goes nowhere.
    void clickedLinks_data() {
        // An empty opened value means that nothing may reach the user's browser.
        QTest::addColumn<QByteArray>("href");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << QByteArrayLiteral("http://www.quorvane.example/help")
                              << QStringLiteral("http://www.quorvane.example/help");
        QTest::newRow("https with a query") << QByteArrayLiteral("https://secure.quorvane.example/a?b=1")
                                            << QStringLiteral("https://secure.quorvane.example/a?b=1");
        // The server's address is needed while the rows are being built, which works because Qt
        // Test runs initTestCase() before any data function.
        QTest::newRow("relative") << QByteArrayLiteral("more.html")
                                  << server.url(QStringLiteral("more.html"));
        QTest::newRow("file") << QByteArrayLiteral("file:///etc/passwd") << QString();
        QTest::newRow("mailto") << QByteArrayLiteral("mailto:someone@quorvane.example") << QString();
        QTest::newRow("javascript") << QByteArrayLiteral("javascript:alert(1)") << QString();
        QTest::newRow("own scheme") << QByteArrayLiteral("quorvane-sim://run") << QString();
    }
    void clickedLinks() {
        QFETCH(QByteArray, href);
        QFETCH(QString, opened);
        // The same path is routed anew for each row, with that row's link in the page.
        server.route("/links.html", ScriptedResponse::ok(page("<p><a href=\"" + href +
                                                              "\" target=\"_blank\">点击这里查看</a></p>"),
                                                         "text/html; charset=utf-8"));
        QWidget *p = showLoaded("/links.html");
        QVERIFY(p);
        const QPoint corner = p->pos();
        QTextBrowser *b = browserOf(p);
        // Taken before the click, as the corner is, so that a change of content or place shows up
        // afterwards.
        const QString before = b->toHtml();
        QVERIFY(clickLink(b, QStringLiteral("点击这里查看")));
        QCOMPARE(platform.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(b->toHtml(), before);
        // A QTextBrowser that follows a link itself sets its source, so an empty one shows that no
        // navigation took place.
        QVERIFY(b->source().isEmpty());
        QCOMPARE(qv::fmwinpop(), p);
        QVERIFY(p->isVisible());
        QCOMPARE(p->pos(), corner);
        QCOMPARE(popupCount(), 1);
    }

    // Each showing makes its own popup; closing the older one clears the reference while the newer stays.
    void everyShowingHasItsOwnPopup() {
        // QPointer turns null when a popup is deleted, which lets the test tell a destroyed popup
        // from one that is merely hidden.
        QPointer<QWidget> first = showLoaded("/notice.html");
        QPointer<QWidget> second = showLoaded("/notice.html");
        QVERIFY(first && second && first != second);
        QCOMPARE(qv::fmwinpop(), second.data());
        first->close();
        QTRY_VERIFY(!first);
        QVERIFY(!qv::fmwinpop());
        QVERIFY(second && second->isVisible());
    }

    // The notice of a log-in comes once however often the main window is shown, and again after a log-out,
    // which closes it; a notice still on its way at the log-out never appears.
    void oncePerLogIn() {
        const int before = server.requestCount();
        qv::ShowLogInNotice(server.url(QStringLiteral("notice.html")));
        QTRY_VERIFY_WITH_TIMEOUT(qv::fmwinpop(), 10000);
        QPointer<QWidget> p = qv::fmwinpop();
        qv::ShowLogInNotice(server.url(QStringLiteral("notice.html")));
        // The repeated call must not start a fetch, and the request count confirms that only the
        // first call reached the server.
        QCOMPARE(qv::noticeFetchesInFlight(), 0);
        QCOMPARE(server.requestCount(), before + 1);

        qv::closeNoticePopups();
        QTRY_VERIFY(!p);
        // The reply is held back for 300 ms so that the closing call below comes while the fetch
        // is still running.
        server.enqueue("/notice.html",
                       ScriptedResponse::delayed(300, ScriptedResponse::ok(page("<p>晚</p>"), "text/html")));
        qv::ShowLogInNotice(server.url(QStringLiteral("notice.html")));
        QCOMPARE(qv::noticeFetchesInFlight(), 1);
        qv::closeNoticePopups();
        // Waits until the late reply has been dealt with, since a popup made from it could appear
        // only then.
        QVERIFY(settled());
        QVERIFY(!qv::fmwinpop());
        // One request for each log-in: the second was really sent, and only its page was dropped.
        QCOMPARE(server.requestCount(), before + 2);
    }
};

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The tests close their windows again and again; without this, closing the last one could ask
    // the application to quit while later tests still need its event loop.
    app.setQuitOnLastWindowClosed(false);
    // Declared after app and so destroyed before it: the servers and the watcher end while the
    // application still exists.
    TestNoticePopup t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_NoticePopup.moc"
