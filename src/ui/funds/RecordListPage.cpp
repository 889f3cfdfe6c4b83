#include "ui/funds/RecordListPage.h"
#include "core/funds/RecordExport.h"
#include "core/platform/Clock.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/widgets/ServiceText.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qv::funds;

namespace {

// The designed times of the two pickers: the range runs from the start of one day to the end of another.
const QTime kStartTime(0, 0, 0);
// With the same date in both pickers the range is that whole day, 00:00:00 to 23:59:59.
const QTime kEndTime(23, 59, 59);

// One chooser shared by all pages, created on first use. It is returned by reference so that
// setFileChooser can replace it in place.
TFmList::FileChooser &fileChooser() {
    static TFmList::FileChooser chooser;
    return chooser;
}

// An installed chooser takes the place of the system's save dialog. An empty result means that no
// file was chosen, and the export then stops.
QString chooseFile(QWidget *parent, const QString &suggested) {
    if (fileChooser()) return fileChooser()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), suggested,
                                        QStringLiteral("CSV 文件 (*.csv)"));
}

// Grid lines between the cells of the report list.
class GridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the right and bottom edges are drawn, since the neighbouring cells supply the other
    // two; a full frame would double the lines. Save and restore keep the pen from leaking into
    // the next cell.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyledItemDelegate::paint(p, option, index);
        p->save();
        p->setPen(option.palette.color(QPalette::Midlight));
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};

// A flat button for the status bar. It starts disabled because there is no page to turn to before
// a query; updatePanes sets its state from then on.
QToolButton *pane(QWidget *parent, const QString &name, const QString &text) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setEnabled(false);
    return b;
}

} // namespace

TFmList::TFmList(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmList"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    RzPanel2 = new QWidget(this);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    auto *top = new QVBoxLayout(RzPanel2);
    top->setContentsMargins(6, 6, 6, 6);

    RzPanel3 = new QWidget(RzPanel2);
    RzPanel3->setObjectName(QStringLiteral("RzPanel3"));
    auto *filter = new QHBoxLayout(RzPanel3);
    filter->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("开始时间:"), RzPanel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    RzDateTimePicker1 = new QDateEdit(RzPanel3);
    RzDateTimePicker1->setObjectName(QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker1->setCalendarPopup(true);
    Label1->setBuddy(RzDateTimePicker1);
    Label2 = new QLabel(QStringLiteral("结束时间:"), RzPanel3);
    Label2->setObjectName(QStringLiteral("Label2"));
    RzDateTimePicker2 = new QDateEdit(RzPanel3);
    RzDateTimePicker2->setObjectName(QStringLiteral("RzDateTimePicker2"));
    RzDateTimePicker2->setCalendarPopup(true);
    Label2->setBuddy(RzDateTimePicker2);
    Label3 = new QLabel(QStringLiteral("关键字:"), RzPanel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    RzEdit1 = new QLineEdit(RzPanel3);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    Label3->setBuddy(RzEdit1);
    RzCheckBox1 = new QCheckBox(QStringLiteral("所有数据"), RzPanel3);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox1->setChecked(true);
    // The element type is spelled out because the widgets are of different classes, from which no
    // common type would be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, RzDateTimePicker1, Label2, RzDateTimePicker2,
                                                       Label3, RzEdit1, RzCheckBox1})
        filter->addWidget(w);
    filter->addStretch(1);

    RzPanel4 = new QWidget(RzPanel2);
    RzPanel4->setObjectName(QStringLiteral("RzPanel4"));
    auto *buttons = new QHBoxLayout(RzPanel4);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    btnExport = new QPushButton(QStringLiteral("导出"), RzPanel4);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    RzButton1 = new QPushButton(QStringLiteral("查询"), RzPanel4);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    buttons->addWidget(btnExport);
    buttons->addWidget(RzButton1);

    top->addWidget(RzPanel3);
    top->addWidget(RzPanel4);

    RzListView1 = new QTreeWidget(this);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setRootIsDecorated(false);
    RzListView1->setItemsExpandable(false);
    RzListView1->setUniformRowHeights(true);
    RzListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    RzListView1->setAllColumnsShowFocus(true);
    // The view does not take ownership of a delegate; passing it as the parent is what gets the
    // delegate deleted.
    RzListView1->setItemDelegate(new GridDelegate(RzListView1));
    // Without this the last column would be stretched to the edge and ignore the width fitted to
    // its contents.
    RzListView1->header()->setStretchLastSection(false);

    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setSizeGripEnabled(false);
    FirstPan = pane(RzStatusBar1, QStringLiteral("FirstPan"), QStringLiteral("首页"));
    BeforePan = pane(RzStatusBar1, QStringLiteral("BeforePan"), QStringLiteral("上一页"));
    NextPan = pane(RzStatusBar1, QStringLiteral("NextPan"), QStringLiteral("下一页"));
    EndPan = pane(RzStatusBar1, QStringLiteral("EndPan"), QStringLiteral("尾页"));
    CountPan = new QLabel(RzStatusBar1);
    CountPan->setObjectName(QStringLiteral("CountPan"));
    for (QWidget *w : std::initializer_list<QWidget *>{FirstPan, BeforePan, NextPan, EndPan, CountPan})
        RzStatusBar1->addPermanentWidget(w);

    lay->addWidget(RzPanel2);
    lay->addWidget(RzListView1, 1);
    lay->addWidget(RzStatusBar1);

    connect(RzButton1, &QPushButton::clicked, this, &TFmList::RzButton1Click);
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFmList::RzButton1Click);
    connect(btnExport, &QPushButton::clicked, this, &TFmList::btnExportClick);
    connect(FirstPan, &QToolButton::clicked, this, &TFmList::FirstPanClick);
    connect(BeforePan, &QToolButton::clicked, this, &TFmList::BeforePanClick);
    connect(NextPan, &QToolButton::clicked, this, &TFmList::NextPanClick);
    connect(EndPan, &QToolButton::clicked, this, &TFmList::EndPanClick);

    // Must stay after the widgets are built, since it fills the pickers and the list header.
    FormCreate();
}

