// Every window and dialog, offscreen at its default size with long, realistic data: each named label's,
// button's and group's whole text fits its geometry, no named child lies outside what its parents show, and
// a dialog leaves room for its caption.
#include "ShellTestKit.h"
#include "core/codes/NumberTask.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/ExtractionTestDialog.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/codes/SingleNumberDialog.h"
#include "ui/funds/TransferDialog.h"
#include "ui/funds/UserManagementWindow.h"
#include "ui/funds/WithdrawalDialog.h"
#include "ui/platform/WidgetPrompts.h"
#include "ui/projects/DockingEditDialog.h"
#include "ui/service/WaitWindow.h"
#include "ui/shell/PasswordRecoveryDialog.h"
#include "ui/shell/RegistrationWindow.h"
#include "ui/update/UpdateProgressWindow.h"
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

using namespace shelltest;

namespace {

// Room a title bar takes besides its text: the icon and the three buttons of the common desktops.
constexpr int kTitleBarExtra = 120;

const QString kLongEmail = QStringLiteral("zhangxiaoming2027@quorvane.example");
const QString kLongProject = QStringLiteral("某某网络科技有限公司会员注册验证");
const QString kLongSms =
    QStringLiteral("【某某网络科技】您的注册验证码是483920，5分钟内有效。如非本人操作，请忽略本短信，"
                   "切勿将验证码告知他人。客服热线：400-000-0000");

QString nameOf(const QWidget *w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool isOurs(const QWidget *w) {
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// Whether the widget's whole text shows; a reason when it does not.
QString textFault(QWidget *w) {
    const QFontMetrics fm(w->font());
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return {};
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            return need > l->height() ? QStringLiteral("wraps to %1 px in %2").arg(need).arg(l->height())
                                      : QString();
        }
        const QSize hint = l->sizeHint();
        if (hint.width() > l->width() || hint.height() > l->height() + 1)
            return QStringLiteral("needs %1x%2, has %3x%4")
                .arg(hint.width())
                .arg(hint.height())
                .arg(l->width())
                .arg(l->height());
        return {};
    }
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        if (b->text().isEmpty()) return {};
        const int need = fm.horizontalAdvance(b->text()) + 8;
        return need > b->width() ? QStringLiteral("text needs %1 px, has %2").arg(need).arg(b->width())
                                 : QString();
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        auto *b = static_cast<QAbstractButton *>(w);
        return b->sizeHint().width() > b->width()
                   ? QStringLiteral("needs %1 px, has %2").arg(b->sizeHint().width()).arg(b->width())
                   : QString();
    }
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        if (g->title().isEmpty()) return {};
        const int need = fm.horizontalAdvance(g->title()) + 16;
        return need > g->width() ? QStringLiteral("title needs %1 px, has %2").arg(need).arg(g->width())
                                 : QString();
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // The chosen entry shows whole in the box's text area (beside its arrow).
        if (c->currentText().isEmpty()) return {};
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        const int room =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
        const int need = fm.horizontalAdvance(c->currentText());
        return need > room ? QStringLiteral("entry needs %1 px, has %2").arg(need).arg(room) : QString();
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // A field the window fills shows all of its value (a masked one shows only dots).
        if (e->echoMode() != QLineEdit::Normal || e->text().isEmpty()) return {};
        const int need = fm.horizontalAdvance(e->text()) + 8;
        return need > e->width() ? QStringLiteral("value needs %1 px, has %2").arg(need).arg(e->width())
                                 : QString();
    }
    return {};
}

// The first ancestor (up to top) whose shown area does not hold all of w; inside a scroll area only the
// direction without a scroll bar counts.
QString placeFault(QWidget *w, QWidget *top) {
    QRect r = w->rect();
    const QWidget *child = w;
    for (QWidget *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        QRect shown = p->rect();
        bool checkX = true, checkY = true;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
            area && area->viewport() == p) {
            checkX = !area->horizontalScrollBar()->isVisible();
            checkY = !area->verticalScrollBar()->isVisible();
            if (!checkY) shown.setTop(r.top()), shown.setBottom(r.bottom());
        }
        const bool outX = checkX && (r.left() < shown.left() || r.right() > shown.right());
        const bool outY = checkY && (r.top() < shown.top() || r.bottom() > shown.bottom());
        if (outX || outY)
            return QStringLiteral("x %1..%2, y %3..%4 outside %5 (%6x%7)")
                .arg(r.left())
                .arg(r.right())
                .arg(r.top())
                .arg(r.bottom())
                .arg(nameOf(p))
                .arg(p->width())
                .arg(p->height());
        if (p == top) break;
    }
    return {};
}

