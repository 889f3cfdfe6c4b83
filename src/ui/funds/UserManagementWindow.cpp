#include "ui/funds/UserManagementWindow.h"
#include "core/funds/UserManagementLogic.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/MainWindowLogic.h"
#include "ui/funds/TransferDialog.h"
#include "ui/funds/WithdrawalDialog.h"
#include "ui/shell/DialogPlacement.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/PasswordEdit.h"
#include "ui/widgets/ServiceText.h"
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kContactFieldWidth = 260;

QLabel *namedLabel(const QString &text, const char *name, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit *namedEdit(const char *name, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QPushButton *namedButton(const QString &text, const char *name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TFmChangePwd::TFmChangePwd(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmChangePwd"));
    setWindowTitle(QStringLiteral("用户管理"));
    setProperty("Tag", Tag);
    buildUi();
    // The signals are wired once, here, so the main window must exist before the page is made;
    // otherwise they reach nobody.
    if (TfmMain *m = TfmMain::instance()) {
        connect(this, &TFmChangePwd::freshUser, m, &TfmMain::FreshUser);
        // The main window is the context object, so the connection goes away with it and the
        // captured pointer is not used afterwards.
        connect(this, &TFmChangePwd::openRecharge, m, [m] { m->OpenPage(TfmMain::Recharge); });
        connect(this, &TFmChangePwd::logOut, m, &TfmMain::btnLogoutClick);
    }
}

void TFmChangePwd::buildUi() {
    auto *outer = new QVBoxLayout(this);
    auto *paMain = new QWidget(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    outer->addWidget(paMain);
    auto *mainLay = new QVBoxLayout(paMain);
    mainLay->setContentsMargins(0, 0, 0, 0);
    RzPageControl1 = new QTabWidget(paMain);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    mainLay->addWidget(RzPageControl1);
    tsUserInfo = buildUserInfoTab();
    tsChangePwd = buildChangePwdTab();
    RzPageControl1->addTab(tsUserInfo, QStringLiteral("个人信息"));
    RzPageControl1->addTab(tsChangePwd, QStringLiteral("修改密码"));
    RzPageControl1->setCurrentIndex(0);
    // The tab is watched rather than the page, so coming back from the password tab reloads the
    // figures too.
    tsUserInfo->installEventFilter(this);
}

QWidget *TFmChangePwd::buildUserInfoTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsUserInfo"));
    auto *lay = new QVBoxLayout(tab);

    auto *RzGroupBox2 = new QGroupBox(QStringLiteral("帐户信息"), tab);
    RzGroupBox2->setObjectName(QStringLiteral("RzGroupBox2"));
    auto *accountLay = new QHBoxLayout(RzGroupBox2);
    auto *figures = new QGridLayout;
    lbUserType = namedLabel(QStringLiteral("帐户类型："), "lbUserType", RzGroupBox2);
    lbUserMoney = namedLabel(QStringLiteral("帐户余额："), "lbUserMoney", RzGroupBox2);
    lblMoney = namedLabel(QStringLiteral("分成余额："), "lblMoney", RzGroupBox2);
    RzButton1 = namedButton(QStringLiteral("充值"), "RzButton1", RzGroupBox2);
    RzButton2 = namedButton(QStringLiteral("余额互转"), "RzButton2", RzGroupBox2);
    RzButton3 = namedButton(QStringLiteral("提现"), "RzButton3", RzGroupBox2);
    RzButton4 = namedButton(QStringLiteral("转到账户余额"), "RzButton4", RzGroupBox2);
    figures->addWidget(lbUserType, 0, 0);
    figures->addWidget(lbUserMoney, 1, 0);
    figures->addWidget(RzButton1, 1, 1);
    figures->addWidget(RzButton2, 1, 2);
    figures->addWidget(lblMoney, 2, 0);
    figures->addWidget(RzButton3, 2, 1);
    figures->addWidget(RzButton4, 2, 2);
    figures->setColumnStretch(0, 1);
    accountLay->addLayout(figures, 1);

    auto *RzGroupBox3 = new QGroupBox(QStringLiteral("会员信息"), RzGroupBox2);
    RzGroupBox3->setObjectName(QStringLiteral("RzGroupBox3"));
    auto *vipLay = new QVBoxLayout(RzGroupBox3);
    lbVipLevel = namedLabel(QStringLiteral("会员等级："), "lbVipLevel", RzGroupBox3);
    lbVipJifeng = namedLabel(QStringLiteral("会员积分："), "lbVipJifeng", RzGroupBox3);
    lbVip = namedLabel(QStringLiteral("可用号码："), "lbVip", RzGroupBox3);
    vipLay->addWidget(lbVipLevel);
    vipLay->addWidget(lbVipJifeng);
    vipLay->addWidget(lbVip);
    accountLay->addWidget(RzGroupBox3);
    lay->addWidget(RzGroupBox2);

    auto *RzGroupBox1 = new QGroupBox(QStringLiteral("用户信息"), tab);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    auto *form = new QGridLayout(RzGroupBox1);
    rzdtUser = namedEdit("rzdtUser", RzGroupBox1);
    rzdtUser->setEnabled(false);
    rzdtMob = namedEdit("rzdtMob", RzGroupBox1);
    rzdtMob->setMaxLength(11);
    rzdtQQ = namedEdit("rzdtQQ", RzGroupBox1);
    rzdtQQ->setMaxLength(13);
    rzdtEmail = namedEdit("rzdtEmail", RzGroupBox1);
    rzdtUserState = namedEdit("rzdtUserState", RzGroupBox1);
    rzdtUserState->setEnabled(false);
    rzdtSafePwd = namedEdit("rzdtSafePwd", RzGroupBox1);
    qv::setPasswordMask(rzdtSafePwd);
    const struct {
        const char *name;
        const char *text;
        QLineEdit *edit;
    } rows[] = {{"lbUserName", "用户名称：", rzdtUser},
                {"lbMob", "手机号码：", rzdtMob},
                {"lbQQ", "Q Q 号码：", rzdtQQ},
                {"lbEmail", "邮箱地址：", rzdtEmail},
                {"lbUserState", "用户状态：", rzdtUserState},
                {"rzlblSafePwd", "安全密码：", rzdtSafePwd}};
    int r = 0;
    for (const auto &row : rows) {
        form->addWidget(namedLabel(QString::fromUtf8(row.text), row.name, RzGroupBox1), r, 0);
        form->addWidget(row.edit, r, 1);
        ++r;
    }
    // Room for a whole e-mail address of common length, not just its end.
    form->setColumnMinimumWidth(1, kContactFieldWidth);
    rzbtnChange = namedButton(QStringLiteral("修改信息"), "rzbtnChange", RzGroupBox1);
    rzbtnChange->setEnabled(false);
    form->addWidget(rzbtnChange, r, 1, Qt::AlignLeft);
    form->setRowStretch(r + 1, 1);
    form->setColumnStretch(2, 1);
    lay->addWidget(RzGroupBox1, 1);

    for (QLineEdit *e : {rzdtUser, rzdtMob, rzdtQQ, rzdtEmail})
        connect(e, &QLineEdit::textChanged, this,
                [this](const QString &t) { rzbtnChange->setEnabled(qv::funds::changeEnabledBy(t)); });
    connect(rzdtSafePwd, &QLineEdit::textChanged, this,
            [this] { rzbtnChange->setEnabled(qv::funds::changeEnabledBy(rzdtEmail->text())); });
    connect(rzbtnChange, &QPushButton::clicked, this, &TFmChangePwd::rzbtnChangeClick);
    // A docked page has no default button: Enter in a contact field submits as "修改信息" would.
    for (QLineEdit *e : {rzdtMob, rzdtQQ, rzdtEmail, rzdtSafePwd})
        connect(e, &QLineEdit::returnPressed, this, [this] {
            if (rzbtnChange->isEnabled()) rzbtnChange->click();
        });
    connect(RzButton1, &QPushButton::clicked, this, &TFmChangePwd::RzButton1Click);
    connect(RzButton2, &QPushButton::clicked, this, &TFmChangePwd::RzButton2Click);
    connect(RzButton3, &QPushButton::clicked, this, &TFmChangePwd::RzButton3Click);
    connect(RzButton4, &QPushButton::clicked, this, &TFmChangePwd::RzButton4Click);
    return tab;
}

QWidget *TFmChangePwd::buildChangePwdTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsChangePwd"));
    auto *form = new QGridLayout(tab);
    auto *kinds = new QHBoxLayout;
    rzrdbtnbtnpwd = new QRadioButton(QStringLiteral("登陆密码"), tab);
    rzrdbtnbtnpwd->setObjectName(QStringLiteral("rzrdbtnbtnpwd"));
    rzrdbtnbtnpwd->setChecked(true);
    rzrdbtnSafe = new QRadioButton(QStringLiteral("安全密码"), tab);
    rzrdbtnSafe->setObjectName(QStringLiteral("rzrdbtnSafe"));
    kinds->addWidget(rzrdbtnbtnpwd);
    kinds->addWidget(rzrdbtnSafe);
    kinds->addStretch(1);
    form->addLayout(kinds, 0, 1);

    edtOldPwd = namedEdit("edtOldPwd", tab);
    edtPwd = namedEdit("edtPwd", tab);
    edtRePwd = namedEdit("edtRePwd", tab);
    const struct {
        const char *name;
        const char *text;
        QLineEdit *edit;
    } rows[] = {{"lbOldPwd", "原始密码：", edtOldPwd},
                {"lbPwd", "新  密  码：", edtPwd},
                {"lbRePwd", "确认密码：", edtRePwd}};
    int r = 1;
    for (const auto &row : rows) {
        qv::setPasswordMask(row.edit);
        row.edit->setMaxLength(20);
        form->addWidget(namedLabel(QString::fromUtf8(row.text), row.name, tab), r, 0);
        form->addWidget(row.edit, r, 1);
        // Enter in a password field confirms, as the page's default button would.
        connect(row.edit, &QLineEdit::returnPressed, this, &TFmChangePwd::btnOkClick);
        ++r;
    }
    // One point a line; the tip wraps in the room the fields leave and never makes the fields wider.
    rzlbllbtip =
        namedLabel(qv::funds::safePwdTip().replace(QLatin1Char('\r'), QLatin1Char('\n')), "rzlbllbtip", tab);
    rzlbllbtip->setWordWrap(true);
    rzlbllbtip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rzlbllbtip->setVisible(false);
    form->addWidget(rzlbllbtip, r++, 1, 1, 2);
    btnOk = namedButton(QStringLiteral("确认修改"), "btnOk", tab);
    btnOk->setDefault(true);
    form->addWidget(btnOk, r, 1, Qt::AlignLeft);
    form->setRowStretch(r + 1, 1);
    form->setColumnStretch(2, 1);
    form->setColumnMinimumWidth(1, kContactFieldWidth);

    connect(rzrdbtnSafe, &QRadioButton::toggled, rzlbllbtip, &QLabel::setVisible);
    connect(btnOk, &QPushButton::clicked, this, &TFmChangePwd::btnOkClick);
    return tab;
}

bool TFmChangePwd::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tsUserInfo && event->type() == QEvent::Show) scheduleRefresh();
    return QWidget::eventFilter(watched, event);
}

