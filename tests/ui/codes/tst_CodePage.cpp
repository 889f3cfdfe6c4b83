// The code page, offscreen, against a scripted service.
#include "FakeClock.h"
#include "ModalKit.h"
#include "RecordingPlatform.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "core/codes/RentalJournal.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"
#include "core/shell/AppGlobals.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/codes/SingleNumberDialog.h"
#include "ui/widgets/ServiceText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// Each path serves twice: server->route() scripts its reply, and server->requestsTo() reads back
// what the page sent there. One constant for both keeps a test from scripting one path and looking
// at another.
const QByteArray kPros = "/webservice.asmx/GetPros_User";
const QByteArray kProvince = "/webservice.asmx/GetProvince";
const QByteArray kCity = "/webservice.asmx/GetCity";
const QByteArray kGetMob = "/webservice.asmx/GetMobileNum";
const QByteArray kDispose = "/webservice.asmx/DisposeNum";

// QJsonDocument takes only an array or an object at its top, so the kind of value picks the
// constructor. Any other value goes through toObject() and comes out as "{}".
QString jsonText(const QJsonValue &v) {
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// Several tests lean on the fixed fields: Cost 0.5 is what rentWithoutReplyChecksTheAccount sets
// against the locked money, and PUrl has no scheme so that projectChoice can see it shown as it
// came. Of the varying ones, type decides the kind of frame, and recv is a comma-separated list
// that fills the frame's cborecv.
QJsonObject project(const QString &pid, const QString &name, const QString &type, const QString &recv = {}) {
    return {{"PID", pid},
            {"PName", name},
            {"Protype", type},
            {"Cost", "0.5"},
            {"PUrl", "www.example.com/reg"},
            {"State", "1"},
            {"RecvMob", recv},
            {"Info", QStringLiteral("说明")},
            {"IsCollect", "1"}};
}

// Numbers are separated by ';', and the page makes one frame of each. The 7 and the 2 differ from
// the Money of 10 that init() gives the user, so a test can tell whether the reply was taken over
// or the record left alone.
ScriptedResponse rentReply(const QString &numbers) {
    return ScriptedResponse::d(
        jsonText(QJsonObject{{"code", 0}, {"data", numbers}, {"money", "7"}, {"lockmoney", "2"}}));
}

} // namespace

class TestCodePage : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test finds init() and cleanup() by name and calls them around every test function, and
    // around every row of one with a _data slot. No row sees the frames, prompts or requests of
    // the row before.
    void init();
    void cleanup();

    void dockingStep();
    void spinnerBound();
    void countEditKeys();
    void wheelScrollsOneLinePerNotch();
    void framesShareOnePalette();
    void pollLabelOutOfViewCatchesUpInView();
    void pollLabelPaintsOnItsOwnAsBefore();
    void projectChoice();
    void hostileProjectShowsAsText();
    void projectLink_data();
    void projectLink();
    void searchNothingOffersProject_data();
    void searchNothingOffersProject();
    void fetchBodies_data();
    void fetchBodies();
    void fetchWithoutProject();
    void twoNumbersTwoFrames();
    void framesRentedTogetherPollApart();
    void fewerNumbersThanAskedSaid_data();
    void fewerNumbersThanAskedSaid();
    void frameTypeFromProject_data();
    void frameTypeFromProject();
    void refusals_data();
    void refusals();
    void releaseAll_data();
    void releaseAll();
    void closingWithNumbersAsks_data();
    void closingWithNumbersAsks();
    void rentWithoutReplyChecksTheAccount_data();
    void rentWithoutReplyChecksTheAccount();
    void cancelledRentIsSilent();
    void journalFollowsTheNumbers();
    void pollMeetingTheMarkerTellsThePage_data();
    void releaseWithoutSessionGoesAfterRenewal_data();
    void releaseWithoutSessionGoesAfterRenewal();
    void pollMeetingTheMarkerTellsThePage();
    void lateRentIsJournaledUntilReleased_data();
    void lateRentIsJournaledUntilReleased();
    void frameRemovesItselfAfterRelease();
    void particularNumber();
    void checkCurPro();

  private:
    void pick(int line);
    // The page shown 900 × 400 with `count` frames of the first project, more than fit in view.
    void showWithFrames(int count);
    // Call this only after a rent has been sent: last() on an empty list is not allowed.
    QString lastRentBody() const { return server->requestsTo(kGetMob).last().bodyText(); }

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<RecordingPlatform> platform;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<TSysInfo> sys;
    std::unique_ptr<TCode> code;
    std::unique_ptr<tUserInfo> user;
    std::unique_ptr<tfrmcode> page;
    std::unique_ptr<QTemporaryDir> journalDir;
    std::unique_ptr<RentalJournal> journal;
};

void TestCodePage::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    server->route(
        kPros, ScriptedResponse::d(jsonText(QJsonObject{
                   {"total", 2},
                   {"data", QJsonArray{project("17", QStringLiteral("淘宝"), "0"),
                                       project("18", QStringLiteral("微信"), "2", "10690001,10690002")}}})));
    server->route(kProvince, ScriptedResponse::d(jsonText(QJsonArray{
                                 QJsonObject{{"ID", "11"}, {"InfoName", QStringLiteral("北京")}},
                                 QJsonObject{{"ID", "31"}, {"InfoName", QStringLiteral("上海")}}})));
    server->route(kCity, ScriptedResponse::d(jsonText(
                             QJsonArray{QJsonObject{{"ID", "1101"}, {"InfoName", QStringLiteral("东城")}},
                                        QJsonObject{{"ID", "1102"}, {"InfoName", QStringLiteral("西城")}}})));
    server->route(kGetMob, rentReply("13800000001"));
    server->route("/WebService.asmx/GetMsg", ScriptedResponse::d(jsonText(QJsonObject{{"code", -1}})));
    prompts = std::make_unique<RecordingPrompts>();
    platform = std::make_unique<RecordingPlatform>();
    clock = std::make_unique<FakeClock>();
    sys = std::make_unique<TSysInfo>();
    sys->setGetCodeTime(99);
    sys->AutoGetCode = true;
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
    user = std::make_unique<tUserInfo>();
    user->Money = "10";
    qv::app().sysInfo = sys.get();
    qv::app().code = code.get();
    qv::app().user = user.get();
    qv::app().rootUrl = server->baseUrl();
    journalDir = std::make_unique<QTemporaryDir>();
    journal = std::make_unique<RentalJournal>(journalDir->filePath(QStringLiteral("rentals.json")));
    qv::app().journal = journal.get();
    page = std::make_unique<tfrmcode>();
    page->SetMaxMobNum(10);
    page->GetFavProlist(0, QString());
    page->GetArea(1, 0);
}