TFmList::~TFmList() = default;

// Both pickers start at today as given by the program's clock, not by a direct call to the system
// time.
void TFmList::FormCreate() {
    const QDate today = qv::clock().now().date();
    RzDateTimePicker1->setDate(today);
    RzDateTimePicker2->setDate(today);
    showColumns();
}

// Applies to every page, including those already open. An empty function brings the normal save
// dialog back.
void TFmList::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

// Setting the same tag again returns early and so keeps the rows on screen; a different tag clears
// them, because their cells belong to the old columns.
void TFmList::setTag(int tag) {
    if (tag == m_tag) return;
    m_tag = tag;
    showColumns();
}

// The dates and the keyword are filled in even when all data is asked for; what then counts is
// left to the code that receives the filter.
RecordListFilter TFmList::currentFilter() const {
    RecordListFilter f;
    f.allData = RzCheckBox1->isChecked();
    f.start = QDateTime(RzDateTimePicker1->date(), kStartTime);
    f.end = QDateTime(RzDateTimePicker2->date(), kEndTime);
    f.keyword = RzEdit1->text();
    return f;
}

// Empties the list and lays out the header for the current tag. The widths fitted here come from
// the captions alone, as no rows are left.
void TFmList::showColumns() {
    RzListView1->clear();
    const QStringList cols = recordListColumns(m_tag);
    // The count is set explicitly because setHeaderLabels adds missing columns but does not remove
    // surplus ones: going from 7 captions to 5 would leave two old columns behind.
    RzListView1->setColumnCount(int(cols.size()));
    RzListView1->setHeaderLabels(cols);
    for (int i = 0; i < cols.size(); ++i)
        RzListView1->resizeColumnToContents(i);
}