void TFmChangePwd::scheduleRefresh() {
    // The tab comes into view inside a show of the main window or a docking step, which may itself be
    // waiting for the service: refresh once that wait has ended, never in the middle of it.
    if (m_refreshQueued) return;
    // Several shows before the timer fires end in one refresh. The flag drops again before
    // tsUserInfoShow() runs, so a show during that call can queue another.
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        TCode *code = qv::app().code;
        if (code && code->waitStep()->busy()) {
            // Must be cleared before the retry, or scheduleRefresh() would return at its own guard
            // 50 ms later and the refresh would be lost.
            m_refreshQueued = false;
            QTimer::singleShot(50, this, [this] { scheduleRefresh(); });
            return;
        }
        m_refreshQueued = false;
        tsUserInfoShow();
    });
}

void TFmChangePwd::tsUserInfoShow() {
    TCode *code = qv::app().code;
    tUserInfo *user = qv::app().user;
    if (!code || !user) return;
    QPointer<TFmChangePwd> self(this);
    const tUserInfo info = code->GetUserInfos();
    if (!self) return;
    user = qv::app().user;
    if (!user) return;
    if (info == tUserInfo()) {
        // Nothing came: the page keeps what it shows, the user's unsaved edits included.
        if (code->lastEnd() == TCode::CallEnd::NoReply)
            qv::prompts().plainBox(code->CodeErrMsg);
        else if (code->lastEnd() == TCode::CallEnd::Answered && !code->sessionGone())
            qv::prompts().plainBox(TCode::defaultErrText()); // a reply without the figures
        return;
    }
    rzbtnChange->setEnabled(false);
    qv::shell::takeAccountFigures(*user, info);

    const qv::funds::AccountLines l = qv::funds::accountLines(*user);
    qv::setServiceText(lbUserType, l.userType, qv::ServiceEntryChars);
    qv::setServiceText(lbUserMoney, l.money, qv::ServiceEntryChars);
    qv::setServiceText(lblMoney, l.fMoney, qv::ServiceEntryChars);
    qv::setServiceText(lbVipLevel, l.vipLevel, qv::ServiceEntryChars);
    qv::setServiceText(lbVipJifeng, l.vipJifeng, qv::ServiceEntryChars);
    qv::setServiceText(lbVip, l.maxNum, qv::ServiceEntryChars);

    rzdtUser->setText(user->UserName);
    rzdtMob->setText(user->MobNum);
    rzdtQQ->setText(user->QQNum);
    rzdtEmail->setText(user->Email);
    rzdtUserState->setText(user->UserStatu);
    emit freshUser();
}

