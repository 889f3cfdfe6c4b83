#pragma once
// The docking actions without a window: create, edit, delete, join and leave an offer, with their messages.
#include "core/service/Records.h"
#include <QString>

class TCode;

namespace qv::docking {

// What an action ended with: the text to show, and which list to load page 1 of (0: none).
struct AdjOutcome {
    bool ok = false;
    QString message;
    int reloadKind = 0;
};

// The creation form's request: UID stays empty; the choice indexes travel in decimal.
TAddMyProParam addMyProParam(const QString &pid, const QString &kpr, int up, int kp, const QString &memo);
// The edit dialog's request.
tEditParam editParam(int adjId, const QString &ukey, const QString &kkey, int upub, int kpub);

// Each action makes exactly one call (none without a client) and reads its verdict from the client's
// CodeErrMsg on failure.
AdjOutcome createAdj(TCode *code, const TAddMyProParam &p); // "添加项目成功！"
AdjOutcome editAdj(TCode *code, const tEditParam &p);       // "更新数据成功！", reloads list 1
AdjOutcome deleteAdj(TCode *code, int adjId);               // "删除对接成功！", reloads list 1
// Join and leave reload the list they were chosen in: the public list itself, otherwise the joined list.
AdjOutcome joinAdj(TCode *code, int kind, int adjId); // "加入对接成功！"
AdjOutcome exitAdj(TCode *code, int kind, int adjId); // "退出对接成功！"

// The project id field: 0 or less is refused with this text and the field goes back to 1.
inline bool projectIdValid(qint64 value) {
    return value > 0;
}
QString projectIdRefusal(); // "项目id不能为空或0！"

} // namespace qv::docking
