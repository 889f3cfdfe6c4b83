/*
 * Turns a list kind into everything a docking page needs: its request, its titles and cells, its
 * pager figures and its menu. loadAdjPage builds the request with adjListParam, calls the client
 * and copies the rows; adjRowCells then turns each record into texts. The state text made by
 * joinedText ends up as the last cell of a public row, and isJoinedRow and adjMenuState read it
 * back by exact comparison, so the wording must stay the same in all three.
 */
#include "core/projects/DockingList.h"
#include "core/service/ServiceClient.h"

namespace qv::docking {

TGetAdjParam adjListParam(int kind, int page) {
    TGetAdjParam p;
    p.Pno = QString::number(page);
    p.size = QString::number(AdjPageSize);
    p.itype = kind == MyAdj ? QString() : QStringLiteral("0");
    return p;
}

// Titles and adjRowCells must keep the same length and order per kind; a column added to one needs
// its cell in the other.
QStringList adjColumns(int kind) {
    switch (kind) {
    case MyAdj:
        return {QStringLiteral("项目ID"),     QStringLiteral("项目名称"),    QStringLiteral("用户价格"),
                QStringLiteral("卡商提成"),   QStringLiteral("用户对接KEY"), QStringLiteral("卡商对接KEY"),
                QStringLiteral("对用户公开"), QStringLiteral("对卡商公开")};
    case JoinedAdj:
        return {QStringLiteral("项目ID"), QStringLiteral("项目名称"), QStringLiteral("创建用户"),
                QStringLiteral("用户扣除金额")};
    case PublicAdj:
        return {QStringLiteral("项目ID"),   QStringLiteral("项目名称"), QStringLiteral("创建用户"),
                QStringLiteral("用户价格"), QStringLiteral("说明"),     QString()};
    default:
        return {};
    }
}

QStringList adjRowCells(int kind, const TAdjRecord &r) {
    switch (kind) {
    case MyAdj:
        return {r.PID, r.PName, r.Cost, r.KPrice, r.Ukey, r.KKey, pubText(r.UPub), pubText(r.KPub)};
    case JoinedAdj:
        return {r.PID, r.PName, r.UName, r.Cost};
    case PublicAdj:
        return {r.PID, r.PName, r.UName, r.Cost, r.Info, joinedText(r.isAdd)};
    default:
        return {};
    }
}

QString pubText(const QString &flag) {
    return flag == QLatin1String("0") ? QStringLiteral("否") : QStringLiteral("是");
}

QString joinedText(const QString &flag) {
    return flag == QLatin1String("0") ? QStringLiteral("未加入") : QStringLiteral("已加入");
}

bool isJoinedRow(const QStringList &cells) {
    return !cells.isEmpty() && cells.last() == QStringLiteral("已加入");
}

int adjIdOf(const TAdjRecord &r) {
    bool ok = false;
    const int id = r.AdjID.trimmed().toInt(&ok);
    // 0 stands for text that is no whole number or does not fit an int.
    return ok ? id : 0;
}

bool adjTextLess(const QString &a, const QString &b) {
    const int c = QString::localeAwareCompare(a, b);
    // Texts the collation calls equal still get one fixed order.
    return c != 0 ? c < 0 : QString::compare(a, b) < 0;
}

// With 20 rows a page, 41 records give 2 full pages and a remainder of 1, so 3 pages; 40 give
// exactly 2.
void TAdjPager::setLoaded(int page, int count) {
    CuPage = page;
    total = count;
    // Rounded up without passing through a sum beyond int: the service's total may be any int.
    CountPage = count > 0 ? count / AdjPageSize + (count % AdjPageSize != 0 ? 1 : 0) : 0;
}

QString TAdjPager::countText() const {
    return QStringLiteral("页数：%1/%2").arg(CuPage).arg(CountPage);
}

AdjMenuState adjMenuState(int kind, bool rowSelected, const QString &lastCell) {
    AdjMenuState s;
    if (!rowSelected) return s;
    s.DelAdj = s.EditAdj = kind == MyAdj;
    s.JoinAdj = kind == PublicAdj;
    s.ExitAdj = kind == JoinedAdj || kind == PublicAdj;
    if (kind == PublicAdj) {
        // Exactly one of join and leave is open on a public row, by its last cell; an empty cell
        // counts as not joined.
        const bool joined = lastCell == QStringLiteral("已加入");
        s.JoinAdj = !joined;
        s.ExitAdj = joined;
    }
    return s;
}

AdjPage loadAdjPage(TCode *code, int kind, int page) {
    AdjPage out;
    // Without a client Count keeps its -1, which reads as a failed load rather than an empty list.
    if (!code) return out;
    const TGetAdjParam p = adjListParam(kind, page);
    const tListRecord r = kind == JoinedAdj ? code->GetMyAdjList(p) : code->GetAdjList(p);
    out.Count = r.Count;
    if (r.Count > 0)
        if (const TAdjListPtr list = r.adjList()) out.rows = *list;
    return out;
}

} // namespace qv::docking