void TFmChangePwd::rzbtnChangeClick() {
    const QString refusal = qv::funds::contactChangeCheck(rzdtSafePwd->text());
    if (!refusal.isEmpty()) {
        qv::prompts().plainBox(refusal);
        return;
    }
    TCode *code = qv::app().code;
    if (!code) return;
    QPointer<TFmChangePwd> self(this);
    // The order is QQ number, email, mobile number, password, unlike the order on screen. All four
    // are plain texts, so the compiler would not notice a swap.
    const bool ok = code->ChangeUserInfo(
        qv::funds::changeInfo(rzdtQQ->text(), rzdtEmail->text(), rzdtMob->text(), rzdtSafePwd->text()));
    // Copied at once, because CodeErrMsg belongs to the client and is shared by its calls.
    const QString msg = code->CodeErrMsg;
    if (self) finishChange(ok, msg, qv::funds::contactChangedText());
}

// Common end of the contact change, transfer, withdrawal and conversion. A failure shows the error
// and skips the reload. After a success messageFirst puts the done text before the reload, which
// only the transfer asks for; the others reload first, so the new figures are already visible
// behind the box.
void TFmChangePwd::finishChange(bool ok, const QString &error, const QString &doneText, bool messageFirst) {
    if (!ok) {
        qv::prompts().plainBox(error);
        return;
    }
    QPointer<TFmChangePwd> self(this);
    if (messageFirst) qv::prompts().plainBox(doneText);
    // The box above waits for the user, and the page may be gone by the time it closes.
    if (!self) return;
    tsUserInfoShow();
    if (self && !messageFirst) qv::prompts().plainBox(doneText);
}