void TestCodePage::cleanup() {
    page.reset();
    qv::app().journal = nullptr;
    journal.reset();
    journalDir.reset();
    qv::app().sysInfo = nullptr;
    qv::app().code = nullptr;
    qv::app().user = nullptr;
    qv::app().rootUrl.clear();
    code.reset();
    sys.reset();
    clock.reset();
    platform.reset();
    prompts.reset();
    server.reset();
}

// A project's name and description are the service's texts: markup shows as written, a huge name by its
// start, in the box and in the project tip; the rent still names the project by its id.
void TestCodePage::hostileProjectShowsAsText() {
    const QString markup =
        QStringLiteral("<b>抢购</b><img src=\"file:///etc/hostname\"><a href=\"http://evil.example/\">x</a>");
    const QString huge(900000, QLatin1Char('n'));
    QJsonObject hostile = project("19", markup, "0");
    hostile["Info"] = markup;
    server->route(kPros, ScriptedResponse::d(jsonText(QJsonObject{
                             {"total", 2}, {"data", QJsonArray{hostile, project("20", huge, "0")}}})));
    page->GetFavProlist(0, QString());
    QCOMPARE(page->cbopro->itemText(1), markup);
    QCOMPARE(page->cbopro->itemText(2), qv::boundedText(huge, qv::ServiceEntryChars));
    pick(1);
    QCOMPARE(page->lblinfo->textFormat(), Qt::PlainText);
    QVERIFY(page->lblinfo->text().contains(markup));
    pick(2);
    QCOMPARE(page->cuProinfo.PName, huge); // the record keeps it whole
    QVERIFY(page->lblinfo->text().size() <= qv::ServiceTipChars);
    // A number rented for it gets a frame titled with the name's start.
    page->AddFrame(QStringLiteral("13800000009"), false);
    const QList<Tframemob *> frames = page->findChildren<Tframemob *>();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first()->gb->title(), qv::boundedText(huge, qv::ServiceEntryChars));
}

void TestCodePage::pick(int line) {
    page->cbopro->setCurrentIndex(line);
    page->cboproChange();
}

// The frames are added directly, without a rent, so no request for numbers reaches the server. A
// count of 10 gives 13800000000 to 13800000009; beyond that the numbers would grow to twelve
// digits.
void TestCodePage::showWithFrames(int count) {
    pick(1);
    page->resize(900, 400);
    page->show();
    for (int k = 0; k < count; ++k)
        page->AddFrame(QStringLiteral("1380000000%1").arg(k), false);
    // The layout and the first paint need the event loop. Before that, neither the scroll range
    // nor the visible regions the callers check would be settled.
    QApplication::processEvents();
}

void TestCodePage::dockingStep() {
    QCOMPARE(page->windowTitle(), QStringLiteral("获取验证码"));
    // first() is the request that init() caused. The bodies are compared as text, so the order of
    // the keys counts as well as their values.
    QCOMPARE(
        server->requestsTo(kPros).first().bodyText(),
        QString("{\"Pno\":\"1\",\"size\":\"200\",\"pname\":\"\",\"id\":\"\",\"type\":\"\",\"protype\":\"\","
                "\"promode\":\"\"}"));
    QCOMPARE(server->requestsTo(kProvince).first().bodyText(), QString("{\"Pno\":\"1\"}"));
    // The heading and two projects. The province box likewise holds "不限" and two provinces, while
    // the city box has one line until a province is chosen.
    QCOMPARE(page->cbopro->count(), 3);
    QCOMPARE(page->cbopro->itemText(0), QStringLiteral("共有2个项目"));
    QCOMPARE(page->cbopro->itemText(2), QStringLiteral("微信"));
    QCOMPARE(page->cbopro->currentIndex(), 0);
    QCOMPARE(page->cbb1->count(), 3);
    QCOMPARE(page->cbb1->itemText(0), QStringLiteral("不限"));
    QCOMPARE(page->cbb1->itemText(1), QStringLiteral("北京"));
    QCOMPARE(page->cbb2->count(), 1);
    QCOMPARE(page->cbb3->itemText(1), QStringLiteral("排除选定的地区"));
    QCOMPARE(page->cbocr->itemText(4), QStringLiteral("170虚拟运营商"));
    QCOMPARE(page->chklock->text(), QStringLiteral("同一项目同一号码接收多条短信"));
    QCOMPARE(page->edtnum->text(), QStringLiteral("1"));
    // isHidden() tells whether the label itself was hidden. isVisible() would be false for every
    // child here, since the page has not been shown.
    QVERIFY(page->linklbl->isHidden());
    QVERIFY(prompts->entries.isEmpty()); // the first load with an empty search box offers nothing
}

// The count is held in range in three ways: by the step buttons, by edtnumExit() when the box is
// left, and by SetMaxMobNum(), which has a ceiling of its own.
void TestCodePage::spinnerBound() {
    page->SetMaxMobNum(3);
    QCOMPARE(page->upnum->maximum(), 3);
    page->edtnum->setText("3");
    page->upnum->stepUp();
    QCOMPARE(page->edtnum->text(), QStringLiteral("3"));
    page->upnum->stepDown();
    QCOMPARE(page->edtnum->text(), QStringLiteral("2"));
    // edtnumExit() brings a count back into range from both sides: 9 falls to the limit of 3,
    // while an empty box and 0 both become 1.
    page->edtnum->setText("9");
    page->edtnumExit();
    QCOMPARE(page->edtnum->text(), QStringLiteral("3"));
    page->edtnum->setText("");
    page->edtnumExit();
    QCOMPARE(page->edtnum->text(), QStringLiteral("1"));
    page->edtnum->setText("0");
    page->edtnumExit();
    QCOMPARE(page->edtnum->text(), QStringLiteral("1"));
    // A limit above 10 is cut to 10, so 25 does not let the user ask for 25 numbers.
    page->SetMaxMobNum(25);
    QCOMPARE(page->upnum->maximum(), 10);
}

