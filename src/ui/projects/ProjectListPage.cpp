#include "ui/projects/ProjectListPage.h"
#include "core/platform/Prompts.h"
#include "core/shell/AppGlobals.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/LinkLabel.h"
#include "ui/widgets/ServiceText.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("提示");
// The check state a row had before the user touched it; a refused or ignored change goes back to it.
constexpr int kCheckedRole = Qt::UserRole + 1;

// The order has to agree with the header labels, the widths and the cells from rowCells, since
// rows are read and changed by these positions.
enum Column { ColPid, ColName, ColType, ColCost, ColUrl, ColState, ColCollect };

} // namespace

Tframepro::Tframepro(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("framepro"));
    setWindowTitle(QStringLiteral("项目管理"));
    setProperty("Tag", Tag);
    buildUi();

    // The main window is the context object, so the connection ends when it is destroyed. If there
    // is none yet, no connection is made and the signal has no effect from here.
    if (TfmMain *m = TfmMain::instance())
        connect(this, &Tframepro::openAddProject, m, [m] { m->OpenPage(TfmMain::AddProject); });
}

void Tframepro::buildUi() {
    resize(834, 538);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(49);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(10, 0, 10, 0);
    Label1 = new QLabel(QStringLiteral("搜索关键词："), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtkey = new QLineEdit(Panel1);
    edtkey->setObjectName(QStringLiteral("edtkey"));
    edtkey->setPlaceholderText(QStringLiteral("请输入搜索关键词"));
    edtkey->setFixedWidth(180);
    edtkey->installEventFilter(this);
    Label1->setBuddy(edtkey);
    btnsearch = new QPushButton(QStringLiteral("搜    索"), Panel1);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    cbtype = new QComboBox(Panel1);
    cbtype->setObjectName(QStringLiteral("cbtype"));
    cbtype->addItems({QStringLiteral("--项目类型--"), QStringLiteral("收短信"), QStringLiteral("发短信"),
                      QStringLiteral("收发短信")});
    cbtype->setCurrentIndex(0);
    Label2 = new QLabel(QStringLiteral("收藏类型："), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbofav = new QComboBox(Panel1);
    cbofav->setObjectName(QStringLiteral("cbofav"));
    cbofav->addItems({QStringLiteral("-所有项目--"), QStringLiteral("已收藏")});
    cbofav->setCurrentIndex(0);
    Label2->setBuddy(cbofav);
    top->addWidget(Label1);
    top->addWidget(edtkey);
    top->addWidget(btnsearch);
    top->addWidget(cbtype);
    top->addStretch(1);
    top->addWidget(Label2);
    top->addWidget(cbofav);

    listpro = new QTreeWidget(this);
    listpro->setObjectName(QStringLiteral("listpro"));
    listpro->setColumnCount(7);
    listpro->setHeaderLabels({QStringLiteral("项目ID"), QStringLiteral("项目名"), QStringLiteral("项目类型"),
                              QStringLiteral("单价(元)"), QStringLiteral("项目地址"), QStringLiteral("状态"),
                              QStringLiteral("收藏状态")});
    const int widths[] = {70, 150, 70, 60, 250, 50, 60};
    for (int i = 0; i < 7; ++i)
        listpro->setColumnWidth(i, widths[i]);
    listpro->setRootIsDecorated(false);
    listpro->setItemsExpandable(false);
    listpro->setUniformRowHeights(true);
    listpro->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listpro->setSelectionBehavior(QAbstractItemView::SelectRows);
    listpro->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listpro->header()->setStretchLastSection(false);
    connect(listpro, &QTreeWidget::itemChanged, this, &Tframepro::listproItemChecked);
    listpro->installEventFilter(this);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(10, 4, 10, 4);
    bottom->setSpacing(10);
    lblsumpage = new QLabel(QStringLiteral("总页数"), Panel2);
    lblsumpage->setObjectName(QStringLiteral("lblsumpage"));
    lblsumpage->setFixedWidth(202);
    lblsumpage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qv::setTextColour(lblsumpage, QColor(0, 0, 255));
    auto link = [this](const QString &name, const QString &text) {
        auto *l = new qv::LinkLabel(text, Panel2);
        l->setObjectName(name);
        return l;
    };
    lblfirst = link(QStringLiteral("lblfirst"), QStringLiteral("首页"));
    lblpre = link(QStringLiteral("lblpre"), QStringLiteral("上一页"));
    lblnext = link(QStringLiteral("lblnext"), QStringLiteral("下一页"));
    lbllast = link(QStringLiteral("lbllast"), QStringLiteral("尾页"));
    bottom->addStretch(1);
    bottom->addWidget(lblsumpage);
    for (QLabel *l : {static_cast<QLabel *>(lblfirst), static_cast<QLabel *>(lblpre),
                      static_cast<QLabel *>(lblnext), static_cast<QLabel *>(lbllast)})
        bottom->addWidget(l);

    lay->addWidget(Panel1);
    lay->addWidget(listpro, 1);
    lay->addWidget(Panel2);

    connect(btnsearch, &QPushButton::clicked, this, &Tframepro::btnsearchClick);
    connect(cbtype, &QComboBox::activated, this, &Tframepro::cbtypeChange);
    connect(cbofav, &QComboBox::activated, this, &Tframepro::cbofavChange);
    connect(lblfirst, &qv::LinkLabel::clicked, this, &Tframepro::lblfirstClick);
    connect(lblpre, &qv::LinkLabel::clicked, this, &Tframepro::lblpreClick);
    connect(lblnext, &qv::LinkLabel::clicked, this, &Tframepro::lblnextClick);
    connect(lbllast, &qv::LinkLabel::clicked, this, &Tframepro::lbllastClick);
}

bool Tframepro::eventFilter(QObject *watched, QEvent *event) {
    if (watched == listpro && event->type() == QEvent::KeyPress) {
        // Space ticks the current row's favourite box, whichever cell of the row is current.
        const auto *ke = static_cast<QKeyEvent *>(event);
        QTreeWidgetItem *item = listpro->currentItem();
        if (ke->key() == Qt::Key_Space && ke->modifiers() == Qt::NoModifier && item &&
            (item->flags() & Qt::ItemIsUserCheckable)) {
            item->setCheckState(ColPid,
                                item->checkState(ColPid) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    if (watched == edtkey && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            btnsearch->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The query is reset first because LoadPage takes its filters from m_query, not from the widgets.
void Tframepro::showlist() {
    m_query.reset();
    LoadPage(1);
}

void Tframepro::ShowPager(bool visible) {
    for (QLabel *l : {lblsumpage, static_cast<QLabel *>(lblfirst), static_cast<QLabel *>(lblpre),
                      static_cast<QLabel *>(lblnext), static_cast<QLabel *>(lbllast)})
        l->setVisible(visible);
}

void Tframepro::LoadPage(int page) {
    isCanCheck = false;
    ++m_loads;
    listpro->clear();
    m_query.iCurPage = page;

    QPointer<Tframepro> self(this);
    const qv::projects::PageResult r = qv::projects::loadPage(qv::app().code, m_query.param(page));
    if (!self) return;

    if (r.total <= 0) {
        ShowPager(false);
        if (r.failed) {
            // A failed call is no verdict on the projects: say what went wrong instead of offering to add
            // one.
            qv::prompts().topMsgBox(r.error, kCaption, 1);
        } else if (qv::prompts().topMsgBox(QStringLiteral("没有相关的项目，是否立即添加一个项目？"), kCaption,
                                           4) == 1) {
            emit openAddProject();
        }
        return;
    }

    listpro->setUpdatesEnabled(false);
    for (const tProRecord &p : r.rows) {
        auto *item = new QTreeWidgetItem(qv::boundedTexts(qv::projects::rowCells(p)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const bool on = qv::projects::isCollected(p.IsCollect);
        item->setCheckState(ColPid, on ? Qt::Checked : Qt::Unchecked);
        item->setData(ColPid, kCheckedRole, on);
        paintRow(item);
        listpro->addTopLevelItem(item);
    }
    listpro->setUpdatesEnabled(true);
    isCanCheck = true;

    m_query.setLoaded(page, r.total);
    lblfirst->setEnabled(m_query.firstEnabled());
    lblpre->setEnabled(m_query.prevEnabled());
    lblnext->setEnabled(m_query.nextEnabled());
    lbllast->setEnabled(m_query.lastEnabled());
    lblsumpage->setText(m_query.pagerText());
    ShowPager(true);
}

// Works from the texts in the row, so it has to run after the collect or state cell was changed.
// An empty brush removes an earlier colour and brings back the default one.
void Tframepro::paintRow(QTreeWidgetItem *item) {
    using qv::projects::RowColour;
    const RowColour c = qv::projects::rowColour(item->text(ColCollect), item->text(ColState));
    const QBrush brush = c == RowColour::Red    ? QBrush(QColor(255, 0, 0))
                         : c == RowColour::Blue ? QBrush(QColor(0, 0, 255))
                                                : QBrush();
    for (int i = 0; i < listpro->columnCount(); ++i) {
        item->setForeground(i, brush);
        item->setFont(i, listpro->font());
    }
}

void Tframepro::listproItemChecked(QTreeWidgetItem *item, int column) {
    // Only the id column carries a check box.
    if (column != ColPid) return;
    const bool was = item->data(ColPid, kCheckedRole).toBool();
    const bool now = item->checkState(ColPid) == Qt::Checked;
    if (was == now) return; // a text or colour change, not the box
    if (!isCanCheck) {
        // A click while another change waits for the service is not taken: the box shows what is true.
        if (m_handling) {
            // Without the blocker, putting the box back would call this handler again.
            const QSignalBlocker block(listpro);
            item->setCheckState(ColPid, was ? Qt::Checked : Qt::Unchecked);
        }
        return;
    }
    // isCanCheck is also false during a load; m_handling tells the two cases apart, so a refused
    // click is undone only while a change is running.
    isCanCheck = false;
    m_handling = true;
    // Copied now, as the item may be deleted while the call runs.
    const QString pid = item->text(ColPid);

    QPointer<Tframepro> self(this);
    // A reload while the call waits would take the row away; then there is nothing left to put back.
    const quint64 load = m_loads;
    const qv::projects::FavChange c = qv::projects::changeFavourite(qv::app().code, pid, now);
    if (!self) return;
    qv::prompts().topMsgBox(c.message, kCaption, 1);
    // The message box handles events while it is open, so the page can disappear there too.
    if (!self) return;

    // Compared after the box, since a reload can also happen while it is open. If m_loads was 5
    // and a search made it 6, item points to a deleted row and must not be touched.
    if (load == m_loads) {
        // A second click during the wait can turn the box back to its old state unnoticed. Setting
        // it to the new state here would then reach this handler, which would see m_handling and
        // undo it.
        const QSignalBlocker block(listpro);
        item->setText(ColCollect, c.collectText);
        item->setCheckState(ColPid, c.ticked ? Qt::Checked : Qt::Unchecked);
        // The next click is compared with this value, so it follows the answer and not what the
        // user clicked.
        item->setData(ColPid, kCheckedRole, c.ticked);
        paintRow(item);
    }
    listpro->viewport()->update();
    m_handling = false;
    isCanCheck = true;
}

// Takes type and keyword together and loads in any case, while the two boxes load only if m_query
// says so.
void Tframepro::btnsearchClick() {
    m_query.search(cbtype->currentIndex(), edtkey->text());
    LoadPage(1);
}

void Tframepro::cbtypeChange() {
    // activated also fires when the current entry is picked again, so the result of chooseType
    // decides whether to load.
    if (m_query.chooseType(cbtype->currentIndex())) LoadPage(1);
}

void Tframepro::cbofavChange() {
    if (m_query.chooseFav(cbofav->currentIndex())) LoadPage(1);
}

// Keeps the current filters, unlike showlist, which resets them.
void Tframepro::lblfirstClick() {
    LoadPage(1);
}

void Tframepro::lblpreClick() {
    // LoadPage uses the number as given, without a range check of its own, so it has to come from
    // m_query.
    LoadPage(m_query.prevPage());
}

void Tframepro::lblnextClick() {
    LoadPage(m_query.nextPage());
}

void Tframepro::lbllastClick() {
    // Pages count from 1, so the number of pages is also the number of the last one.
    LoadPage(m_query.iSumPage);
}
