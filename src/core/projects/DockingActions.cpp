#include "core/projects/DockingActions.h"
#include "core/projects/DockingList.h"
#include "core/service/ServiceClient.h"

namespace qv::docking {

namespace {

AdjOutcome verdict(TCode *code, bool ok, const QString &success, int reloadKind) {
    AdjOutcome o;
    o.ok = ok;
    o.message = ok ? success : (code ? code->CodeErrMsg : TCode::defaultErrText());
    o.reloadKind = ok ? reloadKind : 0;
    return o;
}

int reloadAfterMembership(int kind) {
    return kind == PublicAdj ? PublicAdj : JoinedAdj;
}

} // namespace

TAddMyProParam addMyProParam(const QString &pid, const QString &kpr, int up, int kp, const QString &memo) {
    TAddMyProParam p;
    p.pid = pid;
    p.kpr = kpr;
    p.up = QString::number(up);
    p.kp = QString::number(kp);
    p.ti = memo;
    return p;
}

tEditParam editParam(int adjId, const QString &ukey, const QString &kkey, int upub, int kpub) {
    return tEditParam{QString::number(adjId), ukey, kkey, QString::number(upub), QString::number(kpub)};
}

AdjOutcome createAdj(TCode *code, const TAddMyProParam &p) {
    return verdict(code, code && code->AddMyPj(p), QStringLiteral("添加项目成功！"), 0);
}

AdjOutcome editAdj(TCode *code, const tEditParam &p) {
    return verdict(code, code && code->EditMyAdj(p), QStringLiteral("更新数据成功！"), MyAdj);
}

AdjOutcome deleteAdj(TCode *code, int adjId) {
    return verdict(code, code && code->DelAdj(QString::number(adjId)), QStringLiteral("删除对接成功！"),
                   MyAdj);
}

AdjOutcome joinAdj(TCode *code, int kind, int adjId) {
    return verdict(code, code && code->AddAdj(QString::number(adjId)), QStringLiteral("加入对接成功！"),
                   reloadAfterMembership(kind));
}

AdjOutcome exitAdj(TCode *code, int kind, int adjId) {
    return verdict(code, code && code->ExitMyAdj(QString::number(adjId)), QStringLiteral("退出对接成功！"),
                   reloadAfterMembership(kind));
}

QString projectIdRefusal() {
    return QStringLiteral("项目id不能为空或0！");
}

} // namespace qv::docking
