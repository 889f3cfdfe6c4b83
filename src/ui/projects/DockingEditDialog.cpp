#include "ui/projects/DockingEditDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<TfmEditAdj> g_dialog;

// The guarded pointer is null if the dialog has already gone, and deleting null does nothing.
void releaseDialog() {
    delete g_dialog.data();
}

// The order of the entries counts: index 0 is 否 and 1 is 是, and the list page sends the index, not
// the text.
QComboBox *yesNoBox(QWidget *parent, const char *name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems({QStringLiteral("否"), QStringLiteral("是")});
    return c;
}

} // namespace

TfmEditAdj *TfmEditAdj::instance() {
    if (!g_dialog) {
        g_dialog = new TfmEditAdj;
        // It has no owner: it goes with the application.
        qAddPostRoutine(releaseDialog);
    }
    return g_dialog;
}

TfmEditAdj *TfmEditAdj::existing() {
    return g_dialog;
}

TfmEditAdj::TfmEditAdj() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("fmEditAdj"));
    setWindowTitle(QStringLiteral("编辑对接"));

    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtKS = new QLineEdit(this);
    edtKS->setObjectName(QStringLiteral("edtKS"));
    cbbUser = yesNoBox(this, "cbbUser");
    CbbKs = yesNoBox(this, "CbbKs");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户对接KEY:"), edtUser);
    form->addRow(QStringLiteral("商户对接KEY:"), edtKS);
    form->addRow(QStringLiteral("对用户公开:"), cbbUser);
    form->addRow(QStringLiteral("对商户公开:"), CbbKs);

    btnOk = new QPushButton(QStringLiteral("提交"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, [this] { done(SubmitResult); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);
    edtUser->setMinimumWidth(260); // a whole 32-character key; the key field below follows the form
}

// A flag text matching neither entry makes findText return -1, which qMax raises to 0, so 否 is
// selected.
void TfmEditAdj::prefill(const QString &ukey, const QString &kkey, const QString &upub, const QString &kpub) {
    edtUser->setText(ukey);
    edtKS->setText(kkey);
    // What the user sees is what is sent: the selected entry is the one showing the flag.
    cbbUser->setCurrentIndex(qMax(0, cbbUser->findText(upub)));
    CbbKs->setCurrentIndex(qMax(0, CbbKs->findText(kpub)));
}

int TfmEditAdj::exec() {
    // The size must be final before centring, which works from it.
    adjustSize();
    if (const TfmMain *m = TfmMain::instance(); m && m->isVisible()) qv::centreIn(this, m->frameGeometry());
    edtUser->setFocus();
    return QDialog::exec();
}

// Plain Escape ends in reject by way of the close button; other keys keep QDialog's handling.
void TfmEditAdj::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}
