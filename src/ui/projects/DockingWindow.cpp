/*
 * Hosts the docking lists and a creation form in tabs, and loads a list when its sheet is shown.
 * The event filter notices the shown sheet, scheduleShow defers the work, and runShow waits until
 * the service client is idle before starting the loader. m_showPending links these steps and holds
 * a sheet at most once. The form checks the project id when its field is left and sends its inputs
 * through createAdj.
 */
#include "ui/projects/DockingWindow.h"
#include "core/platform/Prompts.h"
#include "core/projects/DockingActions.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"
#include "core/shell/AppGlobals.h"
#include "ui/projects/DockingListPage.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

using namespace qv::docking;

namespace {

constexpr double kAmountMin = 0.1;
constexpr double kAmountMax = 99.9;
// The pause between two checks of whether the service client is free.
constexpr int kBusyRetryMs = 50;

// The amount field: one decimal, the C locale's point, and 0.1 when left blank.
class AmountEdit : public QDoubleSpinBox {
  public:
    explicit AmountEdit(QWidget *parent) : QDoubleSpinBox(parent) {
        setLocale(QLocale::c());
        setDecimals(1);
        setRange(kAmountMin, kAmountMax);
        setSingleStep(0.1);
        setValue(kAmountMin);
    }
    // Qt calls this for text that does not validate as it stands. A blank field becomes "0.1",
    // written with the field's own locale and decimals so that it validates afterwards; other text
    // gets Qt's correction.
    void fixup(QString &input) const override {
        if (input.trimmed().isEmpty())
            input = locale().toString(kAmountMin, 'f', decimals());
        else
            QDoubleSpinBox::fixup(input);
    }
};

QComboBox *yesNoBox(QWidget *parent, const char *name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems({QStringLiteral("否"), QStringLiteral("是")});
    c->setCurrentIndex(0);
    return c;
}

// The layout makes the page a child of the sheet, so a page created without a parent is deleted
// with it.
QWidget *sheetWith(QWidget *page, const char *name) {
    auto *sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    auto *l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(page);
    return sheet;
}

QLabel *required(QWidget *parent) {
    auto *l = new QLabel(QStringLiteral("*(必填项)"), parent);
    qv::setTextColour(l, Qt::red);
    return l;
}

} // namespace

TfmAdj::TfmAdj(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmAdj"));
    setWindowTitle(QStringLiteral("专属对接"));
    setProperty("Tag", Tag);

    fmJoinedAdj = new TFmPubList(JoinedAdj);
    fmPubAdj = new TFmPubList(PublicAdj);
    fmMyAdj = new TFmPubList(MyAdj);

    tsMyAdj = sheetWith(fmMyAdj, "tsMyAdj");
    tsAddAdj = buildAddSheet();
    TabSheet1 = sheetWith(fmJoinedAdj, "TabSheet1");
    TabSheet2 = sheetWith(fmPubAdj, "TabSheet2");

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->addTab(tsMyAdj, QStringLiteral("我创建的对接"));
    RzPageControl1->addTab(tsAddAdj, QStringLiteral("创建新的对接"));
    RzPageControl1->addTab(TabSheet1, QStringLiteral("我接入的对接"));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("公开的对接"));
    RzPageControl1->setCurrentWidget(tsMyAdj);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(RzPageControl1);

    // The creation sheet is left out, as it has nothing to load. The filter sees a sheet's Show
    // event on a tab change and also when the whole window appears.
    for (QWidget *sheet : {tsMyAdj, TabSheet1, TabSheet2})
        sheet->installEventFilter(this);
    for (TFmPubList *list : {fmMyAdj, fmJoinedAdj, fmPubAdj})
        connect(list, &TFmPubList::addAdjRequested, this,
                [this] { RzPageControl1->setCurrentWidget(tsAddAdj); });
}

QWidget *TfmAdj::buildAddSheet() {
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("tsAddAdj"));

    RzNumericEdit1 = new QSpinBox(sheet);
    RzNumericEdit1->setObjectName(QStringLiteral("RzNumericEdit1"));
    // The range has to include 0, because the form is reset to 0 after a creation; with a minimum
    // of 1 that reset would be clamped to 1.
    RzNumericEdit1->setRange(0, std::numeric_limits<int>::max());
    RzNumericEdit1->setValue(1);
    RzNumericEdit1->installEventFilter(this);
    RzNumericEdit2 = new AmountEdit(sheet);
    RzNumericEdit2->setObjectName(QStringLiteral("RzNumericEdit2"));
    RzComboBox1 = yesNoBox(sheet, "RzComboBox1");
    RzComboBox2 = yesNoBox(sheet, "RzComboBox2");
    RzMemo1 = new QPlainTextEdit(sheet);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setTabChangesFocus(true);

    auto *grid = new QGridLayout;
    int row = 0;
    auto add = [&](const QString &label, QWidget *field, QWidget *mark = nullptr) {
        grid->addWidget(new QLabel(label, sheet), row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(field, row, 1);
        if (mark) grid->addWidget(mark, row, 2);
        ++row;
    };
    add(QStringLiteral("对接项目ID:"), RzNumericEdit1, required(sheet));
    add(QStringLiteral("卡商获取金额:"), RzNumericEdit2, required(sheet));
    add(QStringLiteral("是否对用户公开:"), RzComboBox1);
    add(QStringLiteral("是否对卡商公开:"), RzComboBox2);
    add(QStringLiteral("项目说明:"), RzMemo1);
    grid->setColumnStretch(3, 1);
    // row is 5 after the calls above, so row 4, the memo, takes the spare height, while the empty
    // column 3 takes the spare width.
    grid->setRowStretch(row - 1, 1);

    RzButton1 = new QPushButton(QStringLiteral("创建"), sheet);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    connect(RzButton1, &QPushButton::clicked, this, &TfmAdj::RzButton1Click);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(RzButton1);

    auto *l = new QVBoxLayout(sheet);
    l->addLayout(grid, 1);
    l->addLayout(bottom);
    return sheet;
}

