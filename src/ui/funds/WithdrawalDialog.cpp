#include "ui/funds/WithdrawalDialog.h"
#include "core/funds/UserManagementLogic.h"
#include "core/platform/Prompts.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace {
QPointer<TfmGetMoney> g_fmGetMoney;
} // namespace

TfmGetMoney::TfmGetMoney(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fmGetMoney"));
    setWindowTitle(QStringLiteral("提现申请"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *lay = new QGridLayout(this);
    auto label = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lay->addWidget(label(QStringLiteral("用户名："), "rzlbl1"), 0, 0);
    rzlblUser = label(QString(), "rzlblUser");
    lay->addWidget(rzlblUser, 0, 1);
    lay->addWidget(label(QStringLiteral("支付宝帐号："), "rzlbl2"), 1, 0);
    rzdtAlipay = new QLineEdit(this);
    rzdtAlipay->setObjectName(QStringLiteral("rzdtAlipay"));
    lay->addWidget(rzdtAlipay, 1, 1);
    lay->addWidget(label(QStringLiteral("安全密码："), "rzlbl3"), 2, 0);
    rzdtSafePwd = new QLineEdit(this);
    rzdtSafePwd->setObjectName(QStringLiteral("rzdtSafePwd"));
    rzdtSafePwd->setEchoMode(QLineEdit::Password);
    lay->addWidget(rzdtSafePwd, 2, 1);
    lay->addWidget(label(QStringLiteral("提现金额："), "rzlbl4"), 3, 0);
    rznmrcdtMoney = new QSpinBox(this);
    rznmrcdtMoney->setObjectName(QStringLiteral("rznmrcdtMoney"));
    rznmrcdtMoney->setRange(100, 99999);
    rznmrcdtMoney->setGroupSeparatorShown(true);
    rznmrcdtMoney->setButtonSymbols(QAbstractSpinBox::NoButtons);
    rznmrcdtMoney->setValue(100);
    lay->addWidget(rznmrcdtMoney, 3, 1);
    rzbtn1 = new QPushButton(QStringLiteral("提交申请"), this);
    rzbtn1->setObjectName(QStringLiteral("rzbtn1"));
    rzbtn1->setDefault(true);
    lay->addWidget(rzbtn1, 4, 1, Qt::AlignRight);
    connect(rzbtn1, &QPushButton::clicked, this, &TfmGetMoney::rzbtn1Click);
    setMinimumWidth(320);

    g_fmGetMoney = this;
}

TfmGetMoney::~TfmGetMoney() {
    if (g_fmGetMoney == this) g_fmGetMoney = nullptr;
}

TfmGetMoney *TfmGetMoney::instance() {
    return g_fmGetMoney;
}

QString TfmGetMoney::takeSafePwd() {
    const QString pwd = rzdtSafePwd->text();
    rzdtSafePwd->clear();
    return pwd;
}

void TfmGetMoney::rzbtn1Click() {
    const QString refusal = qv::funds::withdrawCheck(rzdtAlipay->text(), rzdtSafePwd->text());
    if (!refusal.isEmpty()) {
        qv::prompts().plainBox(refusal);
        return;
    }
    done(qv::funds::WithdrawResult);
}
