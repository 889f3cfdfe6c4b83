#include "ui/funds/RechargeWindow.h"
#include "core/funds/RechargeLogic.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/MainWindowLogic.h"
#include "ui/shell/MainWindow.h"
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The character a key press would type, as the order number filter sees it; a null character for keys that
// type nothing (arrows, Home, Delete, Enter), which the filter lets through.
QChar typedChar(const QKeyEvent *e) {
    if (e->matches(QKeySequence::SelectAll)) return QChar(1);
    if (e->matches(QKeySequence::Copy)) return QChar(3);
    if (e->matches(QKeySequence::Paste)) return QChar(22);
    if (e->key() == Qt::Key_Backspace) return QChar(8);
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
        e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape)
        return {};
    const QString t = e->text();
    return t.isEmpty() ? QChar() : t.at(0);
}

} // namespace

TFmPay::TFmPay(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmPay"));
    setWindowTitle(QStringLiteral("在线充值"));
    setProperty("Tag", Tag);
    setMinimumWidth(500);
    buildUi();
    // The connection is made only if the main window exists by now; a page created earlier would
    // emit freshUser without this receiver.
    if (TfmMain *m = TfmMain::instance()) connect(this, &TFmPay::freshUser, m, &TfmMain::FreshUser);
}

void TFmPay::buildUi() {
    auto *outer = new QVBoxLayout(this);
    auto *RzPanel1 = new QWidget(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    outer->addWidget(RzPanel1);
    auto *panelLay = new QVBoxLayout(RzPanel1);
    auto *RzGroupBox1 = new QGroupBox(QStringLiteral("在线充值"), RzPanel1);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    panelLay->addWidget(RzGroupBox1);
    panelLay->addStretch(1);
    auto *lay = new QVBoxLayout(RzGroupBox1);
    lay->setSpacing(10);

    auto *kinds = new QHBoxLayout;
    RzRadioButton1 = new QRadioButton(QStringLiteral("支付宝充值"), RzGroupBox1);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton2 = new QRadioButton(QStringLiteral("财付通充值"), RzGroupBox1);
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    kinds->addWidget(RzRadioButton1);
    kinds->addWidget(RzRadioButton2);
    kinds->addStretch(1);
    lay->addLayout(kinds);

    auto *orderRow = new QHBoxLayout;
    RzEdit1 = new QLineEdit(RzGroupBox1);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    QFont f = RzEdit1->font();
    f.setPixelSize(16);
    RzEdit1->setFont(f);
    RzEdit1->installEventFilter(this);
    RzButton1 = new QPushButton(QStringLiteral("充值"), RzGroupBox1);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setDefault(true);
    orderRow->addWidget(RzEdit1, 1);
    orderRow->addWidget(RzButton1);
    lay->addLayout(orderRow);

    lbTip1 = new QLabel(QStringLiteral("温馨提示："), RzGroupBox1);
    lbTip1->setObjectName(QStringLiteral("lbTip1"));
    lay->addWidget(lbTip1);

    auto *plPay = new QWidget(RzGroupBox1);
    plPay->setObjectName(QStringLiteral("plPay"));
    auto *payLay = new QHBoxLayout(plPay);
    payLay->setContentsMargins(0, 0, 0, 0);
    lbTip2 = new QLabel(QStringLiteral("登陆你的支付宝直接付款给："), plPay);
    lbTip2->setObjectName(QStringLiteral("lbTip2"));
    edtPayCont = new QLineEdit(plPay);
    edtPayCont->setObjectName(QStringLiteral("edtPayCont"));
    edtPayCont->setReadOnly(true);
    edtPayCont->setCursor(Qt::PointingHandCursor);
    edtPayCont->setToolTip(QStringLiteral("点击复制帐号"));
    // The tooltip colours set the account field apart from the editable order number.
    QPalette p = edtPayCont->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    edtPayCont->setPalette(p);
    edtPayCont->installEventFilter(this);
    payLay->addWidget(lbTip2);
    payLay->addWidget(edtPayCont, 1);
    lay->addWidget(plPay);

    lbTip3 = new QLabel(
        QStringLiteral("最低充值金额0.1,充值立即到账(请用多少充多少,用不完的余额没有特殊原因不能退款)"),
        RzGroupBox1);
    lbTip3->setObjectName(QStringLiteral("lbTip3"));
    lbTip3->setWordWrap(true);
    QPalette red = lbTip3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbTip3->setPalette(red);
    lay->addWidget(lbTip3);

    connect(RzRadioButton1, &QRadioButton::clicked, this, &TFmPay::RzRadioButton1Click);
    connect(RzRadioButton2, &QRadioButton::clicked, this, &TFmPay::RzRadioButton2Click);
    connect(RzButton1, &QPushButton::clicked, this, &TFmPay::RzButton1Click);
    // A docked page has no dialog default button: Enter in the order number recharges.
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFmPay::RzButton1Click);
}

