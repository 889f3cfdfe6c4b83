// The fault matrix: every call a user triggers, against every way the service can fail, with the real windows
// offscreen against quorvane-sim. In each cell: no crash; the window keeps answering (a 10 ms probe timer on
// the UI thread, its longest gap under QV_STALL_LIMIT_MS, default 100); the user's input stays; a failure
// text is shown, never a verdict of the service for a reply that never came; and once the fault is cleared
// the same call works.
#include "ShellTestKit.h"
#include "SimHarness.h"
#include "core/codes/CodePageLogic.h"
#include "core/codes/NumberTask.h"
#include "core/service/CallPolicy.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/funds/RechargeWindow.h"
#include "ui/funds/RecordListPage.h"
#include "ui/funds/UserManagementWindow.h"
#include "ui/projects/DockingWindow.h"
#include "ui/projects/ProjectListPage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace shelltest;

namespace {

// The service client gives up on a call this long after it started; the number tasks' requests after this
// long without a byte. Short, so that hangs end quickly; long beside the trickle's first bytes.
constexpr int kReplyLimitMs = 1500;
constexpr int kPollSilenceMs = 1000;
// Polls of their own would mix with the cells' clicks: the frames poll only when clicked.
constexpr int kCodeTimeSecs = 600;

// The longest time the UI thread may not answer, from the environment (a sanitizer run is slower).
int stallLimitMs() {
    const int v = qEnvironmentVariableIntValue("QV_STALL_LIMIT_MS");
    return v > 0 ? v : 100;
}

// Milliseconds the calling thread has spent runnable but waiting for a processor; 0 where the kernel does not
// tell.
double runQueueWaitMs() {
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toDouble() / 1e6 : 0;
}

// A 10 ms timer on the UI thread; the longest gap between its ticks says how long the window did not answer.
// A busy shared machine holds every program up now and then; such time is not the window's doing and is
// taken off each gap: the time the UI thread waited for a processor, or, when the whole machine stood still,
// the time a plain thread beside it overslept its own 5 ms naps.
class StallProbe {
  public:
    StallProbe() : m_reference([this] { napAndCount(); }) {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    ~StallProbe() {
        m_quit = true;
        m_reference.join();
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_waited = runQueueWaitMs();
        m_overslept = m_oversleptMs.load();
        m_timer.start(10);
    }
    // The longest gap, in ms.
    qint64 stop() {
        tick();
        m_timer.stop();
        return m_longest;
    }

  private:
    void tick() {
        const double waited = runQueueWaitMs();
        const qint64 overslept = m_oversleptMs.load();
        const qint64 held = qMax(qint64(waited - m_waited), overslept - m_overslept);
        m_waited = waited;
        m_overslept = overslept;
        m_longest = qMax(m_longest, m_clock.restart() - held);
    }
    void napAndCount() {
        using namespace std::chrono;
        while (!m_quit) {
            const auto t0 = steady_clock::now();
            std::this_thread::sleep_for(milliseconds(5));
            const qint64 late = duration_cast<milliseconds>(steady_clock::now() - t0).count() - 10;
            if (late > 0) m_oversleptMs += late;
        }
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_waited = 0;
    qint64 m_overslept = 0;
    qint64 m_longest = 0;
    std::atomic<qint64> m_oversleptMs{0};
    std::atomic<bool> m_quit{false};
    std::thread m_reference;
};

// How a cell ends while its fault is on.
enum class Outcome {
    Fails,    // a failure text shows, the call's result does not
    Succeeds, // the call gets through all the same (a trickle that ends within the limit)
};

} // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void faultThenRecovery_data();
    void faultThenRecovery();

  private:
    // One call a user triggers, as the cells drive and judge it.
    struct Call {
        QString method;                  // the service method the fault is put on
        std::function<void()> prepare;   // opens the window and gives the input
        std::function<void()> act;       // the user's action
        std::function<bool()> ended;     // the call has ended (null: act returns at its end)
        std::function<QString()> input;  // the user's input, as text
        std::function<bool()> worked;    // what the call brings shows
        std::function<QString()> shown;  // the failure as shown (null: the prompts)
        QString failure;                 // the failure text expected
        bool trickleGetsThrough = false; // the reply is short enough to trickle in within the limit
    };
    const Call &call(const QString &name);
    QStringList callNames() const;