void TestCodePage::countEditKeys() {
    page->show();
    page->edtnum->clear();
    page->edtnum->setFocus();
    // Letters are dropped as they are typed, so only the 7 of "a7x" arrives.
    QTest::keyClicks(page->edtnum, "a7x");
    QCOMPARE(page->edtnum->text(), QStringLiteral("7"));
    QTest::keyClick(page->edtnum, Qt::Key_Backspace);
    QCOMPARE(page->edtnum->text(), QString());
    QTest::keyClicks(page->edtnum, "123");
    QCOMPARE(page->edtnum->text(), QStringLiteral("12")); // at most two characters
    // Lowering the limit corrects the shown count at once, without the box being left: 12 becomes
    // 5, and Key_Down steps from there to 4.
    page->SetMaxMobNum(5);
    QCOMPARE(page->edtnum->text(), QStringLiteral("5"));
    QTest::keyClick(page->edtnum, Qt::Key_Down);
    QCOMPARE(page->edtnum->text(), QStringLiteral("4"));
    // Delete comes with the text DEL (127) on X11; it is not a typed character and still deletes.
    page->edtnum->setText("45");
    page->edtnum->setCursorPosition(0);
    // The key is sent with its text spelled out, because that text is what the test is about. With
    // the cursor in front of "45", the 4 goes and the 5 stays.
    QTest::sendKeyEvent(QTest::Press, page->edtnum, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
    QCOMPARE(page->edtnum->text(), QStringLiteral("5"));
}

void TestCodePage::wheelScrollsOneLinePerNotch() {
    showWithFrames(8);
    QScrollBar *bar = page->sbbox->verticalScrollBar();
    // The bar is taken as far as three lines down. With a shorter range it would stop at its
    // maximum, and the positions below would no longer count notches.
    QVERIFY(bar->maximum() > 3 * bar->singleStep());
    bar->setValue(0);
    // Over the task area (what reaches its viewport from the frames) and over the page itself: one notch,
    // one line.
    QWidget *over = page->sbbox->viewport();
    const QPoint at = over->rect().center();
    // Qt gives wheel angles in eighths of a degree, 120 to a usual notch, and a negative value
    // scrolls down. The bar goes to one line here, to three after the double notch, and back to
    // two after the last.
    QWheelEvent down(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &down);
    QCOMPARE(bar->value(), bar->singleStep());
    // This one goes to the page and not to the task area, so it checks that the page passes the
    // wheel on to the same scroll bar.
    QWheelEvent twoDown(QPointF(5, 5), page->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.get(), &twoDown);
    QCOMPARE(bar->value(), 3 * bar->singleStep());
    QWheelEvent up(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &up);
    QCOMPARE(bar->value(), 2 * bar->singleStep());
}

// The style caches its scroll bar images by palette: a palette of each frame's own would leave images in that
// cache for every frame ever shown, and a long session's memory would grow with the frames it replaced.
void TestCodePage::framesShareOnePalette() {
    pick(1);
    page->show();
    page->AddFrame(QStringLiteral("13800000001"), false);
    page->AddFrame(QStringLiteral("13800000002"), false);
    QApplication::processEvents();
    const QList<Tframemob *> frames = page->frames();
    QCOMPARE(frames.size(), 2);
    // Palettes that share their data have the same cacheKey(). Two palettes that merely hold equal
    // colours could still differ here, and the style's cache would take them for two.
    const qint64 key = frames[0]->Memo1->verticalScrollBar()->palette().cacheKey();
    QCOMPARE(frames[1]->Memo1->verticalScrollBar()->palette().cacheKey(), key);
    // The task area is still white beside and below the frames.
    const QImage shot = page->sbbox->viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() - 2)), QColor(Qt::white));
}

// A frame scrolled out of view does not repaint its poll label with every poll; scrolled back, it shows the
// task's state of now.
void TestCodePage::pollLabelOutOfViewCatchesUpInView() {
    showWithFrames(10);
    Tframemob *oldest = page->frames().last(); // newest on top: the oldest is at the bottom
    // The frame has to be wholly out of view. If a strip of it showed, the label might rightly
    // follow the poll, and the comparison after AskMsg() would mean nothing.
    QVERIFY(oldest->visibleRegion().isEmpty());
    const QString before = oldest->lblget->text();
    oldest->task()->AskMsg();
    QVERIFY(oldest->task()->pollText() != before);
    QCOMPARE(oldest->lblget->text(), before);
    page->sbbox->ensureWidgetVisible(oldest);
    // Compared without running the event loop, so the label has to catch up as part of the
    // scrolling.
    QCOMPARE(oldest->lblget->text(), oldest->task()->pollText());
    // In view, the label follows at once.
    oldest->task()->AskMsg();
    QCOMPARE(oldest->lblget->text(), oldest->task()->pollText());
    // Polled while the page was hidden and shown again where the frame is in view: it shows the state of now.
    page->sbbox->verticalScrollBar()->setValue(0);
    QVERIFY(oldest->visibleRegion().isEmpty());
    oldest->task()->AskMsg();
    // The scrolling is done while the page is hidden, so the frame is already in its place when
    // the page comes back. That way the label has to catch up on being shown, without a scroll to
    // prompt it.
    page->hide();
    page->sbbox->ensureWidgetVisible(oldest);
    page->show();
    QApplication::processEvents();
    QCOMPARE(oldest->lblget->text(), oldest->task()->pollText());
}

