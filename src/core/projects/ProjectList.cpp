/*
 * Keeps the filters and paging of the project list and carries out its two service actions. The
 * query's filters become a request in param, loadPage sends it, and the total that comes back goes
 * into setLoaded to refresh the pager. Changing a filter does not touch iCurPage; the caller names
 * the page to load each time. Row colour is decided from the finished cell texts, not from the raw
 * flags.
 */
#include "core/projects/ProjectList.h"
#include "core/platform/TextUtil.h"
#include "core/service/ServiceClient.h"
#include "core/shell/ShellHelpers.h"

void TProListQuery::reset() {
    SearchKey.clear();
    iprotype = -1;
    favtype = 0;
}

tFavParam TProListQuery::param(int page) const {
    tFavParam p;
    p.Pno = QString::number(page);
    p.size = QString::number(PageSize);
    p.pname = SearchKey;
    p.atype = QString::number(favtype);
    // Any negative type means all types and travels as an empty text, since "0" already stands for
    // receiving projects.
    p.protype = iprotype < 0 ? QString() : QString::number(iprotype);
    return p;
}

void TProListQuery::setLoaded(int page, int count) {
    iCurPage = page;
    total = count;
    // 61 records at 30 a page make 2 full pages and a remainder of 1, so 3 pages.
    iSumPage = count / PageSize + (count % PageSize != 0 ? 1 : 0);
}

QString TProListQuery::pagerText() const {
    return QStringLiteral("页数 %1/%2 共%3条记录").arg(iCurPage).arg(iSumPage).arg(total);
}

int TProListQuery::prevPage() const {
    return qMax(1, iCurPage - 1);
}

int TProListQuery::nextPage() const {
    return qMin(iSumPage, iCurPage + 1);
}

bool TProListQuery::chooseType(int index) {
    // The box has an extra first entry for all types, so its index runs one ahead of iprotype:
    // entry 0 is -1 and entry 3 is type 2.
    if (index == iprotype + 1) return false;
    iprotype = index - 1;
    return true;
}

bool TProListQuery::chooseFav(int index) {
    if (index == favtype) return false;
    favtype = index;
    return true;
}

// Takes both filters at once and, unlike chooseType, does not report whether anything changed.
void TProListQuery::search(int typeIndex, const QString &key) {
    iprotype = typeIndex - 1;
    SearchKey = qv::trimBlanks(key);
}

namespace qv::projects {

QString CollectText(const QString &flag) {
    return flag == QLatin1String("1") ? QStringLiteral("已收藏") : QStringLiteral("未收藏");
}

bool isCollected(const QString &flag) {
    return codejson::intReading(QJsonValue(flag)) == 1;
}

QStringList rowCells(const tProRecord &p) {
    return {p.PID, p.PName, ProTypeText(p.Protype), p.Cost, p.PUrl, p.State, CollectText(p.IsCollect)};
}

RowColour rowColour(const QString &collectText, const QString &state) {
    if (state != QStringLiteral("正常")) return RowColour::Red;
    if (collectText == QStringLiteral("已收藏")) return RowColour::Blue;
    return RowColour::Default;
}

PageResult loadPage(TCode *code, const tFavParam &param) {
    PageResult r;
    if (!code) {
        r.error = TCode::defaultErrText();
        return r;
    }
    const tListRecord list = code->GetFavList(param);
    r.total = list.Count;
    // Only a negative count is a failure; 0 is a successful load without rows.
    r.failed = list.Count < 0;
    if (r.failed) {
        r.error = code->CodeErrMsg;
        return r;
    }
    if (const tProListPtr l = list.proList()) r.rows = *l;
    return r;
}

FavChange changeFavourite(TCode *code, const QString &pid, bool on) {
    FavChange c;
    // Without a client no call is made and the change counts as refused.
    c.ok = code && (on ? code->FavPro(pid) : code->DelPro(pid));
    // The service's word, or the failure, in the page's own fixed texts; a refusal restores the box.
    if (on) {
        c.message = c.ok ? QStringLiteral("收藏项目成功！") : QStringLiteral("收藏项目失败！");
        c.ticked = c.ok;
    } else {
        c.message = c.ok ? QStringLiteral("取消收藏成功！") : QStringLiteral("取消收藏失败！");
        // A refused removal leaves the project a favourite, so the box stays ticked and the text
        // below still says so.
        c.ticked = !c.ok;
    }
    c.collectText = c.ticked ? QStringLiteral("已收藏") : QStringLiteral("未收藏");
    return c;
}

} // namespace qv::projects
