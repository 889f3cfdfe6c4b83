#include "ui/projects/DockingListPage.h"
#include "core/platform/Prompts.h"
#include "core/projects/DockingActions.h"
#include "core/shell/AppGlobals.h"
#include "ui/projects/DockingEditDialog.h"
#include "ui/widgets/ServiceText.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qv::docking;

namespace {

// Items order by their cells' text in the sorted column, as the service's ids are compared on screen.
class AdjItem : public QTreeWidgetItem {
  public:
    explicit AdjItem(const QStringList &cells) : QTreeWidgetItem(cells, QTreeWidgetItem::UserType) {}
    // The tree calls this while sorting. An item outside a tree has no sort column and compares by
    // column 0.
    bool operator<(const QTreeWidgetItem &other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return adjTextLess(text(c), other.text(c));
    }
};

// Grid lines between the cells of a report list.
class GridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each cell draws only its right and bottom edges, so neighbours do not double the lines. They
    // are drawn after the normal painting and thus lie over the selection colour; save and restore
    // keep the pen change out of the next cell.
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        QStyledItemDelegate::paint(p, o, i);
        p->save();
        p->setPen(o.palette.color(QPalette::Mid));
        p->drawLine(o.rect.topRight(), o.rect.bottomRight());
        p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        p->restore();
    }
};

QPushButton *pagerLink(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QAction *menuAction(QMenu *menu, const char *name, const QString &text, bool enabled) {
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setEnabled(enabled);
    return a;
}

} // namespace

TFmPubList::TFmPubList(int tag, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmPubList%1").arg(tag));

    RzListView1 = new QTreeWidget(this);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setRootIsDecorated(false);
    RzListView1->setItemsExpandable(false);
    RzListView1->setUniformRowHeights(true);
    RzListView1->setAllColumnsShowFocus(true);
    RzListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    RzListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the list is also given as parent to
    // delete it.
    RzListView1->setItemDelegate(new GridDelegate(RzListView1));
    RzListView1->header()->setSectionsClickable(true);
    // Enabling sorting sorts at once by the section and order the indicator holds, so the
    // indicator is set first.
    RzListView1->header()->setSortIndicator(0, Qt::AscendingOrder);
    RzListView1->setSortingEnabled(true);
    RzListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    AddAdj = menuAction(pm1, "AddAdj", QStringLiteral("新增对接"), true);
    // The row actions start disabled; pm1Popup sets them from the selection before the menu opens.
    DelAdj = menuAction(pm1, "DelAdj", QStringLiteral("删除对接"), false);
    EditAdj = menuAction(pm1, "EditAdj", QStringLiteral("编辑对接"), false);
    JoinAdj = menuAction(pm1, "JoinAdj", QStringLiteral("加入对接"), false);
    ExitAdj = menuAction(pm1, "ExitAdj", QStringLiteral("退出对接"), false);
    connect(AddAdj, &QAction::triggered, this, &TFmPubList::AddAdjClick);
    connect(DelAdj, &QAction::triggered, this, &TFmPubList::DelAdjClick);
    connect(EditAdj, &QAction::triggered, this, &TFmPubList::EditAdjClick);
    connect(JoinAdj, &QAction::triggered, this, &TFmPubList::JoinAdjClick);
    connect(ExitAdj, &QAction::triggered, this, &TFmPubList::ExitAdjClick);
    connect(RzListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pm1Popup();
        // A scroll area reports the position in viewport coordinates, so the viewport does the
        // mapping; using the list itself would be off by the header's height.
        pm1->popup(RzListView1->viewport()->mapToGlobal(pos));
    });

    RzPanel1 = new QWidget(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    lbConut = new QLabel(QStringLiteral("总页数："), RzPanel1);
    lbConut->setObjectName(QStringLiteral("lbConut"));
    lbFirst = pagerLink(RzPanel1, "lbFirst", QStringLiteral("首页"));
    lbBefore = pagerLink(RzPanel1, "lbBefore", QStringLiteral("上一页"));
    lbNext = pagerLink(RzPanel1, "lbNext", QStringLiteral("下一页"));
    lbLast = pagerLink(RzPanel1, "lbLast", QStringLiteral("尾页"));
    connect(lbFirst, &QPushButton::clicked, this, &TFmPubList::lbFirstClick);
    connect(lbBefore, &QPushButton::clicked, this, &TFmPubList::lbBeforeClick);
    connect(lbNext, &QPushButton::clicked, this, &TFmPubList::lbNextClick);
    connect(lbLast, &QPushButton::clicked, this, &TFmPubList::lbLastClick);
    auto *pager = new QHBoxLayout(RzPanel1);
    pager->setContentsMargins(4, 2, 4, 2);
    pager->addStretch();
    for (QWidget *w :
         {static_cast<QWidget *>(lbConut), static_cast<QWidget *>(lbFirst), static_cast<QWidget *>(lbBefore),
          static_cast<QWidget *>(lbNext), static_cast<QWidget *>(lbLast)})
        pager->addWidget(w);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(RzListView1, 1);
    root->addWidget(RzPanel1);

    setTag(tag);
}