// Relabelled in view, the poll label paints on its own, from a copy of what lies under it, and looks exactly
// as the see-through label painted over its frame.
void TestCodePage::pollLabelPaintsOnItsOwnAsBefore() {
    showWithFrames(2);
    Tframemob *f = page->frames().first();
    QLabel *label = f->lblget;
    QVERIFY(!label->visibleRegion().isEmpty());
    // Repaints the label at once and then takes the picture from the page, not from the label, so
    // that whatever lies under a see-through label is in it. Both ways of painting can then be
    // compared pixel by pixel.
    auto shot = [&] {
        label->repaint();
        return page->grab(QRect(label->mapTo(page.get(), QPoint()), label->size())).toImage();
    };
    f->task()->AskMsg();
    QCOMPARE(label->text(), f->task()->pollText());
    // With this attribute Qt does not paint what lies under the widget first. The test reads it as
    // the sign of which way the label is painting.
    QVERIFY(label->testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage own = shot();
    // A change of style makes it forget the copy: painted over its frame again until the next poll.
    QEvent styleChange(QEvent::StyleChange);
    // sendEvent() delivers the event before it returns, so the attribute can be checked on the
    // next line.
    QApplication::sendEvent(label, &styleChange);
    QVERIFY(!label->testAttribute(Qt::WA_OpaquePaintEvent));
    QCOMPARE(shot(), own);
    // Disabled (grey), as at the task's end: the same.
    f->task()->AskMsg();
    // The poll just before has put the label back to painting on its own, after the style change
    // made it forget its copy. Disabling it only now gives a grey picture to hold against the one
    // painted over the frame.
    label->setEnabled(false);
    const QImage ownGrey = shot();
    QApplication::sendEvent(label, &styleChange);
    QCOMPARE(shot(), ownGrey);
}

void TestCodePage::projectChoice() {
    pick(2);
    QCOMPARE(page->cuProinfo.PID, QStringLiteral("18"));
    QCOMPARE(page->lblinfo->text(),
             QStringLiteral("项目ID：18\n\r项目名称 :微信\n\r项目单价 :0.5\n\r项目说明 :说明\n\r"));
    QVERIFY(!page->linklbl->isHidden());
    QVERIFY(!page->imglink->isHidden());
    QCOMPARE(page->linklbl->toolTip(), qv::plainToolTip(QStringLiteral("www.example.com/reg")));
    pick(0);
    QCOMPARE(page->lblinfo->text(), QString());
    QVERIFY(page->linklbl->isHidden());
    QCOMPARE(page->cuProinfo.PID, QStringLiteral("18")); // kept until another project is picked
}

void TestCodePage::projectLink_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened");
    QTest::newRow("no scheme") << "www.example.com/reg"
                               << "http://www.example.com/reg";
    QTest::newRow("https") << "https://example.com/a?b=1"
                           << "https://example.com/a?b=1";
    // A project's link comes from the service, so only web addresses may go on to the platform.
    // This row, the program path and the empty text all have to leave platform->opened empty.
    QTest::newRow("file refused") << "file:///etc/passwd"
                                  << "";
    QTest::newRow("program refused") << "C:\\Windows\\calc.exe"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCodePage::projectLink() {
    QFETCH(QString, url);
    QFETCH(QString, opened);
    pick(1);
    // The click takes its address from the tooltip, so setting that stands for a project with this
    // PUrl.
    page->linklbl->setToolTip(url);
    QTest::mouseClick(page->linklbl, Qt::LeftButton);
    QCOMPARE(platform->opened, opened.isEmpty() ? QStringList() : QStringList{opened});
}

void TestCodePage::searchNothingOffersProject_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    // Answer 1 is OK and 2 is Cancel. The question comes up in both rows, but only OK may send
    // openAddProject.
    QTest::newRow("search, OK") << "nothing" << 1 << true << true;
    QTest::newRow("search, Cancel") << "nothing" << 2 << true << false;
    // Two spaces are trimmed to an empty key, which does not count as a search. No question comes
    // up, and the queued answer stays unused.
    QTest::newRow("empty box") << "  " << 1 << false << false;
}

void TestCodePage::searchNothingOffersProject() {
    QFETCH(QString, key);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    server->route(kPros, ScriptedResponse::d(jsonText(QJsonObject{{"total", 0}, {"data", QJsonArray{}}})));
    QSignalSpy addProject(page.get(), &tfrmcode::openAddProject);
    // Queued before the key press, because the question is asked while Return is still being
    // handled.
    prompts->topAnswers.enqueue(answer);
    page->edtkey->setText(key);
    QTest::keyClick(page->edtkey, Qt::Key_Return);
    QCOMPARE(page->cbopro->count(), 1);
    QCOMPARE(page->cbopro->itemText(0), QStringLiteral("暂无记录"));
    QCOMPARE(server->requestsTo(kPros).last().bodyText().contains("\"pname\":\"" + key.trimmed() + "\""),
             true);
    QCOMPARE(!prompts->entries.isEmpty(), asked);
    if (asked) {
        QCOMPARE(prompts->entries.last().kind, QStringLiteral("top4"));
        QCOMPARE(prompts->lastText(), QStringLiteral("没有相关的项目，是否立即添加一个项目？"));
        QCOMPARE(prompts->entries.last().caption, QStringLiteral("提示"));
    }
    QCOMPARE(addProject.size(), opened ? 1 : 0);
}

// The first six columns are lines and states of the page's boxes, and body is the exact request
// they have to produce. Areas are sent by their ID and not by their line.
void TestCodePage::fetchBodies_data() {
    QTest::addColumn<int>("province");
    QTest::addColumn<int>("city");
    QTest::addColumn<int>("provinceAfter"); // -1: leave it
    QTest::addColumn<int>("operatorIndex");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("body");
    QTest::newRow("any")
        << 0 << 0 << -1 << 0 << 0 << false << "3"
        << "{\"o\":\"0\",\"pid\":\"17\",\"block\":\"0\",\"mobienum\":\"\",\"cr\":\"0\",\"pr\":\"0\","
           "\"cy\":\"0\",\"way\":\"0\",\"size\":\"3\"}";
    QTest::newRow("first city")
        << 1 << 1 << -1 << 0 << 0 << false << "1"
        << "{\"o\":\"0\",\"pid\":\"17\",\"block\":\"0\",\"mobienum\":\"\",\"cr\":\"0\","
           "\"pr\":\"11\",\"cy\":\"1101\",\"way\":\"0\",\"size\":\"1\"}";
    QTest::newRow("province back to any")
        << 2 << 2 << 0 << 0 << 0 << false << "1"
        << "{\"o\":\"0\",\"pid\":\"17\",\"block\":\"0\",\"mobienum\":\"\",\"cr\":\"0\","
           "\"pr\":\"0\",\"cy\":\"1102\",\"way\":\"0\",\"size\":\"1\"}";
    QTest::newRow("operator, excluded area, lock")
        << 2 << 0 << -1 << 3 << 1 << true << "2"
        << "{\"o\":\"0\",\"pid\":\"17\",\"block\":\"1\",\"mobienum\":\"\",\"cr\":\"3\",\"pr\":\"31\",\"cy\":"
           "\"0\","
           "\"way\":\"1\",\"size\":\"2\"}";
}

void TestCodePage::fetchBodies() {
    QFETCH(int, province);
    QFETCH(int, city);
    QFETCH(int, provinceAfter);
    QFETCH(int, operatorIndex);
    QFETCH(int, way);
    QFETCH(bool, lock);
    QFETCH(QString, count);
    QFETCH(QString, body);
    pick(1);
    page->cbb1->setCurrentIndex(province);
    page->cbb1Change();
    if (province > 0) {
        QCOMPARE(server->requestsTo(kCity).last().bodyText(),
                 QString("{\"Pno\":\"%1\"}").arg(province == 1 ? 11 : 31));
        QCOMPARE(page->cbb2->itemText(1), QStringLiteral("东城"));
    }
    page->cbb2->setCurrentIndex(city);
    if (provinceAfter >= 0) {
        const int cityQueries = int(server->requestsTo(kCity).size());
        page->cbb1->setCurrentIndex(provinceAfter);
        page->cbb1Change();
        QCOMPARE(int(server->requestsTo(kCity).size()), cityQueries); // "不限" asks nothing
        QCOMPARE(page->cbb2->currentIndex(), city);                   // and the cities stay
    }
    page->cbocr->setCurrentIndex(operatorIndex);
    page->cbb3->setCurrentIndex(way);
    page->chklock->setChecked(lock);
    page->edtnum->setText(count);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(lastRentBody(), body);
    // The scripted reply holds one number whatever size was asked for, so there is one frame even
    // in the row that asks for three. Frames follow the reply, not the count box.
    QCOMPARE(page->frames().size(), 1);
    QCOMPARE(page->frames().first()->block(), lock);
}