void TFmChangePwd::focusAndSelect(QLineEdit *e) {
    e->setFocus();
    e->selectAll();
}

void TFmChangePwd::btnOkClick() {
    using qv::funds::PwdVerdict;
    // The new password goes first, then the old one, then the repeat, which is not the order of
    // the fields on screen.
    const PwdVerdict v = qv::funds::checkPasswordChange(edtPwd->text(), edtOldPwd->text(), edtRePwd->text());
    if (v != PwdVerdict::Ok) {
        qv::prompts().showInfo(qv::funds::pwdVerdictText(v), true, 1000);
        // A differing repeat sends the user to the repeat field, any other refusal to the new
        // password; the text is selected so that typing replaces it.
        focusAndSelect(v == PwdVerdict::RepeatDiffers ? edtRePwd : edtPwd);
        return;
    }
    TCode *code = qv::app().code;
    if (!code) return;
    QPointer<TFmChangePwd> self(this);
    // Again new before old. The last argument is 1 for the safe password and 0 for the login
    // password.
    const bool ok = code->ChangePwds(edtPwd->text(), edtOldPwd->text(), rzrdbtnSafe->isChecked() ? 1 : 0);
    const QString msg = code->CodeErrMsg;
    if (!self) return;
    // A refused change leaves all three fields filled, so the user can correct one and try again.
    if (!ok) {
        qv::prompts().plainBox(msg);
        return;
    }
    // The passwords are spent: they do not wait in the page for whoever logs in next.
    for (QLineEdit *e : {edtOldPwd, edtPwd, edtRePwd})
        e->clear();
    qv::prompts().plainBox(qv::funds::pwdChangedText());
    if (!self) return;
    // Follows a change of either password, and only after the user has closed the box. No reload
    // is needed here, which is why finishChange() is not used.
    emit logOut();
}