// Changes the kind for later paging and menu actions; the rows on show stay until the next load.
void TFmPubList::setTag(int tag) {
    m_tag = tag;
    setProperty("Tag", tag);
}

void TFmPubList::load(int kind, int page) {
    m_pager.CuPage = page;
    const AdjPage got = loadAdjPage(qv::app().code, kind, page);

    // Back to the first column's order, so items stand by project id however the user sorted before.
    RzListView1->setSortingEnabled(false);
    RzListView1->clear();
    const QStringList columns = adjColumns(kind);
    RzListView1->setColumnCount(int(columns.size()));
    RzListView1->setHeaderLabels(columns);

    m_pager.setLoaded(page, got.Count);
    showPager();

    if (got.Count > 0) {
        const QColor joined(JoinedRed, JoinedGreen, JoinedBlue);
        QList<QTreeWidgetItem *> items;
        for (const TAdjRecord &r : got.rows) {
            const QStringList cells = adjRowCells(kind, r);
            auto *item = new AdjItem(qv::boundedTexts(cells));
            item->setData(0, Qt::UserRole, qv::docking::adjIdOf(r));
            if (isJoinedRow(cells))
                for (int c = 0; c < cells.size(); ++c)
                    item->setForeground(c, joined);
            items.append(item);
        }
        RzListView1->addTopLevelItems(items);
    }
    RzListView1->header()->setSortIndicator(0, Qt::AscendingOrder);
    RzListView1->setSortingEnabled(true);
    for (int c = 0; c < RzListView1->columnCount(); ++c)
        RzListView1->resizeColumnToContents(c);
}

void TFmPubList::showPager() {
    const bool on = m_pager.visible();
    for (QWidget *w :
         {static_cast<QWidget *>(lbConut), static_cast<QWidget *>(lbFirst), static_cast<QWidget *>(lbBefore),
          static_cast<QWidget *>(lbNext), static_cast<QWidget *>(lbLast)})
        w->setVisible(on);
    // A hidden pager keeps its old text and link states; they are set again when it next becomes
    // visible.
    if (!on) return;
    lbConut->setText(m_pager.countText());
    lbFirst->setEnabled(m_pager.firstEnabled());
    lbBefore->setEnabled(m_pager.beforeEnabled());
    lbNext->setEnabled(m_pager.nextEnabled());
    lbLast->setEnabled(m_pager.lastEnabled());
}

// A tag other than joined or public falls back to the created offers: tag 2 loads the joined list,
// tag 0 the created one.
void TFmPubList::loadOwn(int page) {
    load(m_tag == JoinedAdj || m_tag == PublicAdj ? m_tag : MyAdj, page);
}

