#include "ui/shell/LoginWindow.h"
#include "core/platform/Platform.h"
#include "core/platform/Prompts.h"
#include "core/service/Poster.h"
#include "core/service/ReplyInterpreter.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/MainWindowLogic.h"
#include "ui/shell/LoginBackground.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PasswordRecoveryDialog.h"
#include "ui/shell/RegistrationWindow.h"
#include "ui/widgets/PasswordEdit.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

int Tfmlogin::regLoginPauseMs = 1000;

namespace {
QLabel *whiteLabel(const QString &text, QWidget *parent, int x, int y) {
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    qv::setTextColour(l, Qt::white);
    l->adjustSize();
    return l;
}

QCheckBox *whiteCheck(const QString &text, const QString &name, QWidget *parent, int x, int y, int w) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w + 8, 19);
    qv::setTextColour(c, Qt::white);
    return c;
}

QPushButton *colouredButton(const QString &text, const QString &name, QWidget *parent, const QRect &r,
                            const QColor &colour) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    // An invalid colour, as "登陆" passes with {}, leaves the button in the style's own text colour.
    if (colour.isValid()) qv::setTextColour(b, colour);
    return b;
}
} // namespace

Tfmlogin::Tfmlogin(TfmMain *owner) : QWidget(owner, Qt::Window), m_main(owner) {
    setObjectName(QStringLiteral("fmlogin"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(377, 240);

    auto *bg = new qv::LoginBackground(this);
    bg->setObjectName(QStringLiteral("imgBack"));
    bg->setGeometry(rect());

    Label1 = whiteLabel(QStringLiteral("用户名："), this, 50, 60);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = whiteLabel(QStringLiteral("密   码："), this, 50, 110);
    Label2->setObjectName(QStringLiteral("Label2"));

    edtusers = new QLineEdit(this);
    edtusers->setObjectName(QStringLiteral("edtusers"));
    edtusers->setGeometry(107, 58, 154, 23);
    edtpwd = new QLineEdit(this);
    edtpwd->setObjectName(QStringLiteral("edtpwd"));
    edtpwd->setGeometry(108, 107, 153, 23);
    qv::setPasswordMask(edtpwd);

    chkpwd = whiteCheck(QStringLiteral("记住密码"), QStringLiteral("chkpwd"), this, 267, 59, 67);
    chkauto = whiteCheck(QStringLiteral("自动登陆"), QStringLiteral("chkauto"), this, 267, 109, 67);

    btnlogin = colouredButton(QStringLiteral("登陆"), QStringLiteral("btnlogin"), this,
                              QRect(111, 152, 154, 29), {});
    btnlogin->setDefault(true);
    btnreg = colouredButton(QStringLiteral("注册"), QStringLiteral("btnreg"), this, QRect(111, 199, 50, 25),
                            QColor(0, 0, 255));
    btnFindPwd = colouredButton(QStringLiteral("忘记密码"), QStringLiteral("btnFindPwd"), this,
                                QRect(200, 199, 65, 25), QColor(255, 0, 0));

    setTabOrder(edtusers, edtpwd);
    setTabOrder(edtpwd, chkpwd);
    setTabOrder(chkpwd, chkauto);
    setTabOrder(chkauto, btnlogin);
    setTabOrder(btnlogin, btnreg);
    setTabOrder(btnreg, btnFindPwd);
    // Enter on a focused button presses that button; anywhere else it presses "登陆".
    for (QPushButton *b : {btnlogin, btnreg, btnFindPwd})
        b->setAutoDefault(true);

    // "自动登陆" needs the password remembered; forgetting the password ends the automatic login.
    connect(chkauto, &QCheckBox::toggled, this, [this](bool on) {
        if (on) chkpwd->setChecked(true);
    });
    connect(chkpwd, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) chkauto->setChecked(false);
    });
    connect(btnlogin, &QPushButton::clicked, this, &Tfmlogin::btnloginClick);
    connect(btnreg, &QPushButton::clicked, this, &Tfmlogin::btnregClick);
    connect(btnFindPwd, &QPushButton::clicked, this, &Tfmlogin::btnFindPwdClick);
}

Tfmlogin::~Tfmlogin() = default;