    void start(bool logIn = true);
    void setFault(const QString &method, const QString &mode);
    void clearFault(const QString &mode);
    tfrmcode *codePage();
    void pickProject(const QString &pid);
    Tframemob *rentOne(const QString &pid);
    QString promptsText() const { return env->prompts.texts().join(QLatin1String(" | ")); }

    SimHarness sim;
    bool m_faultCleared = false; // the second half of a fault case runs
    std::unique_ptr<Env> env;
    std::unique_ptr<TfmMain> m;
    QPointer<Tframemob> frame;
    QHash<QString, Call> m_calls;
};

void TestFaultMatrix::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
    TMobTask::setRequestTimeoutMs(kPollSilenceMs);
}

void TestFaultMatrix::init() {
    QVERIFY(sim.reset());
    // The simulator's own SMS would come a day later: a poll answers "no SMS yet", a short reply.
    bool ok = false;
    sim.control("POST", QStringLiteral("_sim/config"), R"({"sms_delay":"86400000-86400000"})", &ok);
    QVERIFY(ok);
    env = std::make_unique<Env>();
}

void TestFaultMatrix::cleanup() {
    sim.control("POST", QStringLiteral("_sim/fault/clear"), "{}");
    // Rented numbers make the code page ask before it closes; the simulator's reset frees them anyway.
    env->prompts.topAnswers.clear();
    m.reset();
    env.reset();
}

void TestFaultMatrix::start(bool logIn) {
    m = env->makeMain(true, sim.host());
    QCOMPARE(qv::app().rootUrl, sim.rootUrl());
    qv::app().code->setReplyTimeoutMs(kReplyLimitMs);
    m->sysInfo()->setGetCodeTime(kCodeTimeSecs);
    if (!logIn) return;
    Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
    QVERIFY2(m->isVisible(), qPrintable(promptsText()));
}

void TestFaultMatrix::setFault(const QString &method, const QString &mode) {
    if (mode == QLatin1String("refused")) {
        // The service's address now leads to a loopback port where nothing listens.
        const QString dead =
            QStringLiteral("http://127.0.0.1:%1/").arg(qvtest::ScriptedServer::refusedPort());
        qv::app().code->setmHost(dead);
        qv::app().rootUrl = dead;
        return;
    }
    QJsonObject f{{"method", method}};
    if (mode == QLatin1String("status 500"))
        f.insert("mode", "status"), f.insert("status", 500);
    else if (mode == QLatin1String("trickle"))
        f.insert("mode", "trickle"), f.insert("ms", 200);
    else if (mode == QLatin1String("late")) // the service answers (and acts) after the client gave up
        f.insert("mode", "delay"), f.insert("ms", kReplyLimitMs + 1000);
    else if (mode == QLatin1String("dropped after answer")) // carried out, the answer lost
        f.insert("mode", "drop");
    else
        f.insert("mode", mode);
    bool ok = false;
    sim.control("POST", QStringLiteral("_sim/fault"), QJsonDocument(f).toJson(QJsonDocument::Compact), &ok);
    QVERIFY(ok);
}

void TestFaultMatrix::clearFault(const QString &mode) {
    if (mode == QLatin1String("refused")) {
        qv::app().code->setmHost(sim.rootUrl());
        qv::app().rootUrl = sim.rootUrl();
        return;
    }
    bool ok = false;
    sim.control("POST", QStringLiteral("_sim/fault/clear"), "{}", &ok);
    QVERIFY(ok);
}

tfrmcode *TestFaultMatrix::codePage() {
    return qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
}

void TestFaultMatrix::pickProject(const QString &pid) {
    tfrmcode *page = codePage();
    QVERIFY(page);
    int line = -1;
    for (int i = 0; i < page->proList.size(); ++i)
        if (page->proList.at(i).PID == pid) line = i + 1;
    QVERIFY2(line > 0, qPrintable(pid));
    page->cbopro->setCurrentIndex(line);
    emit page->cbopro->activated(line);
    QCOMPARE(page->cuProinfo.PID, pid);
}

Tframemob *TestFaultMatrix::rentOne(const QString &pid) {
    pickProject(pid);
    tfrmcode *page = codePage();
    const int before = int(page->frames().size());
    page->edtnum->setText(QStringLiteral("1"));
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    if (page->frames().size() != before + 1) {
        qWarning("rent failed: %s", qPrintable(promptsText()));
        return nullptr;
    }
    return page->frames().first();
}