void TFmList::GetRecord(int aPage) {
    // A list waits for one reply at a time; a click during the wait must not start a second query.
    if (m_busy) return;
    if (aPage < 1) aPage = 1;
    m_pager.begin(aPage);
    m_lastFilter = currentFilter();
    m_queried = true;

    tListRecord reply;
    QString failure;
    TCode *code = qv::app().code;
    const RecordListKind *kind = recordListKind(m_tag);
    if (code && kind) {
        QPointer<TFmList> self(this);
        m_busy = true;
        reply = code->GetAddMoney(kind->command, recordListRequest(m_tag, aPage, m_lastFilter));
        if (!self) return; // closed while it waited
        m_busy = false;
        // A cancel is the user's own doing and no verdict of the service: nothing to tell.
        if (reply.Count < 0 && !code->lastCallCancelled()) failure = code->CodeErrMsg;
    }

    showColumns();
    const TMoneyListPtr list = reply.moneyList();
    if (reply.Count >= 1 && list) {
        RzListView1->setUpdatesEnabled(false);
        QList<QTreeWidgetItem *> items;
        items.reserve(list->size());
        for (const TMoneyRecord &r : *list)
            items << new QTreeWidgetItem(qv::boundedTexts(recordListCells(m_tag, r)));
        RzListView1->addTopLevelItems(items);
        RzListView1->setUpdatesEnabled(true);
    }
    for (int i = 0; i < RzListView1->columnCount(); ++i)
        RzListView1->resizeColumnToContents(i);
    m_pager.end(reply.Count);
    updatePanes(failure);
}

void TFmList::updatePanes(const QString &failure) {
    FirstPan->setEnabled(m_pager.firstEnabled());
    BeforePan->setEnabled(m_pager.beforeEnabled());
    NextPan->setEnabled(m_pager.nextEnabled());
    EndPan->setEnabled(m_pager.endEnabled());
    // A failed query says why in the status bar, so that an empty list is not taken for "no records".
    qv::setServiceText(CountPan, m_pager.known() ? m_pager.countText() : failure);
}

void TFmList::btnExportClick() {
    if (m_busy) return;
    TCode *code = qv::app().code;
    const RecordListKind *kind = recordListKind(m_tag);
    if (!code || !kind) return;

    const QString dir = recordExportFolder();
    const QString name = kind->caption + QLatin1Char('_') +
                         qv::clock().now().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         QStringLiteral(".csv");
    QString path = chooseFile(this, QDir(dir).filePath(name));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");

    // The export repeats the query on screen; before the first query, the one the fields describe.
    RecordExport exporter(code, m_tag, m_queried ? m_lastFilter : currentFilter());
    // Without owner: it must outlive this page should the page go while the export waits.
    QProgressDialog progress(QStringLiteral("正在导出……"), QStringLiteral("取消"), 0, 0);
    progress.setObjectName(QStringLiteral("dlgExport"));
    progress.setWindowTitle(QStringLiteral("导出"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    connect(&exporter, &RecordExport::progress, &progress, [&progress](int page, int pages) {
        progress.setMaximum(pages);
        progress.setValue(page);
        progress.setLabelText(QStringLiteral("正在导出第 %1/%2 页……").arg(page).arg(pages));
    });
    connect(&progress, &QProgressDialog::canceled, &exporter, &RecordExport::cancel);
    progress.adjustSize();
    progress.move(window()->frameGeometry().center() - progress.rect().center());
    progress.show();

    QPointer<TFmList> self(this);
    m_busy = true;
    const RecordExport::Result result = exporter.run(path);
    if (!self) return;
    m_busy = false;
    progress.disconnect(&exporter);
    progress.hide();

    switch (result) {
    case RecordExport::Done:
        // Long enough to read where the file went.
        qv::prompts().showInfo(recordExportDoneText(exporter.recordsWritten(), path), true, 3000);
        break;
    case RecordExport::Failed: {
        const QString where = exporter.failedPage() > 0
                                  ? QStringLiteral("第%1页获取失败：").arg(exporter.failedPage())
                                  : QStringLiteral("文件写入失败：");
        qv::prompts().topMsgBox(QStringLiteral("导出失败，文件未保存。\n") + where + exporter.errorString(),
                                QStringLiteral("提示"), 3);
        break;
    }
    case RecordExport::Cancelled:
        break;
    }
}