void TFmChangePwd::RzButton1Click() {
    emit openRecharge();
}

// Returns true when the calling handler must stop; an empty message means the gate is open.
// Callers pass the same fMoney text that the gate judged, because it also decides which kind of
// box appears.
bool TFmChangePwd::stoppedByGate(const QString &message, const QString &fMoney) {
    if (message.isEmpty()) return false;
    if (qv::funds::gateIsConversionError(fMoney))
        qv::prompts().topMsgBox(message, qv::shell::applicationTitle(), 3);
    else
        qv::prompts().plainBox(message);
    return true;
}

void TFmChangePwd::RzButton2Click() {
    TCode *code = qv::app().code;
    tUserInfo *user = qv::app().user;
    if (!code || !user) return;
    TfmToUser *dlg = TfmToUser::instance();
    if (!dlg) dlg = new TfmToUser(nullptr);
    qv::setServiceText(dlg->rzlblMoney, qv::funds::balanceText(user->Money), qv::ServiceEntryChars);
    QPointer<TFmChangePwd> self(this);
    const int result = qv::execCentredOnMain(dlg);
    const QString pwd = dlg->takeSafePwd();
    if (!self || result != qv::funds::TransferResult) return;
    dlg->rznmrcdtMoney->interpretText();
    const bool ok =
        code->PayToUser(qv::funds::transferParam(dlg->rzdtUser->text(), dlg->rznmrcdtMoney->value(), pwd));
    const QString msg = code->CodeErrMsg;
    // A repeat must need the amount typed again: the receiver stays, the amount does not. So too when no
    // answer came: the transfer may have been made.
    const bool maybeMoved = ok || code->lastEnd() == TCode::CallEnd::NoReply;
    if (maybeMoved && TfmToUser::instance()) TfmToUser::instance()->clearAmount();
    if (self) finishChange(ok, msg, qv::funds::transferDoneText(), true);
}

void TFmChangePwd::RzButton3Click() {
    TCode *code = qv::app().code;
    tUserInfo *user = qv::app().user;
    if (!code || !user) return;
    if (stoppedByGate(qv::funds::withdrawGate(user->fMoney), user->fMoney)) return;
    TfmGetMoney *dlg = TfmGetMoney::instance();
    if (!dlg) dlg = new TfmGetMoney(nullptr);
    QPointer<TFmChangePwd> self(this);
    const int result = qv::execCentredOnMain(dlg);
    const QString pwd = dlg->takeSafePwd();
    if (!self || result != qv::funds::WithdrawResult) return;
    dlg->rznmrcdtMoney->interpretText();
    user = qv::app().user;
    if (!user) return;
    const bool ok = code->GetMyMoney(
        qv::funds::withdrawParam(user->UserName, dlg->rznmrcdtMoney->value(), dlg->rzdtAlipay->text(), pwd));
    const QString msg = code->CodeErrMsg;
    const bool maybeMoved = ok || code->lastEnd() == TCode::CallEnd::NoReply;
    if (maybeMoved && TfmGetMoney::instance()) TfmGetMoney::instance()->clearAmount();
    if (self) finishChange(ok, msg, qv::funds::withdrawDoneText());
}

void TFmChangePwd::RzButton4Click() {
    TCode *code = qv::app().code;
    tUserInfo *user = qv::app().user;
    if (!code || !user) return;
    if (stoppedByGate(qv::funds::conversionGate(user->fMoney), user->fMoney)) return;
    bool accepted = false;
    const QString text = qv::prompts().inputBox(qv::funds::conversionCaption(), qv::funds::conversionPrompt(),
                                                QStringLiteral("0"), &accepted);
    // Ignore ends without a word, Below explains the refusal, and only Send reaches the service
    // call.
    switch (qv::funds::checkConversionInput(text, accepted)) {
    case qv::funds::ConversionInput::Ignore:
        return;
    case qv::funds::ConversionInput::Below:
        qv::prompts().plainBox(qv::funds::conversionBelowText());
        return;
    case qv::funds::ConversionInput::Send:
        break;
    }
    QPointer<TFmChangePwd> self(this);
    // The text is turned into an amount only here, after checkConversionInput() has let it
    // through.
    const bool ok = code->fMoneytoCost(qv::funds::conversionAmount(text));
    const QString msg = code->CodeErrMsg;
    if (self) finishChange(ok, msg, qv::funds::conversionDoneText());
}