QStringList TestFaultMatrix::callNames() const {
    return {QStringLiteral("log-in"),    QStringLiteral("user info"),   QStringLiteral("project list"),
            QStringLiteral("area list"), QStringLiteral("rent"),        QStringLiteral("poll"),
            QStringLiteral("send"),      QStringLiteral("send state"),  QStringLiteral("release"),
            QStringLiteral("blacklist"), QStringLiteral("release all"), QStringLiteral("funds"),
            QStringLiteral("records"),   QStringLiteral("projects"),    QStringLiteral("docking")};
}

const TestFaultMatrix::Call &TestFaultMatrix::call(const QString &name) {
    if (!m_calls.isEmpty()) return m_calls[name];
    const QString noReply = TCode::defaultErrText();
    auto hasPrompt = [this](const QString &t) { return env->prompts.texts().contains(t); };

    m_calls[QStringLiteral("log-in")] =
        Call{QStringLiteral("CheckLogin"),
             [this] {
                 start(false);
                 m->loginWindow()->edtusers->setText(QStringLiteral("demo001"));
                 m->loginWindow()->edtpwd->setText(QStringLiteral("demo123456"));
             },
             [this] { m->loginWindow()->btnlogin->click(); },
             {},
             [this] { return m->loginWindow()->edtusers->text() + '/' + m->loginWindow()->edtpwd->text(); },
             [this] { return m->isVisible(); },
             {},
             noReply,
             true};

    m_calls[QStringLiteral("user info")] =
        Call{QStringLiteral("GetUserInfo"),
             [this] {
                 start();
                 auto *um = qobject_cast<TFmChangePwd *>(m->OpenPage(TfmMain::UserManage));
                 QVERIFY(um);
                 QTRY_COMPARE(um->rzdtUser->text(), QStringLiteral("demo001"));
                 um->rzdtQQ->setText(QStringLiteral("20261214"));
                 um->lbUserMoney->clear();
             },
             [this] { qobject_cast<TFmChangePwd *>(m->page(TfmMain::UserManage))->tsUserInfoShow(); },
             {},
             [this] {
                 auto *um = qobject_cast<TFmChangePwd *>(m->page(TfmMain::UserManage));
                 return um->rzdtQQ->text() + '/' + m->user().Money;
             },
             [this] {
                 auto *um = qobject_cast<TFmChangePwd *>(m->page(TfmMain::UserManage));
                 return um->lbUserMoney->text() == QStringLiteral("帐户余额：100 元");
             },
             {},
             QStringLiteral("网络延时或服务器忙，获取用户信息失败，请重试！")};

    m_calls[QStringLiteral("project list")] =
        Call{QStringLiteral("GetPros_User"),
             [this] {
                 start();
                 pickProject(QStringLiteral("1001"));
                 codePage()->edtkey->setText(QStringLiteral("快付"));
             },
             [this] { QTest::mouseClick(codePage()->btnsearch, Qt::LeftButton); },
             {},
             [this] { return codePage()->edtkey->text() + '/' + codePage()->cuProinfo.PID; },
             [this] { return codePage()->cbopro->itemText(1) == QStringLiteral("快付钱包"); },
             {},
             noReply};

    m_calls[QStringLiteral("area list")] =
        Call{QStringLiteral("GetCity"),
             [this] {
                 start();
                 QVERIFY(codePage());
                 codePage()->cbb1->setCurrentIndex(3);
             },
             [this] { emit codePage()->cbb1->activated(3); },
             {},
             [this] { return codePage()->cbb1->currentText(); },
             [this] { return codePage()->cbb2->itemText(1) == QStringLiteral("广州"); },
             {},
             noReply};

    m_calls[QStringLiteral("rent")] =
        Call{QStringLiteral("GetMobileNum"),
             [this] {
                 start();
                 pickProject(QStringLiteral("1002"));
                 codePage()->edtnum->setText(QStringLiteral("2"));
             },
             [this] { QTest::mouseClick(codePage()->btnget, Qt::LeftButton); },
             {},
             [this] { return codePage()->cuProinfo.PID + '/' + codePage()->edtnum->text(); },
             [this] { return !codePage()->frames().isEmpty(); },
             {},
             noReply};

    m_calls[QStringLiteral("poll")] =
        Call{QStringLiteral("GetMsg"),
             [this] {
                 start();
                 frame = rentOne(QStringLiteral("1001"));
                 QVERIFY(frame);
             },
             [this] { QTest::mouseClick(frame->lblget, Qt::LeftButton); },
             [this] { return !frame->task()->busy(); }, [this] { return frame->number(); },
             [this] { return !frame->task()->pollFailed(); },
             // A failed poll is shown on the frame's label.
             [this] { return frame->lblget->text(); },
             QString(), // set per cell: the failed poll's number is in it
             true};

    auto sendCell = [this](bool state) {
        return Call{
            state ? QStringLiteral("GetSendSmsStat") : QStringLiteral("SendSms"),
            [this, state] {
                start();
                frame = rentOne(QStringLiteral("1008"));
                QVERIFY(frame);
                frame->edtsms->setText(QStringLiteral("你好"));
                if (!state) return;
                QTest::mouseClick(frame->btnsend, Qt::LeftButton);
                QTRY_VERIFY(frame->task()->smsSent() && !frame->task()->busy());
            },
            [this] { QTest::mouseClick(frame->btnsend, Qt::LeftButton); },
            [this] { return !frame->task()->busy() && !frame->task()->sendWaiting(); },
            [this] { return frame->edtsms->text(); },
            [this, state] {
                const bool stateRead =
                    frame->task()->statCount() > 0 &&
                    !env->prompts.texts().contains(QStringLiteral("查询发送状态失败，请点击按钮重试！"));
                if (state) return stateRead;
                // Accepted by the service; or, after a send whose result was unknown, the click
                // once the fault is gone asks its delivery state (never a second send).
                return env->prompts.texts().contains(QStringLiteral("短信提交成功,正在检测发送状态！")) ||
                       (m_faultCleared && stateRead && frame->task()->smsSent());
            },
            {},
            state ? QStringLiteral("查询发送状态失败，请点击按钮重试！")
                  : QStringLiteral("短信提交失败，请稍后重新发送！"),
            true};
    };
    m_calls[QStringLiteral("send")] = sendCell(false);
    m_calls[QStringLiteral("send state")] = sendCell(true);

    m_calls[QStringLiteral("release")] =
        Call{QStringLiteral("DisposeNum"),
             [this] {
                 start();
                 frame = rentOne(QStringLiteral("1001"));
                 QVERIFY(frame);
             },
             [this] { QTest::mouseClick(frame->Label3, Qt::LeftButton); },
             {},
             [this] { return QString::number(codePage()->frames().size()); },
             // Released, or released already by the call the fault held up.
             [this, hasPrompt] {
                 return codePage()->frames().isEmpty() &&
                        (hasPrompt(QStringLiteral("释放号码成功！")) ||
                         hasPrompt(QStringLiteral("该号码已不在您的帐户中，已移除！")));
             },
             {},
             noReply};

    m_calls[QStringLiteral("blacklist")] =
        Call{QStringLiteral("BlackList"),
             [this] {
                 start();
                 frame = rentOne(QStringLiteral("1001"));
                 QVERIFY(frame);
             },
             [this] { QTest::mouseClick(frame->Label5, Qt::LeftButton); },
             {},
             [this] { return QString::number(codePage()->frames().size()); },
             [hasPrompt] {
                 return hasPrompt(QStringLiteral("拉黑成功！")) ||
                        hasPrompt(QStringLiteral("该号码已经加入黑名单！"));
             },
             {},
             noReply,
             true};

    m_calls[QStringLiteral("release all")] =
        Call{QStringLiteral("DisposeNum"),
             [this] {
                 start();
                 QVERIFY(rentOne(QStringLiteral("1001")));
                 QVERIFY(rentOne(QStringLiteral("1003")));
             },
             [this] {
                 env->prompts.topAnswers.enqueue(1); // "释放所有号码?" yes
                 QTest::mouseClick(codePage()->btnfree, Qt::LeftButton);
             },
             {},
             [this] { return QString::number(codePage()->frames().size()); },
             [this, hasPrompt] {
                 return codePage()->frames().isEmpty() && hasPrompt(QStringLiteral("释放号码成功！"));
             },
             {},
             noReply};

    m_calls[QStringLiteral("funds")] = Call{
        QStringLiteral("Recharge"),
        [this] {
            start();
            auto *pay = qobject_cast<TFmPay *>(m->OpenPage(TfmMain::Recharge));
            QVERIFY(pay);
            pay->RzEdit1->setText(QStringLiteral("2015052800040011100430018085423"));
        },
        [this] {
            QTest::mouseClick(qobject_cast<TFmPay *>(m->page(TfmMain::Recharge))->RzButton1, Qt::LeftButton);
        },
        {},
        [this] { return qobject_cast<TFmPay *>(m->page(TfmMain::Recharge))->RzEdit1->text(); },
        // Credited once, whether by this call or by the one the fault held up.
        [this] {
            const QJsonObject a =
                QJsonDocument::fromJson(sim.control("GET", "_sim/account?name=demo001")).object();
            return a.value("money").toString() == QStringLiteral("110") &&
                   env->prompts.lastText().contains(QStringLiteral("充值"));
        },
        {},
        noReply};

    m_calls[QStringLiteral("records")] = Call{
        QStringLiteral("GetMsgRecord"),
        [this] {
            start();
            auto *l = qobject_cast<TFmList *>(m->OpenPage(TfmMain::SmsList));
            QVERIFY(l);
            QTRY_VERIFY(l->CountPan->text().startsWith(QStringLiteral("页数")));
            l->RzCheckBox1->setChecked(false);
            l->RzDateTimePicker1->setDate(QDate(2015, 6, 1));
            l->RzDateTimePicker2->setDate(QDate(2015, 6, 1));
        },
        [this] {
            QTest::mouseClick(qobject_cast<TFmList *>(m->page(TfmMain::SmsList))->RzButton1, Qt::LeftButton);
        },
        {},
        [this] {
            auto *l = qobject_cast<TFmList *>(m->page(TfmMain::SmsList));
            return l->RzDateTimePicker1->date().toString(Qt::ISODate) + '/' +
                   l->RzDateTimePicker2->date().toString(Qt::ISODate) + '/' +
                   QString::number(l->RzCheckBox1->isChecked());
        },
        [this] {
            return qobject_cast<TFmList *>(m->page(TfmMain::SmsList))->CountPan->text() ==
                   QStringLiteral("页数 1/1 共4条记录");
        },
        [this] { return qobject_cast<TFmList *>(m->page(TfmMain::SmsList))->CountPan->text(); },
        noReply};

    m_calls[QStringLiteral("projects")] =
        Call{QStringLiteral("GetPros_User"),
             [this] {
                 start();
                 auto *p = qobject_cast<Tframepro *>(m->OpenPage(TfmMain::ProjectList));
                 QVERIFY(p);
                 QCOMPARE(p->listpro->topLevelItemCount(), 30);
                 p->edtkey->setText(QStringLiteral("云购"));
             },
             [this] {
                 QTest::mouseClick(qobject_cast<Tframepro *>(m->page(TfmMain::ProjectList))->btnsearch,
                                   Qt::LeftButton);
             },
             {},
             [this] { return qobject_cast<Tframepro *>(m->page(TfmMain::ProjectList))->edtkey->text(); },
             [this] {
                 QTreeWidget *l = qobject_cast<Tframepro *>(m->page(TfmMain::ProjectList))->listpro;
                 return l->topLevelItemCount() == 1 && l->topLevelItem(0)->text(0) == QStringLiteral("1001");
             },
             {},
             noReply};

    m_calls[QStringLiteral("docking")] =
        Call{QStringLiteral("Add_AdjPro"),
             [this] {
                 start();
                 auto *w = qobject_cast<TfmAdj *>(m->OpenPage(TfmMain::Docking));
                 QVERIFY(w);
                 w->RzPageControl1->setCurrentWidget(w->tsAddAdj);
                 w->RzNumericEdit1->setValue(1003);
                 w->RzNumericEdit2->setValue(0.5);
                 w->RzMemo1->setPlainText(QStringLiteral("故障矩阵的对接"));
             },
             [this] { qobject_cast<TfmAdj *>(m->page(TfmMain::Docking))->RzButton1->click(); },
             {},
             [this] {
                 auto *w = qobject_cast<TfmAdj *>(m->page(TfmMain::Docking));
                 return QString::number(w->RzNumericEdit1->value()) + '/' +
                        QString::number(w->RzNumericEdit2->value()) + '/' + w->RzMemo1->toPlainText();
             },
             [hasPrompt] { return hasPrompt(QStringLiteral("添加项目成功！")); },
             {},
             noReply,
             true};

    return m_calls[name];
}

