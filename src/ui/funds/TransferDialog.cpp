#include "ui/funds/TransferDialog.h"
#include "core/funds/UserManagementLogic.h"
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<TfmToUser> g_fmToUser;
} // namespace

TfmToUser::TfmToUser(QWidget *owner)
    : SafePasswordDialog(QStringLiteral("fmToUser"), QStringLiteral("余额互转"), qv::funds::TransferResult,
                         owner) {
    rzlblMoney = new QLabel(this);
    rzlblMoney->setObjectName(QStringLiteral("rzlblMoney"));
    addRow(QStringLiteral("当前余额："), "rzlbl1", rzlblMoney);
    rzdtUser = addEdit("rzdtUser", false);
    addRow(QStringLiteral("收款用户："), "rzlbl2", rzdtUser);
    auto *amount = new BlankableAmount<QDoubleSpinBox>(this);
    setAmountField(amount, qv::funds::transferAmountBlankText());
    rznmrcdtMoney = amount;
    rznmrcdtMoney->setObjectName(QStringLiteral("rznmrcdtMoney"));
    rznmrcdtMoney->setRange(1, 99999);
    rznmrcdtMoney->setDecimals(2);
    rznmrcdtMoney->setGroupSeparatorShown(true);
    rznmrcdtMoney->setButtonSymbols(QAbstractSpinBox::NoButtons);
    rznmrcdtMoney->setValue(1);
    addRow(QStringLiteral("转出金额："), "rzlbl3", rznmrcdtMoney);
    rzdtPwd = addEdit("rzdtPwd", true);
    m_safePwd = rzdtPwd;
    addRow(QStringLiteral("安全密码："), "rzlbl4", rzdtPwd);
    rzlbl6 = new QLabel(
        QStringLiteral("        请仔细核对收款用户账号，此操作不可逆，如遇到问题，请与管理员联系。"), this);
    rzlbl6->setObjectName(QStringLiteral("rzlbl6"));
    rzlbl6->setWordWrap(true);
    m_form->addWidget(rzlbl6, m_rows++, 0, 1, 2);
    rzbtn1 = addSubmit(QStringLiteral("提交"));
    connect(rzbtn1, &QPushButton::clicked, this, &TfmToUser::rzbtn1Click);
    setMinimumWidth(360);
    // Its real size before the first showing, so that centring on the main window places it right.
    adjustSize();
    g_fmToUser = this;
}

TfmToUser::~TfmToUser() {
    // Only the registered dialog clears the pointer, so destroying an earlier one leaves a later
    // one reachable.
    if (g_fmToUser == this) g_fmToUser = nullptr;
}

TfmToUser *TfmToUser::instance() {
    return g_fmToUser;
}

void TfmToUser::rzbtn1Click() {
    // The amount needs no check here, because the spin box range holds it between 1 and 99999.
    submit(qv::funds::transferCheck(rzdtUser->text(), rzdtPwd->text()));
}