void TestCodePage::fetchWithoutProject() {
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("还没有选择项目，请选择项目后再继续操作！"));
    QCOMPARE(prompts->entries.last().time, 1000);
    // A selection beyond the projects the page holds.
    page->cbopro->addItem("stale");
    page->cbopro->setCurrentIndex(3);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("项目不存在，请重新选择！"));
    QVERIFY(server->requestsTo(kGetMob).isEmpty());
}

void TestCodePage::twoNumbersTwoFrames() {
    // Frames are made in the order of the reply and each goes on top. The first number therefore
    // becomes task1 at the bottom and the second task2 above it.
    server->route(kGetMob, rentReply("13800000001;13800000002"));
    QSignalSpy fresh(page.get(), &tfrmcode::freshUser);
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 2);
    Tframemob *top = page->frames().at(0);
    Tframemob *bottom = page->frames().at(1);
    QCOMPARE(top->objectName(), QStringLiteral("task2"));
    QCOMPARE(top->edtmob->text(), QStringLiteral("13800000002"));
    QCOMPARE(bottom->objectName(), QStringLiteral("task1"));
    QCOMPARE(bottom->edtmob->text(), QStringLiteral("13800000001"));
    QCOMPARE(bottom->sPid(), QStringLiteral("17"));
    QCOMPARE(bottom->gb->title(), QStringLiteral("淘宝"));
    QCOMPARE(page->iMaxID, 2);
    // Newest on top of the task area.
    auto *layout = qobject_cast<QVBoxLayout *>(page->sbbox->widget()->layout());
    QCOMPARE(layout->indexOf(top), 0);
    QCOMPARE(layout->indexOf(bottom), 1);
    QCOMPARE(user->Money, QStringLiteral("7"));
    QCOMPARE(user->LockMoney, QStringLiteral("2"));
    // One signal for the whole rent, not one for each number.
    QCOMPARE(fresh.size(), 1);

    // One more number: the next name.
    server->route(kGetMob, rentReply("13800000003"));
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    // The numbering goes on from iMaxID over later rents, so a name is not given twice while the
    // page lives.
    QCOMPARE(page->frames().first()->objectName(), QStringLiteral("task3"));
    QCOMPARE(page->frames().size(), 3);
}

void TestCodePage::fewerNumbersThanAskedSaid_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("said");
    QTest::newRow("3 asked, 2 rented") << "3"
                                       << "13800000001;13800000002"
                                       << QStringLiteral("本次只获取到2个号码（要求3个），号码暂时不足，可稍后再获取。");
    QTest::newRow("3 asked, 3 rented: nothing said") << "3"
                                                     << "13800000001;13800000002;13800000003" << QString();
    QTest::newRow("1 asked, 1 rented: nothing said") << "1"
                                                     << "13800000001" << QString();
}

void TestCodePage::fewerNumbersThanAskedSaid() {
    QFETCH(QString, asked);
    QFETCH(QString, numbers);
    QFETCH(QString, said);
    server->route(kGetMob, rentReply(numbers));
    pick(1);
    page->edtnum->setText(asked);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), numbers.count(';') + 1);
    QVERIFY(lastRentBody().contains(QStringLiteral("\"size\":\"%1\"").arg(asked)));
    QCOMPARE(prompts->lastText(), said);
}

void TestCodePage::framesRentedTogetherPollApart() {
    sys->setGetCodeTime(3);
    server->route(kGetMob, rentReply("13800000001;13800000002;13800000003"));
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 3);
    // A timer that is not running gives -1, so an idle frame cannot pass just because its interval
    // is right.
    auto firstPoll = [](Tframemob *f) { return f->trmget()->isActive() ? f->trmget()->interval() : -1; };
    // The first frame of the run polls one period after creation; the others later, spread over the next
    // period in golden-ratio steps (0.618 and 0.236 of it), each at its own time.
    QList<int> firsts;
    // frames() lists the newest first; prepending turns the list round into the order of creation.
    for (Tframemob *f : page->frames())
        firsts.prepend(firstPoll(f));
    // The second frame waits an extra 0.618 × 3000 = 1854 ms. Two steps make 1.236, of which the
    // fraction 0.236 is kept, and that gives 708 ms for the third.
    QCOMPARE(firsts, QList<int>({3000, 3000 + 1854, 3000 + 708}));

    // The run goes on while frames come less than a second apart on the program's clock, and ends after a
    // pause of a second.
    server->route(kGetMob, rentReply("13800000004"));
    // One millisecond short of the pause that ends a run, so task4 takes the third step: 3 × 0.618
    // = 1.854, and 0.854 of 3000 is 2562 ms.
    clock->advance(999);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(firstPoll(page->frame(QStringLiteral("task4"))), 3000 + 2562);
    server->route(kGetMob, rentReply("13800000005"));
    clock->advance(1000);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(firstPoll(page->frame(QStringLiteral("task5"))), 3000);

    // Polling goes back to the plain period after the first poll.
    Tframemob *second = page->frame(QStringLiteral("task2"));
    // The timer's handler is called directly, which saves waiting the 4854 ms of this frame's
    // first interval. The reply still needs the event loop, so the new interval is read only once
    // the task is no longer busy.
    second->task()->trmgetTimer();
    QTRY_VERIFY(!second->task()->busy());
    QCOMPARE(second->trmget()->interval(), 3000);
}

void TestCodePage::frameTypeFromProject_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("recvItems");
    QTest::newRow("receive project") << 1 << 74 << 0;
    // Project 18 has Protype 2 and two numbers in RecvMob. Its frame is taller and offers both in
    // cborecv; project 17 has neither.
    QTest::newRow("send and receive project") << 2 << 135 << 2;
}

void TestCodePage::frameTypeFromProject() {
    QFETCH(int, line);
    QFETCH(int, height);
    QFETCH(int, recvItems);
    pick(line);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 1);
    Tframemob *f = page->frames().first();
    QCOMPARE(f->height(), height);
    QCOMPARE(f->cborecv->count(), recvItems);
}

void TestCodePage::refusals_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("recharge");
    QTest::newRow("balance") << -8 << QStringLiteral("当前余额不足，是否马上充值？") << true;
    QTest::newRow("limit") << -2 << QStringLiteral("已经达到号码上限，请先释放所有号码再获取!") << false;
    // A code without a text of its own falls back to the general message about the connection.
    QTest::newRow("unknown code") << -10 << QStringLiteral("网络连接超时或服务器忙，请重新再试！") << false;
}