QStringList layoutFaults(QWidget *top) {
    QStringList out;
    if (!top->windowTitle().isEmpty()) {
        const int need = QFontMetrics(top->font()).horizontalAdvance(top->windowTitle()) + kTitleBarExtra;
        if (need > top->width())
            out << QStringLiteral("caption \"%1\" needs %2 px, window has %3")
                       .arg(top->windowTitle())
                       .arg(need)
                       .arg(top->width());
    }
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(top) || !isOurs(w)) continue;
        if (const QString f = textFault(w); !f.isEmpty()) out << nameOf(w) + QStringLiteral(": ") + f;
        if (const QString f = placeFault(w, top); !f.isEmpty()) out << nameOf(w) + QStringLiteral(": ") + f;
    }
    return out;
}

// Lays the window out as it would be shown.
void settle(QWidget *w) {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    if (w->layout()) w->layout()->activate();
    QApplication::processEvents();
}

QJsonObject longUserInfo() {
    QJsonObject info = demoUserInfo(QStringLiteral("123456.78"));
    info.insert(QStringLiteral("EMail"), kLongEmail);
    info.insert(QStringLiteral("QQ"), QStringLiteral("1234567890"));
    info.insert(QStringLiteral("Phone"), QStringLiteral("13912345678"));
    info.insert(QStringLiteral("KCredit"), QStringLiteral("98765.43"));
    return info;
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(TfmMain &)>)

class TestWindowLayouts : public QObject {
    Q_OBJECT
  private slots:
    void mainWindowPages_data();
    void mainWindowPages();
    void loginWindow();
    void dialogs_data();
    void dialogs();
    void moneyDialogsCentredFirstTime_data();
    void moneyDialogsCentredFirstTime();
    void messageBoxCaption_data();
    void messageBoxCaption();
};

using Step = std::function<void(TfmMain &)>;

namespace {

// The code page with frames of every kind: receive only, send only, both; long names, a long SMS.
void codePageWithFrames(TfmMain &m) {
    auto *page = qobject_cast<tfrmcode *>(m.OpenPage(TfmMain::CodePage));
    QVERIFY(page);
    page->cuProinfo.PName = kLongProject;
    page->cuProinfo.PID = QStringLiteral("1017");
    page->cuProinfo.RecvMob = QStringLiteral("106900012345,106900067890");
    for (const char *type : {"0", "1", "2"}) {
        page->cuProinfo.Protype = QLatin1String(type);
        Tframemob *f = page->AddFrame(QStringLiteral("1381234567%1").arg(type), false);
        f->task()->Stop();
        f->Memo1->setPlainText(kLongSms);
    }
}

void userManagement(TfmMain &m) {
    auto *page = qobject_cast<TFmChangePwd *>(m.OpenPage(TfmMain::UserManage));
    QVERIFY(page);
    QTRY_COMPARE(page->rzdtEmail->text(), kLongEmail);
}

void userManagementSafeTip(TfmMain &m) {
    userManagement(m);
    auto *page = qobject_cast<TFmChangePwd *>(m.page(TfmMain::UserManage));
    page->RzPageControl1->setCurrentWidget(page->tsChangePwd);
    page->rzrdbtnSafe->setChecked(true);
}

} // namespace

void TestWindowLayouts::mainWindowPages_data() {
    QTest::addColumn<bool>("minimum");
    QTest::addColumn<Step>("open");
    const struct {
        const char *name;
        Step step;
    } pages[] = {
        {"code page with send-row frames", codePageWithFrames},
        {"用户管理", userManagement},
        {"用户管理, safe password", userManagementSafeTip},
        {"项目管理", [](TfmMain &m) { m.OpenPage(TfmMain::ProjectList); }},
        {"添加项目", [](TfmMain &m) { m.OpenPage(TfmMain::AddProject); }},
        {"专属对接", [](TfmMain &m) { m.OpenPage(TfmMain::Docking); }},
        {"参数设置", [](TfmMain &m) { m.OpenPage(TfmMain::Params); }},
        {"在线充值", [](TfmMain &m) { m.OpenPage(TfmMain::Recharge); }},
        {"短信记录", [](TfmMain &m) { m.OpenPage(TfmMain::SmsList); }},
        {"资金记录", [](TfmMain &m) { m.OpenPage(TfmMain::Records); }},
    };
    for (const auto &p : pages) {
        QTest::newRow(qPrintable(QStringLiteral("%1, default size").arg(QString::fromUtf8(p.name))))
            << false << p.step;
        QTest::newRow(qPrintable(QStringLiteral("%1, minimum size").arg(QString::fromUtf8(p.name))))
            << true << p.step;
    }
}