// The id field shares this filter with the sheets, so the Show branch has to exclude it.
// Spontaneous shows come from the window system, such as a restored window, and start no load.
// Events are only observed: the base result is passed on.
bool TfmAdj::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        if (auto *sheet = qobject_cast<QWidget *>(watched); sheet && sheet != RzNumericEdit1)
            scheduleShow(sheet);
    } else if (watched == RzNumericEdit1 && event->type() == QEvent::FocusOut) {
        // Leaving the field for another one counts; the window losing the focus (a message box among them)
        // does not.
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) RzNumericEdit1Exit();
    }
    return QWidget::eventFilter(watched, event);
}

// A sheet already waiting is not queued again, so two quick Show events give one load.
void TfmAdj::scheduleShow(QWidget *sheet) {
    if (m_showPending.contains(sheet)) return;
    m_showPending.append(sheet);
    // Not inside the show itself: a load waits for the service, and the main window's own start-of-show call
    // comes right after.
    QTimer::singleShot(0, this, [this, sheet] { runShow(sheet); });
}

// A sheet hidden again before its turn is dropped without a load. While the client is busy the
// sheet stays in m_showPending and the check repeats every 50 ms, so further Show events start no
// second chain of timers.
void TfmAdj::runShow(QWidget *sheet) {
    if (!sheet->isVisible()) {
        m_showPending.removeAll(sheet);
        return;
    }
    const TCode *code = qv::app().code;
    if (code && code->waitStep()->busy()) {
        QTimer::singleShot(kBusyRetryMs, this, [this, sheet] { runShow(sheet); });
        return;
    }
    // Removed before the load, not after it: the load waits for the service, and a Show arriving
    // meanwhile must be able to queue a fresh one.
    m_showPending.removeAll(sheet);
    if (sheet == tsMyAdj)
        tsMyAdjShow();
    else if (sheet == TabSheet1)
        TabSheet1Show();
    else if (sheet == TabSheet2)
        TabSheet2Show();
}

// Coming back to the tab starts at page 1, whichever page was on show before.
void TfmAdj::tsMyAdjShow() {
    fmMyAdj->GetAdjList(1);
}

void TfmAdj::TabSheet1Show() {
    fmJoinedAdj->GetMyAdj(1);
    fmJoinedAdj->setVisible(true);
}

void TfmAdj::TabSheet2Show() {
    fmPubAdj->GetAllAdj(1);
    fmPubAdj->setVisible(true);
}

void TfmAdj::RzButton1Click() {
    // Commits text still being edited, so that value() matches the fields; a blank amount becomes
    // 0.1 through fixup.
    RzNumericEdit1->interpretText();
    RzNumericEdit2->interpretText();
    // The C locale keeps the point as decimal separator whatever the system's settings: 2.5 is
    // passed as "2.5".
    const TAddMyProParam p =
        addMyProParam(QString::number(RzNumericEdit1->value()),
                      QLocale::c().toString(RzNumericEdit2->value(), 'f', RzNumericEdit2->decimals()),
                      RzComboBox1->currentIndex(), RzComboBox2->currentIndex(), RzMemo1->toPlainText());
    const AdjOutcome o = createAdj(qv::app().code, p);
    qv::prompts().plainBox(o.message);
    if (!o.ok) return; // the inputs stay for another try
    // The amount and the two flags keep their values for the next offer; only the id and the
    // description are reset.
    RzNumericEdit1->setValue(0);
    RzMemo1->clear();
}

void TfmAdj::RzNumericEdit1Exit() {
    // The filter runs before the spin box handles the loss of focus, so this is the text as typed.
    // A blank field fails the conversion and is refused, whereas value() could still give the last
    // number.
    const QString text = RzNumericEdit1->cleanText().trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok && projectIdValid(value)) return;
    qv::prompts().plainBox(projectIdRefusal());
    RzNumericEdit1->setValue(1);
    // Back into the field once the focus change under way is over.
    QTimer::singleShot(0, RzNumericEdit1, [e = RzNumericEdit1] {
        // The field is the timer's context object, so this does not run if the field is destroyed
        // first.
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    });
}
