#pragma once
// The docking list pages' rules without a window: request, columns, cells, order, pager and menu enabling.
#include "core/service/Records.h"
#include <QList>
#include <QString>
#include <QStringList>

class TCode;

namespace qv::docking {

// The list kinds: the Tag of a list page.
enum AdjListKind : int {
    MyAdj = 1,     // "我创建的对接": GetAdjList with itype empty
    JoinedAdj = 2, // "我接入的对接": GetMyAdjList with itype "0"
    PublicAdj = 3, // "公开的对接": GetAdjList with itype "0"
};

inline constexpr int AdjPageSize = 20;

// The request for one page of a kind.
TGetAdjParam adjListParam(int kind, int page);

// Column titles of a kind (the public list's last column has none), and a record's cells in that order.
QStringList adjColumns(int kind);
QStringList adjRowCells(int kind, const TAdjRecord &r);

// "否" for "0", "是" for anything else; "未加入" for "0", "已加入" for anything else.
QString pubText(const QString &flag);
QString joinedText(const QString &flag);
// A row whose last cell is exactly "已加入" is drawn blue.
bool isJoinedRow(const QStringList &cells);
inline constexpr int JoinedRed = 20, JoinedGreen = 20, JoinedBlue = 250;

// The docking id an item carries: AdjID as a whole number (0 when it is not one).
int adjIdOf(const TAdjRecord &r);

// The order of the lists: cells compared as text, so the project id "1003" comes before "999".
bool adjTextLess(const QString &a, const QString &b);

// The pager of a list page.
struct TAdjPager {
    int CuPage = 1;
    int CountPage = 0;
    int total = -1; // Count of the last load; not positive: nothing to page

    // A load of `page` has answered with `count`.
    void setLoaded(int page, int count);
    bool visible() const { return total > 0; }
    QString countText() const; // "页数：" + CuPage + "/" + CountPage
    bool firstEnabled() const { return CuPage > 1; }
    bool beforeEnabled() const { return CuPage > 1; }
    bool nextEnabled() const { return CuPage < CountPage; }
    bool lastEnabled() const { return CuPage < CountPage; }
};

// Which popup entries are enabled when the menu opens. "新增对接" always is.
struct AdjMenuState {
    bool AddAdj = true;
    bool DelAdj = false;
    bool EditAdj = false;
    bool JoinAdj = false;
    bool ExitAdj = false;
};
// rowSelected: a row is selected; lastCell: that row's last cell (read only when a row is selected).
AdjMenuState adjMenuState(int kind, bool rowSelected, const QString &lastCell = QString());

// One page from the service. `rows` is a copy: the client's list is refilled by the next list call.
struct AdjPage {
    int Count = -1; // not positive: nothing (or the call failed)
    QList<TAdjRecord> rows;
};
// The loader of a kind: GetMyAdjList for kind 2, GetAdjList otherwise. No client: a failed load.
AdjPage loadAdjPage(TCode *code, int kind, int page);

} // namespace qv::docking
