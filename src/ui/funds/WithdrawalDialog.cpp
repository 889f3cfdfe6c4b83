#include "ui/funds/WithdrawalDialog.h"
#include "core/funds/UserManagementLogic.h"
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace {
QPointer<TfmGetMoney> g_fmGetMoney;
} // namespace

TfmGetMoney::TfmGetMoney(QWidget *owner)
    : SafePasswordDialog(QStringLiteral("fmGetMoney"), QStringLiteral("提现申请"), qv::funds::WithdrawResult,
                         owner) {
    rzlblUser = new QLabel(this);
    rzlblUser->setObjectName(QStringLiteral("rzlblUser"));
    addRow(QStringLiteral("用户名："), "rzlbl1", rzlblUser);
    rzdtAlipay = addEdit("rzdtAlipay", false);
    addRow(QStringLiteral("支付宝帐号："), "rzlbl2", rzdtAlipay);
    rzdtSafePwd = addEdit("rzdtSafePwd", true);
    m_safePwd = rzdtSafePwd;
    addRow(QStringLiteral("安全密码："), "rzlbl3", rzdtSafePwd);
    auto *amount = new BlankableAmount<QSpinBox>(this);
    setAmountField(amount, qv::funds::withdrawAmountBlankText());
    rznmrcdtMoney = amount;
    rznmrcdtMoney->setObjectName(QStringLiteral("rznmrcdtMoney"));
    rznmrcdtMoney->setRange(100, 99999);
    rznmrcdtMoney->setGroupSeparatorShown(true);
    rznmrcdtMoney->setButtonSymbols(QAbstractSpinBox::NoButtons);
    rznmrcdtMoney->setValue(100);
    addRow(QStringLiteral("提现金额："), "rzlbl4", rznmrcdtMoney);
    rzbtn1 = addSubmit(QStringLiteral("提交申请"));
    connect(rzbtn1, &QPushButton::clicked, this, &TfmGetMoney::rzbtn1Click);
    setMinimumWidth(320);
    // Its real size before the first showing, so that centring on the main window places it right.
    adjustSize();
    g_fmGetMoney = this;
}

TfmGetMoney::~TfmGetMoney() {
    // Destroying an older dialog must not unregister a newer one.
    if (g_fmGetMoney == this) g_fmGetMoney = nullptr;
}

TfmGetMoney *TfmGetMoney::instance() {
    return g_fmGetMoney;
}

void TfmGetMoney::rzbtn1Click() {
    submit(qv::funds::withdrawCheck(rzdtAlipay->text(), rzdtSafePwd->text()));
}