void TestCodePage::refusals() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, recharge);
    server->route(kGetMob, ScriptedResponse::d(jsonText(QJsonObject{{"code", code}})));
    QSignalSpy rechargeSpy(page.get(), &tfrmcode::openRecharge);
    QSignalSpy fresh(page.get(), &tfrmcode::freshUser);
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("top1"));
    QCOMPARE(prompts->entries.last().caption, QStringLiteral("提示"));
    QCOMPARE(prompts->lastText(), text);
    QCOMPARE(rechargeSpy.size(), recharge ? 1 : 0);
    QVERIFY(page->frames().isEmpty());
    QCOMPARE(fresh.size(), 0);
    // Nothing is taken over from a refused rent: the record keeps the 10 from init(), and no
    // freshUser goes out.
    QCOMPARE(user->Money, QStringLiteral("10"));
}

void TestCodePage::releaseAll_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QJsonValue>("d");
    QTest::addColumn<QString>("result");
    QTest::newRow("cancel") << 2 << QJsonValue() << QString();
    QTest::newRow("ok") << 1
                        << QJsonValue(jsonText(QJsonObject{{"code", 0}, {"money", "9"}, {"lockmoney", "0"}}))
                        << QStringLiteral("释放号码成功！");
    QTest::newRow("ok, refused") << 1 << QJsonValue(jsonText(QJsonObject{{"code", -1}}))
                                 << QStringLiteral("释放号码失败！");
}

void TestCodePage::releaseAll() {
    QFETCH(int, answer);
    QFETCH(QJsonValue, d);
    QFETCH(QString, result);
    server->route(kGetMob, rentReply("13800000001;13800000002"));
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 2);
    const QPointer<Tframemob> first = page->frames().first();
    // The delay makes the page wait for the reply, and beforeWait runs at that moment. Should the
    // hook not run, framesWhileWaiting keeps its -1 and the comparison below fails.
    server->route(kDispose, ScriptedResponse::delayed(100, ScriptedResponse::d(d)));
    int framesWhileWaiting = -1;
    code->headlessWait()->beforeWait = [&] { framesWhileWaiting = int(page->frames().size()); };
    // The rent above may have left prompts behind. Once they are cleared, the first entry is the
    // question about releasing.
    prompts->clear();
    prompts->topAnswers.enqueue(answer);
    QTest::mouseClick(page->btnfree, Qt::LeftButton);
    // The hook refers to a local variable of this test, so it has to be gone before the test
    // returns.
    code->headlessWait()->beforeWait = nullptr;
    QCOMPARE(prompts->entries.first().kind, QStringLiteral("top4"));
    QCOMPARE(prompts->entries.first().text, QStringLiteral("释放号码会同时停止任务，是否释放所有号码？"));
    if (answer != 1) {
        QCOMPARE(page->frames().size(), 2);
        QVERIFY(server->requestsTo(kDispose).isEmpty());
        QCOMPARE(prompts->entries.size(), 1);
        return;
    }
    QCOMPARE(framesWhileWaiting, 2); // a frame goes only once its number is released
    // An empty mobile stands for all numbers; cancelledRentIsSilent shows the form that names one.
    QCOMPARE(server->requestsTo(kDispose).first().bodyText(), QString("{\"mobile\":\"\"}"));
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("top1"));
    QCOMPARE(prompts->lastText(), result);
    if (result != QStringLiteral("释放号码成功！")) {
        // Nothing was released: every number is still on screen.
        QCOMPARE(page->frames().size(), 2);
        QCOMPARE(user->Money, QStringLiteral("7"));
        return;
    }
    QVERIFY(page->frames().isEmpty());
    QCOMPARE(user->Money, QStringLiteral("9"));
    // The frame is deleted from the event loop, which QTRY_VERIFY keeps running until the pointer
    // turns null.
    QTRY_VERIFY(first.isNull()); // freed
}

void TestCodePage::closingWithNumbersAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("releaseWorks");
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel keeps the page") << 2 << true << false;
    QTest::newRow("ok releases and closes") << 1 << true << true;
    QTest::newRow("ok, release fails: page stays") << 1 << false << false;
}

void TestCodePage::closingWithNumbersAsks() {
    QFETCH(int, answer);
    QFETCH(bool, releaseWorks);
    QFETCH(bool, closed);
    // Without frames the page closes without a question.
    prompts->clear();
    QVERIFY(page->close());
    QVERIFY(prompts->entries.isEmpty());
    // The close above has hidden the page, so it is shown again to let the second close start from
    // a visible window.
    page->show();

    server->route(kGetMob, rentReply("13800000001;13800000002"));
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 2);
    server->route(kDispose, releaseWorks ? ScriptedResponse::d(jsonText(
                                               QJsonObject{{"code", 0}, {"money", "9"}, {"lockmoney", "0"}}))
                                         : ScriptedResponse::withStatus(500));
    prompts->clear();
    prompts->topAnswers.enqueue(answer);
    QCOMPARE(page->close(), closed);
    QCOMPARE(prompts->entries.first().kind, QStringLiteral("top4"));
    QCOMPARE(prompts->entries.first().text, QStringLiteral("释放号码会同时停止任务，是否释放所有号码？"));
    // OK sends a single request, also when it fails. The page stays open with both frames and does
    // not try again.
    QCOMPARE(server->requestsTo(kDispose).size(), answer == 1 ? 1 : 0);
    QCOMPARE(page->frames().size(), closed ? 0 : 2);
    if (answer == 1 && !releaseWorks) QCOMPARE(prompts->lastText(), TCode::defaultErrText());
}

void TestCodePage::rentWithoutReplyChecksTheAccount_data() {
    QTest::addColumn<QString>("lockMoney");
    QTest::addColumn<bool>("warned");
    // The page shows one frame of a 0.5 project without SMS.
    QTest::newRow("lock explained by the frames") << "0.5" << false;
    // The one frame accounts for 0.5 of the 1.5, which leaves 1.0 locked with nothing on screen to
    // explain it. In the row above nothing is left over.
    QTest::newRow("more locked than the frames explain") << "1.5" << true;
}