// Watches the two fields that buildUi registered. Returning true swallows a refused key before the
// line edit sees it; the mouse release is passed on after the copy, so the field still handles it
// as usual.
bool TFmPay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == RzEdit1 && event->type() == QEvent::KeyPress) {
        const QChar c = typedChar(static_cast<QKeyEvent *>(event));
        if (!c.isNull() && !qv::funds::orderKeyAllowed(c)) return true;
    } else if (watched == edtPayCont && event->type() == QEvent::MouseButtonRelease) {
        edtPayContClick();
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing while another fetch is waiting or without a service object. The reply replaces
// payInfo whether it succeeded or not; isGet tells which, and while it is false the next choice of
// a kind fetches again.
void TFmPay::GetPayInfos() {
    TCode *code = qv::app().code;
    if (!code || m_fetching) return;
    QPointer<TFmPay> self(this);
    m_fetching = true;
    const tPayInfo info = code->GetPays(QStringLiteral("0"));
    // On a deleted page even resetting m_fetching would write to freed memory, so this test comes
    // first.
    if (!self) return;
    m_fetching = false;
    payInfo = info;
    // A fetch started by "财付通充值" keeps that kind.
    if (payInfo.isGet && payType != qv::funds::PayQQ) {
        // setChecked does not emit clicked, so the handler has to be called by hand. By now isGet
        // is true, so the nested choose fills the fields without fetching again.
        RzRadioButton1->setChecked(true);
        RzRadioButton1Click();
    }
}

void TFmPay::RzRadioButton1Click() {
    choose(qv::funds::PayAli);
}

void TFmPay::RzRadioButton2Click() {
    choose(qv::funds::PayQQ);
}

// Common path of both radio buttons. With Alipay chosen and no accounts yet, the fetch calls
// choose a second time from inside GetPayInfos; the outer call then writes the same texts again,
// which does no harm.
void TFmPay::choose(int kind) {
    // Set before the fetch, because GetPayInfos reads it to decide whether to switch to Alipay.
    payType = kind;
    if (!payInfo.isGet) {
        QPointer<TFmPay> self(this);
        GetPayInfos();
        if (!self) return;
    }
    edtPayCont->setText(qv::funds::payeeAccount(payInfo, kind));
    RzEdit1->setPlaceholderText(qv::funds::orderHint(kind));
    lbTip1->setText(qv::funds::payTip(kind));
    RzEdit1->setFocus();
    RzEdit1->selectAll();
}

// Recharges in two service calls: the first credits the order, the second reads the new figures. A
// refused number is reported and selected again without any call being made.
void TFmPay::RzButton1Click() {
    if (!qv::funds::orderNumberAccepted(RzEdit1->text())) {
        qv::prompts().plainBox(qv::funds::orderRefusedText());
        RzEdit1->setFocus();
        RzEdit1->selectAll();
        return;
    }
    TCode *code = qv::app().code;
    if (!code) return;
    QPointer<TFmPay> self(this);
    // One request per click: the button stays off while the service verifies the order.
    RzButton1->setEnabled(false);
    const bool ok = code->OnLinePay(qv::funds::payParam(RzEdit1->text(), payType));
    // Copied before the page is tested and before GetUserInfos runs, so the text shown belongs to
    // this payment call.
    const QString msg = code->CodeErrMsg;
    if (!self) return;
    // Switched on again before the result is looked at, so that a failed order can be corrected
    // and sent again.
    RzButton1->setEnabled(true);
    if (!ok) {
        qv::prompts().plainBox(msg);
        return;
    }
    qv::prompts().showInfo(qv::funds::rechargeDoneText(msg), true, 1000);
    const tUserInfo info = code->GetUserInfos();
    // The message box and the second call can both outlast the page, hence another test before the
    // signal is emitted.
    if (!self) return;
    // The user record is looked up only after the wait and may be null; the signal goes out in
    // either case.
    if (tUserInfo *u = qv::app().user) qv::shell::takeAccountFigures(*u, info);
    emit freshUser();
}

void TFmPay::edtPayContClick() {
    QGuiApplication::clipboard()->setText(edtPayCont->text());
    qv::prompts().showInfo(qv::funds::accountCopiedText(), true, 1000);
}
