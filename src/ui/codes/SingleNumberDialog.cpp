/*
 * Builds a small fixed-size dialog that takes an 11-digit number, and closes it with a result code
 * for its caller. Each showing recentres it and selects the text left in the field, so typing
 * replaces it. OK tests only the length, because the field's validator already keeps typed input
 * to digits.
 */
#include "ui/codes/SingleNumberDialog.h"
#include "ui/widgets/WidgetHelpers.h"

#include "core/platform/Prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TFrmGetOne::TFrmGetOne(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmGetOne"));
    setWindowTitle(QStringLiteral("获取指定号码"));
    // Single border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(300, 102);

    Label1 = new QLabel(QStringLiteral("请输入指定的手机号码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 12, 268, 18);
    EdtNum = new QLineEdit(this);
    EdtNum->setObjectName(QStringLiteral("EdtNum"));
    EdtNum->setMaxLength(11);
    EdtNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtNum));
    EdtNum->setGeometry(16, 34, 268, 24);
    btnOK = new QPushButton(QStringLiteral("确  定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnOK->setGeometry(120, 68, 78, 26);
    btnCancel = new QPushButton(QStringLiteral("取  消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(206, 68, 78, 26);

    connect(btnOK, &QPushButton::clicked, this, &TFrmGetOne::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmGetOne::btnCancelClick);
}

// Runs at each showing, not just the first, so a reused dialog follows a main window that has
// moved since.
void TFrmGetOne::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (QWidget *p = parentWidget()) qv::centreIn(this, p->window()->geometry()); // on the main window
    FormActivate();
}

void TFrmGetOne::FormActivate() {
    EdtNum->setFocus();
    EdtNum->selectAll();
}

// Ten digits give size 10: the message appears and the dialog stays open with the text selected
// for retyping. Eleven digits close it with Accepted.
void TFrmGetOne::btnOKClick() {
    const bool ok = EdtNum->text().trimmed().size() == 11;
    if (!ok) qv::prompts().showInfo(QStringLiteral("号码不正确!"), true, 1000);
    EdtNum->setFocus();
    EdtNum->selectAll();
    if (ok) done(QDialog::Accepted);
}

void TFrmGetOne::btnCancelClick() {
    // -1 differs from QDialog::Rejected (0), which Escape gives, so a caller should compare with
    // Accepted.
    done(-1);
}