// The first rent succeeds so that there is a frame to set against the account. When the second
// gets no reply, the page reads the user information and compares LockMoney with what its frames
// lock. It warns only if more is locked.
void TestCodePage::rentWithoutReplyChecksTheAccount() {
    QFETCH(QString, lockMoney);
    QFETCH(bool, warned);
    server->route(kGetMob, rentReply("13800000001"));
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 1);
    // The next rent's reply is lost: the service may have rented numbers all the same.
    server->route(kGetMob, ScriptedResponse::closeWithoutReply());
    server->route("/webservice.asmx/GetUserInfo",
                  ScriptedResponse::d(jsonText(QJsonObject{{"Money", "5"}, {"LockMoney", lockMoney}})));
    prompts->clear();
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(server->requestsTo(kGetMob).size(), 2); // sent once: nothing resends a rent
    QCOMPARE(prompts->entries.first().text, TCode::defaultErrText());
    QCOMPARE(user->LockMoney, lockMoney);
    // The error about the lost reply comes in both rows. The warning is a second prompt after it.
    QCOMPARE(prompts->entries.size(), warned ? 2 : 1);
    if (warned) QVERIFY(prompts->lastText().contains(QStringLiteral("释放所有")));
    QCOMPARE(page->frames().size(), 1);
}

void TestCodePage::cancelledRentIsSilent() {
    // The reply takes 300 ms and the cancel comes after 50, so the number arrives when nobody is
    // waiting for it any more.
    server->route(kGetMob, ScriptedResponse::delayed(300, rentReply("13800000009")));
    server->route(kDispose, ScriptedResponse::d(
                                jsonText(QJsonObject{{"code", 0}, {"money", "9"}, {"lockmoney", "0"}})));
    pick(1);
    code->headlessWait()->setCancelAfter(50);
    prompts->clear();
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    code->headlessWait()->setCancelAfter(-1);
    QVERIFY(prompts->entries.isEmpty()); // the user's own cancel is not reported as a time-out
    QVERIFY(page->frames().isEmpty());
    // The late numbers go back to the service at once.
    QTRY_COMPARE(server->requestsTo(kDispose).size(), 1);
    QCOMPARE(server->requestsTo(kDispose).first().bodyText(), QString("{\"mobile\":\"13800000009\"}"));
}

void TestCodePage::journalFollowsTheNumbers() {
    user->UserName = QStringLiteral("demo001");
    server->route(kGetMob, rentReply("13800000001;13800000002;13800000003"));
    pick(2);
    // Each number is in the journal by the time its frame exists.
    int journaledAtShow = 0;
    QObject::connect(page.get(), &tfrmcode::freshUser, page.get(),
                     [&] { journaledAtShow = int(journal->entries().size()); });
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 3);
    QCOMPARE(journaledAtShow, 3);
    const QList<RentalEntry> rented = journal->entries();
    QCOMPARE(rented.size(), 3);
    QCOMPARE(rented[0].number, QStringLiteral("13800000001"));
    QCOMPARE(rented[0].user, QStringLiteral("demo001"));
    QCOMPARE(rented[0].host, RentalJournal::hostOf(server->baseUrl()));
    QCOMPARE(rented[0].pid, QStringLiteral("18"));
    QCOMPARE(rented[0].project, QStringLiteral("微信"));
    QCOMPARE(rented[0].recvMob, QStringLiteral("10690001,10690002"));
    QCOMPARE(rented[0].rentedUtc, clock->now().toUTC());
    // A frame released: its number leaves the journal.
    server->route(kDispose, ScriptedResponse::d(
                                jsonText(QJsonObject{{"code", 0}, {"money", "6"}, {"lockmoney", "1"}})));
    QTest::mouseClick(page->frame(QStringLiteral("task2"))->Label3, Qt::LeftButton);
    QCOMPARE(journal->entries().size(), 2);
    QVERIFY(journal->entries()[1].number != QStringLiteral("13800000002"));
    // An ended task does not free its number.
    clock->advance(TMobTask::TaskLifeMs + 1);
    page->frame(QStringLiteral("task1"))->task()->trmgetTimer();
    QVERIFY(page->frame(QStringLiteral("task1"))->task()->ended());
    QCOMPARE(journal->entries().size(), 2);
    // Releasing all empties this account's part.
    prompts->topAnswers.enqueue(1);
    QTest::mouseClick(page->btnfree, Qt::LeftButton);
    QTRY_VERIFY(page->frames().isEmpty());
    QVERIFY(journal->entries().isEmpty());
}

void TestCodePage::pollMeetingTheMarkerTellsThePage_data() {
    QTest::addColumn<bool>("renewedMeanwhile");
    QTest::addColumn<int>("told");
    QTest::newRow("the session of now") << false << 1;
    QTest::newRow("sent before a renewal") << true << 0;
}

void TestCodePage::pollMeetingTheMarkerTellsThePage() {
    QFETCH(bool, renewedMeanwhile);
    QFETCH(int, told);
    server->route("/WebService.asmx/GetMsg",
                  ScriptedResponse::delayed(100, ScriptedResponse::d(QStringLiteral("0"))));
    qv::app().sessionCookie = QStringLiteral("sid=old");
    pick(1);
    Tframemob *f = page->AddFrame(QStringLiteral("13800000001"), false);
    QSignalSpy lost(page.get(), &tfrmcode::sessionLost);
    f->task()->AskMsg();
    QTRY_COMPARE(server->requestsTo("/WebService.asmx/GetMsg").size(), 1);
    if (renewedMeanwhile) qv::app().sessionCookie = QStringLiteral("sid=new");
    QTRY_VERIFY(!f->task()->busy());
    QCOMPARE(lost.size(), told);
    // Polling goes on as after a failed poll.
    QVERIFY(f->task()->pollFailed());
    qv::app().sessionCookie.clear();
}

// A release that meets a lost session is no failure to report: the main window asks for a log-in, and once
// the session is back the release goes again, once.
void TestCodePage::releaseWithoutSessionGoesAfterRenewal_data() {
    QTest::addColumn<bool>("all");
    QTest::newRow("one frame's release") << false;
    QTest::newRow("释放所有") << true;
}

void TestCodePage::releaseWithoutSessionGoesAfterRenewal() {
    QFETCH(bool, all);
    server->route(kGetMob, rentReply("13800000001;13800000002"));
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 2);
    server->enqueue(kDispose, ScriptedResponse::d(QStringLiteral("0")));
    server->route(kDispose, ScriptedResponse::d(
                                jsonText(QJsonObject{{"code", 0}, {"money", "6"}, {"lockmoney", "0"}})));
    QSignalSpy lost(code.get(), &TCode::sessionLost);
    prompts->clear();
    prompts->topAnswers.enqueue(1);
    if (all)
        QTest::mouseClick(page->btnfree, Qt::LeftButton);
    else
        QTest::mouseClick(page->frame(QStringLiteral("task1"))->Label3, Qt::LeftButton);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(page->frames().size(), 2);
    // "释放所有" leaves the lost session to the main window's question (a frame's toast may say it).
    if (all) QVERIFY(!prompts->texts().contains(QStringLiteral("用户没有登陆！")));
    QCOMPARE(server->requestsTo(kDispose).size(), 1);
    // The session is back.
    page->sessionRenewed();
    QTRY_COMPARE(server->requestsTo(kDispose).size(), 2);
    QTRY_COMPARE(page->frames().size(), all ? 0 : 1);
    // Once only.
    page->sessionRenewed();
    QTest::qWait(0);
    QCOMPARE(server->requestsTo(kDispose).size(), 2);
}