void TestFaultMatrix::faultThenRecovery_data() {
    QTest::addColumn<QString>("callName");
    QTest::addColumn<QString>("mode");
    const QStringList modes = {QStringLiteral("refused"),
                               QStringLiteral("hang"),
                               QStringLiteral("status 500"),
                               QStringLiteral("html"),
                               QStringLiteral("truncate"),
                               QStringLiteral("huge"),
                               QStringLiteral("malformed"),
                               QStringLiteral("close"),
                               QStringLiteral("trickle"),
                               QStringLiteral("late"),
                               QStringLiteral("dropped after answer")};
    for (const QString &c : callNames())
        for (const QString &mode : modes)
            QTest::newRow(qPrintable(c + QLatin1String(" / ") + mode)) << c << mode;
}

void TestFaultMatrix::faultThenRecovery() {
    QFETCH(QString, callName);
    QFETCH(QString, mode);
    const Call &c = call(callName);
    // A short reply trickles in within the limit; the number tasks' requests wait for as long as bytes
    // keep coming.
    const bool poster = c.ended != nullptr;
    const Outcome expected = mode == QLatin1String("trickle") && (c.trickleGetsThrough || poster)
                                 ? Outcome::Succeeds
                                 : Outcome::Fails;

    m_faultCleared = false;
    c.prepare();
    if (QTest::currentTestFailed()) return;
    const QString input = c.input();
    sim.control("POST", QStringLiteral("_sim/log/clear"), "");
    setFault(c.method, mode);
    env->prompts.clear();

    StallProbe probe;
    probe.start();
    c.act();
    if (c.ended) QTRY_VERIFY_WITH_TIMEOUT(c.ended(), 20000);
    const qint64 stall = probe.stop();
    QVERIFY2(stall < stallLimitMs(),
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(stall)));

    if (expected == Outcome::Succeeds) {
        // It got through the fault: nothing is left to show once the fault is cleared.
        QVERIFY2(c.worked(), qPrintable(promptsText()));
        return;
    }
    QCOMPARE(c.input(), input);
    QVERIFY2(!c.worked(), qPrintable(promptsText()));
    QString want = callName == QLatin1String("poll")
                       ? qv::codepage::pollFailedText(frame->task()->pollCount())
                       : c.failure;
    // A send, money move or account change that may have reached the service has an unknown result; only a
    // refused connection surely sent nothing.
    const qv::net::CallPolicy &policy = qv::net::callPolicy(c.method);
    if (mode != QLatin1String("refused") && policy.tellsUnknownOutcome())
        want = qv::net::unknownOutcomeText(policy.effect);
    if (c.shown)
        QCOMPARE(c.shown(), want);
    else
        QVERIFY2(env->prompts.texts().contains(want), qPrintable(promptsText()));

    // Carried out, its answer lost on the way: only a pure query may have gone out again.
    if (mode == QLatin1String("dropped after answer") && !qv::net::callPolicy(c.method).mayResend()) {
        int received = 0;
        for (const QJsonValue &e : QJsonDocument::fromJson(sim.control("GET", "_sim/log")).array())
            received += e.toObject().value("path").toString().endsWith(QLatin1Char('/') + c.method);
        QCOMPARE(received, 1);
    }

    // The fault is cleared: the same call works.
    clearFault(mode);
    m_faultCleared = true;
    env->prompts.clear();
    probe.start();
    c.act();
    if (c.ended) QTRY_VERIFY_WITH_TIMEOUT(c.ended(), 20000);
    const qint64 again = probe.stop();
    QVERIFY2(again < stallLimitMs(),
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(again)));
    QVERIFY2(c.worked(), qPrintable(promptsText()));
}

int main(int argc, char **argv) {
    // The service reads the records' dates the way a Chinese desktop writes them.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    TestFaultMatrix t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_FaultMatrix.moc"