void TFmPubList::lbFirstClick() {
    loadOwn(1);
}

// From page 3 this asks for page 2. There is no bound check here: the limits rest on the link
// states that showPager sets.
void TFmPubList::lbBeforeClick() {
    loadOwn(m_pager.CuPage - 1);
}

void TFmPubList::lbNextClick() {
    loadOwn(m_pager.CuPage + 1);
}

void TFmPubList::lbLastClick() {
    loadOwn(m_pager.CountPage);
}

// Gives 0 for a null item, and also for one without a stored id, as an empty QVariant converts to
// 0.
int TFmPubList::adjIdOf(const QTreeWidgetItem *item) {
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

QTreeWidgetItem *TFmPubList::selectedRow() const {
    const QList<QTreeWidgetItem *> sel = RzListView1->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

// adjMenuState decides from the tag, whether a row is selected, and the text of that row's last
// column (index 7 of 8). Without a row or columns the text passed is empty.
void TFmPubList::pm1Popup() {
    const QTreeWidgetItem *row = selectedRow();
    const int last = RzListView1->columnCount() - 1;
    const AdjMenuState s =
        adjMenuState(m_tag, row != nullptr, row && last >= 0 ? row->text(last) : QString());
    AddAdj->setEnabled(s.AddAdj);
    DelAdj->setEnabled(s.DelAdj);
    EditAdj->setEnabled(s.EditAdj);
    JoinAdj->setEnabled(s.JoinAdj);
    ExitAdj->setEnabled(s.ExitAdj);
}

// The message is closed before any reload starts. A reloadKind of 0 leaves the list as it is;
// otherwise page 1 of that kind is loaded, whichever page was on show.
void TFmPubList::finish(const AdjOutcome &o) {
    qv::prompts().plainBox(o.message);
    if (o.ok && o.reloadKind) load(o.reloadKind, 1);
}

void TFmPubList::AddAdjClick() {
    emit addAdjRequested();
}

void TFmPubList::DelAdjClick() {
    const QTreeWidgetItem *row = selectedRow();
    if (!row) return;
    // Copied out before the question opens: its event loop could let a reload delete the row.
    const int id = adjIdOf(row);
    // Deleting also drops every user who joined the offer: ask first.
    if (qv::prompts().topMsgBox(QStringLiteral("确定要删除项目%1的对接吗？").arg(row->text(0)),
                                QStringLiteral("提示"), 4) != 1)
        return;
    finish(deleteAdj(qv::app().code, id));
}

void TFmPubList::EditAdjClick() {
    const QTreeWidgetItem *row = selectedRow();
    // The form is filled from columns 4 to 7, so fewer than 8 columns cannot supply it.
    if (!row || RzListView1->columnCount() < 8) return;
    const int id = adjIdOf(row);
    TfmEditAdj *d = TfmEditAdj::instance();
    d->prefill(row->text(4), row->text(5), row->text(6), row->text(7));
    // A refused change comes back with what the user typed, until it is taken or given up.
    while (d->exec() == TfmEditAdj::SubmitResult) {
        // The combo indexes serve as the flags, 0 for 否 and 1 for 是.
        const AdjOutcome o =
            editAdj(qv::app().code, editParam(id, d->edtUser->text(), d->edtKS->text(),
                                              d->cbbUser->currentIndex(), d->CbbKs->currentIndex()));
        // An accepted change may reload the list and delete the row, so the loop works with the id
        // alone.
        finish(o);
        if (o.ok) break;
    }
}

void TFmPubList::JoinAdjClick() {
    if (const QTreeWidgetItem *row = selectedRow()) finish(joinAdj(qv::app().code, m_tag, adjIdOf(row)));
}

void TFmPubList::ExitAdjClick() {
    if (const QTreeWidgetItem *row = selectedRow()) finish(exitAdj(qv::app().code, m_tag, adjIdOf(row)));
}