void TestCodePage::lateRentIsJournaledUntilReleased_data() {
    QTest::addColumn<bool>("releaseAnswers");
    QTest::newRow("released at once") << true;
    QTest::newRow("release reply lost") << false;
}

void TestCodePage::lateRentIsJournaledUntilReleased() {
    QFETCH(bool, releaseAnswers);
    user->UserName = QStringLiteral("demo001");
    server->route(kGetMob, ScriptedResponse::delayed(300, rentReply("13800000009")));
    server->route(kDispose, releaseAnswers ? ScriptedResponse::d(jsonText(QJsonObject{
                                                 {"code", 0}, {"money", "9"}, {"lockmoney", "0"}}))
                                           : ScriptedResponse::withStatus(500));
    pick(1);
    QSignalSpy arrived(code.get(), &TCode::lateRentArrived);
    code->headlessWait()->setCancelAfter(50);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    code->headlessWait()->setCancelAfter(-1);
    QTRY_COMPARE(arrived.size(), 1);
    QTRY_COMPARE(server->requestsTo(kDispose).size(), 1);
    if (releaseAnswers) {
        QTRY_VERIFY(journal->entries().isEmpty());
        return;
    }
    // Still rented as far as anyone knows: the journal keeps it, with the rent's project, for the next start.
    QTest::qWait(0);
    const QList<RentalEntry> left = journal->entries();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].number, QStringLiteral("13800000009"));
    QCOMPARE(left[0].pid, QStringLiteral("17"));
}

void TestCodePage::frameRemovesItselfAfterRelease() {
    server->route(kGetMob, rentReply("13800000001;13800000002"));
    pick(1);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QPointer<Tframemob> f = page->frame(QStringLiteral("task1"));
    QVERIFY(f);
    server->route(kDispose, ScriptedResponse::d(
                                jsonText(QJsonObject{{"code", 0}, {"money", "6"}, {"lockmoney", "1"}})));
    QSignalSpy fresh(page.get(), &tfrmcode::freshUser);
    QTest::mouseClick(f->Label3, Qt::LeftButton);
    // Out of the task area at once, freed after its click has been handled.
    QCOMPARE(page->frames().size(), 1);
    QCOMPARE(page->frames().first()->objectName(), QStringLiteral("task2"));
    // The click is still being handled inside the frame, so deleting it there would pull the
    // object out from under its own code. It is hidden and its poll timer stopped at once, and it
    // is freed later from the event loop.
    QVERIFY(f);
    QVERIFY(f->isHidden());
    QCOMPARE(f->Tag(), 1);
    QVERIFY(!f->trmget()->isActive());
    QTRY_VERIFY(f.isNull());
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(user->Money, QStringLiteral("6"));
    page->DelFrame(QStringLiteral("task9")); // an unknown name changes nothing
    QCOMPARE(page->frames().size(), 1);
}

void TestCodePage::particularNumber() {
    pick(1);
    // A count the request must not use: renting a particular number sends size 1 whatever this box
    // says.
    page->edtnum->setText("5");
    bool sawDialog = false;
    QString title, refusal;
    bool stayedUp = false;
    // First a wrong number (refused, the dialog stays), then a good one. Compared once the dialog has ended.
    qvtest::onModal([&](QDialog *shown) {
        TFrmGetOne *d = page->getOneDialog();
        QVERIFY(d);
        QCOMPARE(shown, d);
        title = d->windowTitle();
        d->EdtNum->setText("1380000");
        d->btnOK->click();
        stayedUp = d->isVisible();
        refusal = prompts->lastText();
        d->EdtNum->setText("13900000009");
        d->btnOK->click();
        // Set last, so it also tells that no check above ended these steps early. A failed QVERIFY
        // returns only from the lambda, and onModal() then ends the dialog.
        sawDialog = true;
    });
    // The click blocks in the dialog's own loop until the dialog ends, which is why the steps had
    // to be handed to onModal() beforehand.
    QTest::mouseClick(page->btngetone, Qt::LeftButton);
    QVERIFY(sawDialog);
    QCOMPARE(title, QStringLiteral("获取指定号码"));
    QVERIFY(stayedUp);
    QCOMPARE(refusal, QStringLiteral("号码不正确!"));
    QCOMPARE(lastRentBody(),
             QString("{\"o\":\"0\",\"pid\":\"17\",\"block\":\"0\",\"mobienum\":\"13900000009\",\"cr\":"
                     "\"0\",\"pr\":\"0\",\"cy\":\"0\",\"way\":\"0\",\"size\":\"1\"}"));

    // The dialog is kept with the last number; Cancel rents nothing.
    const int rents = int(server->requestsTo(kGetMob).size());
    QString kept;
    qvtest::onModal([&](QDialog *) {
        TFrmGetOne *d = page->getOneDialog();
        QVERIFY(d);
        kept = d->EdtNum->text();
        d->btnCancel->click();
    });
    QTest::mouseClick(page->btngetone, Qt::LeftButton);
    QCOMPARE(kept, QStringLiteral("13900000009"));
    QCOMPARE(int(server->requestsTo(kGetMob).size()), rents);
}

void TestCodePage::checkCurPro() {
    // After init() the combo box stands on its heading, so there is no project to work with.
    QVERIFY(!CheckCurPro());
    QCOMPARE(prompts->lastText(), QStringLiteral("还没有选择项目，请选择项目后再继续操作！"));
    pick(2);
    QVERIFY(CheckCurPro());
    // "指定号码" stops at the same check before any dialog.
    pick(0);
    QTest::mouseClick(page->btngetone, Qt::LeftButton);
    // The dialog is made when first needed, so a null pointer here shows that the check came
    // before it.
    QVERIFY(!page->getOneDialog());
    // CheckCurPro() is a free function that has to find the page itself. With the page destroyed
    // it must notice that and not reach into freed memory.
    page.reset();
    QVERIFY(CheckCurPro()); // no code page at all
}

// The test class is declared in this .cpp, so the moc output has to be included below it; without
// that the Q_OBJECT parts would be missing at link time.
QTEST_MAIN(TestCodePage)
#include "tst_CodePage.moc"
