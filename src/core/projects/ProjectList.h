#pragma once
// TProListQuery: the query, paging and favourite rules of the project list page, without a window.
#include "core/service/Records.h"
#include <QList>
#include <QString>
#include <QStringList>

class TCode;

// The query behind the project list page: the filters, the page shown and the number of pages. The page
// window keeps one and draws what it says.
class TProListQuery {
  public:
    static constexpr int PageSize = 30;

    int iCurPage = 1;
    int iSumPage = 0;
    int iprotype = -1; // -1 all types, 0 receive, 1 send, 2 both
    QString SearchKey; // empty: no name filter
    int favtype = 0;   // 0 all projects, 1 favourites only
    int total = 0;     // matching projects of the last load; 0 before the first

    // Back to no name, all types, all projects.
    void reset();
    // The request for one page.
    tFavParam param(int page) const;
    // Takes the total of a loaded page and works out the number of pages.
    void setLoaded(int page, int count);

    // The pager: which labels react, and the summary text ("页数 %d/%d 共%d条记录").
    bool firstEnabled() const { return iCurPage != 1; }
    bool prevEnabled() const { return iCurPage != 1; }
    bool nextEnabled() const { return iCurPage != iSumPage; }
    bool lastEnabled() const { return iCurPage != iSumPage; }
    QString pagerText() const;
    int prevPage() const; // one back, at least 1
    int nextPage() const; // one on, at most iSumPage

    // A choice in the type box (index 0 "--项目类型--"); false when it is the type already in force.
    bool chooseType(int index);
    // A choice in the favourite box; false when it is the filter already in force.
    bool chooseFav(int index);
    // The search button: the type box's choice and the key, trimmed of blanks and control characters.
    void search(int typeIndex, const QString &key);
};

namespace qv::projects {

// "已收藏" for the flag "1", "未收藏" for anything else.
QString CollectText(const QString &flag);
// The box of a row is ticked when the flag reads as the integer 1 (a non-integer reads as 0).
bool isCollected(const QString &flag);
// The cells of a row: PID, then PName, type text, Cost, PUrl, State, collect text.
QStringList rowCells(const tProRecord &p);

// How a row is drawn: blue for a favourite, red for a project whose state is not "正常" (red wins).
enum class RowColour { Default, Blue, Red };
RowColour rowColour(const QString &collectText, const QString &state);

// One page from the service. On success `rows` holds a copy of the page (the client's own list is refilled by
// the next call of the same kind). `failed` tells a failed call (then `error` holds the reason) from an
// empty result.
struct PageResult {
    int total = -1;
    bool failed = true;
    QString error;
    QList<tProRecord> rows;
};
PageResult loadPage(TCode *code, const tFavParam &param);

// The outcome of a favourite change: the text to show, the collect text and whether the box stays ticked.
struct FavChange {
    bool ok = false;
    QString message;
    QString collectText;
    bool ticked = false;
};
// Ticking (on) asks the service to make the project a favourite, clearing asks it to drop it. A refusal puts
// the box back as it was.
FavChange changeFavourite(TCode *code, const QString &pid, bool on);

} // namespace qv::projects