void Tfmlogin::keyPressEvent(QKeyEvent *e) {
    // Enter presses the login button, as on a dialog with a default button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // This window is no QDialog, so the default button gets no Enter by itself; keys the
        // focused child leaves unhandled arrive here. The keypad's Enter carries KeypadModifier,
        // which is why that one is masked out above.
        btnlogin->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Tfmlogin::CheckInput() {
    // The fields are checked for emptiness only, the name first, and the caret goes to the field
    // that failed. A text of blanks passes.
    if (edtusers->text().isEmpty()) {
        qv::prompts().topMsgBox(QStringLiteral("用户名不能为空！"), QStringLiteral("提示"), 1);
        edtusers->setFocus();
        return false;
    }
    if (edtpwd->text().isEmpty()) {
        qv::prompts().topMsgBox(QStringLiteral("用户密码不能为空！"), QStringLiteral("提示"), 1);
        edtpwd->setFocus();
        return false;
    }
    return true;
}

void Tfmlogin::btnloginClick() {
    if (!CheckInput()) return;
    QPointer<Tfmlogin> self(this);
    // Renewing a lost session as another account: the old account's numbers are asked about first.
    if (m_main && m_main->renewingSession() && edtusers->text() != m_main->renewalUser() &&
        (!m_main->releaseBeforeAnotherUser() || !self))
        return;
    TCode *code = qv::app().code;
    const bool ok = code && code->Login(edtusers->text(), edtpwd->text());
    if (!self) return;
    if (!ok) {
        // Only the service's own answer says the name or password is wrong; a cancel says nothing.
        const TCode::CallEnd end = code ? code->lastEnd() : TCode::CallEnd::NoReply;
        if (end == TCode::CallEnd::Cancelled) return;
        qv::prompts().plainBox(end == TCode::CallEnd::Answered ? QStringLiteral("用户名或密码错误！")
                                                               : TCode::defaultErrText());
        return;
    }
    if (tUserInfo *u = qv::app().user) {
        u->UserName = edtusers->text();
        u->PassWord = edtpwd->text();
        u->autoLogin = chkauto->isChecked();
        u->rePwd = chkpwd->isChecked();
    }
    if (!m_main || !m_main->SavePara()) return;
    m_main->ShowAfterLogin();
}

void Tfmlogin::btnregClick() {
    QPointer<Tfmlogin> self(this);
    auto *reg = new TfmReg(nullptr);
    const int r = reg->exec();
    // The fields belong to the registration window, so their texts are copied before it is
    // deleted, whatever its result was.
    const QString name = reg->edtuser->text();
    const QString pwd = reg->edtPwd->text();
    delete reg;
    if (!self || r != TfmReg::RegisteredResult) return;
    QThread::msleep(regLoginPauseMs);
    edtusers->setText(name);
    edtpwd->setText(pwd);
    // Last on purpose: the login may destroy this window, and nothing here touches a member
    // afterwards.
    btnloginClick();
}

void Tfmlogin::btnFindPwdClick() {
    Tfrmforget *dlg = Tfrmforget::instance();
    // An existing recovery dialog is used again; a new one becomes a child of this window.
    if (!dlg) dlg = new Tfrmforget(this);
    dlg->rzdt1->setText(edtusers->text());
    QPointer<Tfmlogin> self(this);
    const int r = dlg->execCentred();
    // The test of self comes first, because a dialog made here dies with this window and dlg must
    // not be read then.
    if (!self || r != Tfrmforget::SendResult) return;
    const QString user = dlg->rzdt1->text();
    const QString email = dlg->rzdt2->text();
    // Provisional, from the address typed in; FindPwdDone() replaces it with the one from the
    // service's answer.
    EmailAddr = qv::shell::mailBoxUrl(email);

    TPostInfo info;
    info.mHost = qv::app().rootUrl;
    TGetHttp::start(QStringLiteral("SendEmail"), qv::shell::sendEmailBody(user, email), &info, 0, 1, this,
                    [this](TGetHttp *p) { FindPwdDone(p); });
}

void Tfmlogin::FindPwdDone(TGetHttp *poster) {
    // The poster may end inside its connection's own signal: the box waits for the event loop, so that the
    // connection can end and go while the box is open.
    const QString reply = poster->sRtn;
    QMetaObject::invokeMethod(
        this, [this, reply] { showFindPwdResult(reply); }, Qt::QueuedConnection);
}

void Tfmlogin::showFindPwdResult(const QString &reply) {
    QString text;
    if (!TGetRecord().Get(TGetRecord::SendEmails, reply, text)) {
        qv::prompts().plainBox(text);
        return;
    }
    EmailAddr = qv::shell::mailBoxUrl(text);
    if (qv::prompts().question(QStringLiteral("已经发送新密码至您的邮箱[") + text +
                                   QStringLiteral("],是否立即进入邮箱修改密码？"),
                               QStringLiteral("邮箱验证成功")))
        qv::platform().openUrl(EmailAddr);
}

void Tfmlogin::closeEvent(QCloseEvent *e) {
    e->accept();
    QPointer<TfmMain> m = m_main;
    // Closing the log-in of a lost session leaves the main window and its pages as they are.
    if (m && m->renewingSession()) {
        m->renewalCancelled();
        return;
    }
    deleteLater();
    // The main window decides: while it is hidden this ends the program.
    if (m) m->close();
}
