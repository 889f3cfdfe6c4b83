#include "ui/funds/TransferDialog.h"
#include "core/funds/UserManagementLogic.h"
#include "core/platform/Prompts.h"
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<TfmToUser> g_fmToUser;
} // namespace

TfmToUser::TfmToUser(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fmToUser"));
    setWindowTitle(QStringLiteral("余额互转"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *lay = new QGridLayout(this);
    auto label = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lay->addWidget(label(QStringLiteral("当前余额："), "rzlbl1"), 0, 0);
    rzlblMoney = label(QString(), "rzlblMoney");
    lay->addWidget(rzlblMoney, 0, 1);
    lay->addWidget(label(QStringLiteral("收款用户："), "rzlbl2"), 1, 0);
    rzdtUser = new QLineEdit(this);
    rzdtUser->setObjectName(QStringLiteral("rzdtUser"));
    lay->addWidget(rzdtUser, 1, 1);
    lay->addWidget(label(QStringLiteral("转出金额："), "rzlbl3"), 2, 0);
    rznmrcdtMoney = new QDoubleSpinBox(this);
    rznmrcdtMoney->setObjectName(QStringLiteral("rznmrcdtMoney"));
    rznmrcdtMoney->setRange(1, 99999);
    rznmrcdtMoney->setDecimals(2);
    rznmrcdtMoney->setGroupSeparatorShown(true);
    rznmrcdtMoney->setButtonSymbols(QAbstractSpinBox::NoButtons);
    rznmrcdtMoney->setValue(1);
    lay->addWidget(rznmrcdtMoney, 2, 1);
    lay->addWidget(label(QStringLiteral("安全密码："), "rzlbl4"), 3, 0);
    rzdtPwd = new QLineEdit(this);
    rzdtPwd->setObjectName(QStringLiteral("rzdtPwd"));
    rzdtPwd->setEchoMode(QLineEdit::Password);
    lay->addWidget(rzdtPwd, 3, 1);
    rzlbl6 =
        label(QStringLiteral("        请仔细核对收款用户账号，此操作不可逆，如遇到问题，请与管理员联系。"),
              "rzlbl6");
    rzlbl6->setWordWrap(true);
    lay->addWidget(rzlbl6, 4, 0, 1, 2);
    rzbtn1 = new QPushButton(QStringLiteral("提交"), this);
    rzbtn1->setObjectName(QStringLiteral("rzbtn1"));
    rzbtn1->setDefault(true);
    lay->addWidget(rzbtn1, 5, 1, Qt::AlignRight);
    connect(rzbtn1, &QPushButton::clicked, this, &TfmToUser::rzbtn1Click);
    setMinimumWidth(360);

    g_fmToUser = this;
}

TfmToUser::~TfmToUser() {
    if (g_fmToUser == this) g_fmToUser = nullptr;
}

TfmToUser *TfmToUser::instance() {
    return g_fmToUser;
}

QString TfmToUser::takeSafePwd() {
    const QString pwd = rzdtPwd->text();
    rzdtPwd->clear();
    return pwd;
}

void TfmToUser::rzbtn1Click() {
    const QString refusal = qv::funds::transferCheck(rzdtUser->text(), rzdtPwd->text());
    if (!refusal.isEmpty()) {
        qv::prompts().plainBox(refusal);
        return;
    }
    done(qv::funds::TransferResult);
}