void TestWindowLayouts::mainWindowPages() {
    QFETCH(bool, minimum);
    QFETCH(Step, open);
    Env env;
    env.acceptLogins(longUserInfo());
    auto m = env.makeMain();
    Env::login(*m, QStringLiteral("zhangxm2027"), QStringLiteral("demo123456"));
    QVERIFY(m->isVisible());
    if (minimum) m->resize(m->minimumSizeHint().expandedTo(m->minimumSize()));
    open(*m);
    if (QTest::currentTestFailed()) return;
    settle(m.get());
    // QV_LAYOUT_SHOTS=<folder>: each row's window as drawn, to look at what a fault report describes.
    if (const QString shots = qEnvironmentVariable("QV_LAYOUT_SHOTS"); !shots.isEmpty())
        m->grab().save(
            QDir(shots).filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".png")));
    const QStringList faults = layoutFaults(m.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowLayouts::loginWindow() {
    Env env;
    env.saveConfig(QStringLiteral("zhangxiaoming2027"), QStringLiteral("demo123456"), true, false);
    auto m = env.makeMain();
    Tfmlogin *l = m->loginWindow();
    QVERIFY(l && l->isVisible());
    settle(l);
    const QStringList faults = layoutFaults(l);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowLayouts::dialogs_data() {
    QTest::addColumn<QString>("kind");
    for (const char *k :
         {"余额互转", "提现申请", "注册", "找回密码", "指定号码", "编辑对接", "测试提取", "等待", "升级"})
        QTest::newRow(k) << QString::fromUtf8(k);
}

void TestWindowLayouts::dialogs() {
    QFETCH(QString, kind);
    PageEnv env;
    std::unique_ptr<QWidget> w;
    if (kind == QStringLiteral("余额互转")) {
        auto *d = new TfmToUser;
        d->rzlblMoney->setText(QStringLiteral("123,456.78元"));
        d->rzdtUser->setText(QStringLiteral("zhangxiaoming2027"));
        w.reset(d);
    } else if (kind == QStringLiteral("提现申请")) {
        auto *d = new TfmGetMoney;
        d->rzdtAlipay->setText(kLongEmail);
        w.reset(d);
    } else if (kind == QStringLiteral("注册")) {
        w.reset(new TfmReg);
    } else if (kind == QStringLiteral("找回密码")) {
        w.reset(new Tfrmforget);
    } else if (kind == QStringLiteral("指定号码")) {
        w.reset(new TFrmGetOne);
    } else if (kind == QStringLiteral("编辑对接")) {
        TfmEditAdj *d = TfmEditAdj::instance();
        d->prefill(QStringLiteral("8f14e45fceea167a5a36dedd4bea2543"),
                   QStringLiteral("c9f0f895fb98ab9159f51fd0297e236d"), QStringLiteral("是"),
                   QStringLiteral("否"));
        d->show();
        settle(d);
        const QStringList faults = layoutFaults(d);
        d->hide();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        return;
    } else if (kind == QStringLiteral("测试提取")) {
        w.reset(new Tfmsmstest);
    } else if (kind == QStringLiteral("等待")) {
        w.reset(new Tfmwait);
    } else {
        w.reset(new Tfmupwin);
    }
    w->show();
    settle(w.get());
    const QStringList faults = layoutFaults(w.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowLayouts::moneyDialogsCentredFirstTime_data() {
    QTest::addColumn<bool>("transfer");
    QTest::newRow("余额互转") << true;
    QTest::newRow("提现申请") << false;
}

void TestWindowLayouts::moneyDialogsCentredFirstTime() {
    QFETCH(bool, transfer);
    Env env;
    QJsonObject info = longUserInfo();
    info.insert(QStringLiteral("KCredit"), QStringLiteral("500"));
    env.acceptLogins(info);
    auto m = env.makeMain();
    Env::login(*m, QStringLiteral("zhangxm2027"), QStringLiteral("demo123456"));
    m->move(100, 80);
    auto *page = qobject_cast<TFmChangePwd *>(m->OpenPage(TfmMain::UserManage));
    QVERIFY(page);
    QTRY_COMPARE(page->rzdtEmail->text(), kLongEmail);
    for (int round = 0; round < 2; ++round) {
        QRect shown;
        onModal([&](QDialog *d) {
            settle(d);
            shown = d->frameGeometry();
            d->reject();
        });
        QTest::mouseClick(transfer ? page->RzButton2 : page->RzButton3, Qt::LeftButton);
        const QPoint off = shown.center() - m->frameGeometry().center();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(QStringLiteral("round %1: off by %2,%3").arg(round).arg(off.x()).arg(off.y())));
    }
}

void TestWindowLayouts::messageBoxCaption_data() {
    QTest::addColumn<int>("kind"); // 0: the plain box; 1 to 4: the top-most kinds
    QTest::newRow("plain") << 0;
    QTest::newRow("information") << 1;
    QTest::newRow("question") << 4;
}

void TestWindowLayouts::messageBoxCaption() {
    QFETCH(int, kind);
    Env env;
    auto m = env.makeMain(false); // sets the program's name, the plain box's caption
    QStringList faults;
    QString caption;
    onModal([&](QDialog *d) {
        settle(d);
        caption = d->windowTitle();
        faults = layoutFaults(d);
        d->done(0);
    });
    qv::WidgetPrompts &p = qv::WidgetPrompts::instance();
    if (kind == 0)
        p.plainBox(QStringLiteral("OK"));
    else
        p.topMsgBox(QStringLiteral("OK"), QStringLiteral("Quorvane V1.0 提示"), kind);
    QVERIFY(!caption.isEmpty());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestWindowLayouts)
#include "tst_WindowLayouts.moc"
