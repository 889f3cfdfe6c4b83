// The typed calls of TCode: account and funds, numbers, projects and docking.
#include "core/platform/TextUtil.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

using codejson::innerObject;
using codejson::intReading;
using codejson::textReading;
using qv::trimBlanks;

namespace {
QJsonValue member(const QJsonObject &o, const char *name) {
    return o.value(QLatin1String(name));
}
QString text(const QJsonObject &o, const char *name) {
    return textReading(member(o, name));
}
int integer(const QJsonObject &o, const char *name) {
    return intReading(member(o, name));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Account and funds.

bool TCode::Login(const QString &Uname, const QString &pwd) {
    CodeErrMsg = QStringLiteral("用户登陆失败！");
    QJsonObject rep;
    if (!call(CodeCmdType::CheckLogin, tLoginParam{Uname, pwd}.toJson(), &rep)) return false;
    CodeErrMsg = QStringLiteral("用户名或密码错误！");
    if (integer(rep, "d") != 1) return false;
    aCookie = qv::firstSetCookie(m_lastSetCookie);
    return true;
}

tUserInfo TCode::GetUserInfos() {
    tUserInfo r;
    CodeErrMsg = QStringLiteral("网络延时或服务器忙，获取用户信息失败，请重试！");
    QJsonObject rep;
    if (!call(CodeCmdType::GetUserInfo, QString(), &rep)) return r;
    CodeErrMsg = QStringLiteral("用户还没有登陆，请先登陆！");
    if (text(rep, "d") == QLatin1String("0")) return r;
    QJsonObject d;
    if (!innerObject(rep, &d) || d.isEmpty()) return r;
    r.Money = text(d, "Money");
    r.LockMoney = text(d, "LockMoney");
    r.VipLevel = text(d, "MyLevel");
    r.VipJiFeng = text(d, "Point");
    r.MaxMobNum = text(d, "PhoneNum");
    r.QQNum = text(d, "QQ");
    r.Email = text(d, "EMail");
    r.MobNum = text(d, "Phone");
    r.fMoney = text(d, "KCredit");
    switch (integer(d, "UserType")) {
    case 0:
        r.UserType = QStringLiteral("用户");
        break;
    case 1:
        r.UserType = QStringLiteral("卡商");
        break;
    default:
        break;
    }
    switch (integer(d, "Type")) {
    case 0:
        r.UserStatu = QStringLiteral("冻结");
        break;
    case 1:
        r.UserStatu = QStringLiteral("正常使用");
        break;
    case 2:
        r.UserStatu = QStringLiteral("余额不足");
        break;
    default:
        break;
    }
    return r;
}

bool TCode::ChangeUserInfo(const tChangeInfo &aInfo) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::ChangeInfo, aInfo.toJson(),
                   {{-1, QStringLiteral("修改失败！")},
                    {-3, QStringLiteral("安全密码不正确！")},
                    {-4, QStringLiteral("验证码不正确！")}});
}

bool TCode::ChangePwds(const QString &aNewPwd, const QString &aOldPwd, int pwdtype) {
    CodeErrMsg = defaultErrText();
    QString body;
    CodeCmdType cmd;
    if (pwdtype == 0) {
        cmd = CodeCmdType::ChangePwd;
        body = codejson::object({{"NewPwd", trimBlanks(aNewPwd)}, {"OldPwd", trimBlanks(aOldPwd)}});
    } else if (pwdtype == 1) {
        cmd = CodeCmdType::Changesp;
        body = codejson::object({{"NP", trimBlanks(aNewPwd)}, {"OP", trimBlanks(aOldPwd)}});
    } else {
        return false;
    }
    QJsonObject rep;
    if (!call(cmd, body, &rep)) return false;
    const QString d = text(rep, "d");
    if (d == QLatin1String("true")) return true;
    CodeErrMsg = d == QLatin1String("-1") ? QStringLiteral("旧密码错误！") : QStringLiteral("修改密码失败！");
    return false;
}

bool TCode::RegUser(const tRegInfo &pinfo) {
    CodeErrMsg = defaultErrText();
    QJsonObject rep;
    if (!call(CodeCmdType::UserRegiste, pinfo.toJson(), &rep)) return false;
    const QString d = text(rep, "d");
    if (d == QLatin1String("1")) return true;
    CodeErrMsg = d == QLatin1String("-4") ? QStringLiteral("验证码错误！")
                                          : QStringLiteral("注册信息错误，请检查并更正！");
    return false;
}

bool TCode::CheckNames(const QString &aName) {
    CodeErrMsg = QStringLiteral("用户已存在！");
    return intCall(CodeCmdType::CheckName, codejson::object({{"username", aName}}), {});
}

tPayInfo TCode::GetPays(const QString &stype) {
    tPayInfo r;
    CodeErrMsg = defaultErrText();
    QJsonObject rep, d;
    if (!call(CodeCmdType::GetPayInfo, codejson::object({{"stype", stype}}), &rep) || !innerObject(rep, &d))
        return r;
    r.isGet = true;
    r.PayAli = text(d, "alipay");
    r.PayQQ = text(d, "cft");
    return r;
}

QString TCode::payTimeText(qint64 secs) {
    // The service's clock time as it is: read as UTC, shown without conversion.
    return qv::dateTimeText(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
}

bool TCode::OnLinePay(const tPayParam &aParam) {
    CodeErrMsg = defaultErrText();
    QJsonObject rep, d;
    if (!call(CodeCmdType::Recharge, aParam.toJson(), &rep) || !innerObject(rep, &d)) return false;
    switch (integer(d, "code")) {
    case 1:
        CodeErrMsg = text(d, "credit");
        return true;
    case -2:
        CodeErrMsg = QStringLiteral("该订单号已被充值过：") + QLatin1String("\r\n") +
                     QStringLiteral("充值金额：") + text(d, "credit") + QLatin1String("\r\n") +
                     QStringLiteral("充值时间：") + payTimeText(integer(d, "time"));
        return false;
    case 0:
        CodeErrMsg = QStringLiteral("没有查询到订单号，请点击充值按钮重试！");
        return false;
    default:
        CodeErrMsg = QStringLiteral("充值失败！！");
        return false;
    }
}

template <class R>
tListRecord TCode::listCall(CodeCmdType cmd, const QString &body, std::shared_ptr<QList<R>> &list,
                            int (*fill)(const QJsonValue &, QList<R> &)) {
    tListRecord r;
    if (!list) list = std::make_shared<QList<R>>();
    list->clear();
    CodeErrMsg = defaultErrText();
    QJsonObject d;
    if (!listReply(cmd, body, &d)) return r;
    r.Count = fill(d, *list);
    if (r.Count > 0) r.Data = list;
    return r;
}

tListRecord TCode::GetAddMoney(CodeCmdType aCmd, const TGetAdjParam &aParam) {
    return listCall(aCmd, aParam.toJson(), MoneyList, fillMoneyList);
}

bool TCode::fMoneytoCost(const QString &fMoney) {
    CodeErrMsg = defaultErrText();
    if (fMoney.isEmpty()) return false;
    return intCall(CodeCmdType::AddToCost, codejson::object({{"Money", fMoney}}),
                   {{-1, QStringLiteral("提交失败！")},
                    {-2, QStringLiteral("提交失败!非卡商....")},
                    {-3, QStringLiteral("提交失败!余额不足。")},
                    {-4, QStringLiteral("最低50起才能提现！")}});
}

bool TCode::GetMyMoney(const tGetMoneyInfo &aParam) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::Add_WithDraw, aParam.toJson(),
                   {{-1, QStringLiteral("提交失败！")},
                    {-2, QStringLiteral("提交失败!非卡商....")},
                    {-3, QStringLiteral("提交失败!余额不足。")},
                    {-4, QStringLiteral("最低100起才能提现!")},
                    {-5, QStringLiteral("验证码不正确！")},
                    {-6, QStringLiteral("安全密码不正确！")},
                    {-100, QStringLiteral("您今天已经申请过一次提现了..")}});
}

bool TCode::PayToUser(const tPayUserParam &aParam) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::PayToUsers, aParam.toJson(),
                   {{-2, QStringLiteral("未登录")},
                    {-3, QStringLiteral("不能转给自己")},
                    {-4, QStringLiteral("安全密码不正确")},
                    {-5, QStringLiteral("转出金额不能为零")},
                    {-6, QStringLiteral("余额不足")},
                    {-7, QStringLiteral("收款用户不存在")},
                    {-8, QStringLiteral("当前账号积分小于10，不支持余额互转！")},
                    {-9, QStringLiteral("收款用户不存在")},
                    {-10, QStringLiteral("余额不足")}});
}

// ---------------------------------------------------------------------------------------------------------
// Numbers, projects and docking.

tUserInfo TCode::GetMobNum(const tGetMobParam &aParam) {
    tUserInfo r;
    r.RetMob = QStringLiteral("-1");
    CodeErrMsg = defaultErrText();
    QJsonObject rep, d;
    if (!call(CodeCmdType::GetMobileNum, aParam.toJson(), &rep) || !innerObject(rep, &d)) return r;
    switch (integer(d, "code")) {
    case 0: {
        const QString nums = text(d, "data");
        if (nums.isEmpty()) break; // "success" without a number is no success
        r.RetMob = nums;
        r.Money = text(d, "money");
        r.LockMoney = text(d, "lockmoney");
        break;
    }
    case -1:
        CodeErrMsg = QStringLiteral("获取失败！");
        break;
    case -2:
        CodeErrMsg = QStringLiteral("已经达到号码上限，请先释放所有号码再获取!");
        break;
    case -3:
        CodeErrMsg = QStringLiteral("此项目不存在或未审核!");
        break;
    case -4:
        CodeErrMsg = QStringLiteral("此项目系统暂时缺号，请稍后再试，系统不定时更新号码!");
        break;
    case -5:
        CodeErrMsg = QStringLiteral("当前号码已被其他用户占用，请5分钟后再试！");
        break;
    case -6:
        CodeErrMsg = QStringLiteral("指定的号码不存在，可稍后再试，系统不定时更换号码！");
        break;
    case -7:
        CodeErrMsg = QStringLiteral("当前号码已被您的其他任务占用，请先释放号码后再获取！");
        break;
    case -8:
        CodeErrMsg = QStringLiteral("当前余额不足，是否马上充值？");
        break;
    case -9:
        CodeErrMsg = QStringLiteral("当前号码已被占用，请稍后再试！");
        break;
    default:
        break;
    }
    return r;
}

tUserInfo TCode::RelaseMob(const QString &aMobil) {
    tUserInfo r;
    CodeErrMsg = defaultErrText();
    QJsonObject rep, d;
    if (!call(CodeCmdType::DisposeNum, codejson::object({{"mobile", aMobil}}), &rep)) return r;
    if (text(rep, "d") == QLatin1String("0") || !innerObject(rep, &d)) return r;
    if (integer(d, "code") != 0) {
        CodeErrMsg = QStringLiteral("释放号码失败！");
        return r;
    }
    r.Money = text(d, "money");
    r.LockMoney = text(d, "lockmoney");
    r.IsDispoe = true;
    return r;
}

bool TCode::AddBlack(const QString &pid, const QString &MobNum) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::BlackList, codejson::object({{"PID", pid}, {"Num", MobNum}}),
                   {{0, QStringLiteral("用户权限不够！")}, {2, QStringLiteral("该号码已经加入黑名单！")}},
                   QStringLiteral("拉黑失败！"));
}

tListRecord TCode::GetArea(const QString &aPno, int itype) {
    tListRecord r;
    CodeErrMsg = defaultErrText();
    CodeCmdType cmd;
    if (itype == 0) {
        if (!AreaList) AreaList = std::make_shared<TAreaList>();
        AreaList->clear();
        cmd = CodeCmdType::GetProvince;
    } else {
        // A new list: whoever holds the provinces keeps them.
        AreaList = std::make_shared<TAreaList>();
        cmd = CodeCmdType::GetCity;
    }
    const TAreaListPtr list = AreaList;
    QJsonObject rep;
    if (!call(cmd, codejson::object({{"Pno", aPno}}), &rep)) return r;
    const QString d = text(rep, "d");
    if (d == QLatin1String("0")) {
        CodeErrMsg = QStringLiteral("用户没有登陆！");
        return r;
    }
    const QJsonValue v = codejson::parse(d);
    if (!v.isArray()) return r;
    const QJsonArray a = v.toArray();
    for (const QJsonValue &e : a)
        list->append(readAreaRecord(e));
    r.Count = int(a.size());
    r.Data = list;
    return r;
}

tListRecord TCode::GetFavList(const tFavParam &pparam) {
    return listCall(CodeCmdType::GetPros_User, pparam.toJson(), publist, fillProList);
}

bool TCode::AddPJ(const TAddProParam &ProParam) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::Add_Project, ProParam.toJson(),
                   {{-3, QStringLiteral("项目已存在，可在项目管理里面搜索项目并收藏!")}},
                   QStringLiteral("申请失败！"));
}

bool TCode::AddMyPj(const TAddMyProParam &proParam) {
    CodeErrMsg = defaultErrText();
    QJsonObject rep;
    if (!call(CodeCmdType::Add_AdjPro, proParam.toJson(), &rep)) return false;
    const QString d = text(rep, "d");
    if (d == QLatin1String("1")) return true;
    if (d == QLatin1String("-1"))
        CodeErrMsg = QStringLiteral("项目ID不存在！");
    else if (d == QLatin1String("-3"))
        CodeErrMsg = QStringLiteral("参数错误！");
    else
        CodeErrMsg = QStringLiteral("申请失败！");
    return false;
}

bool TCode::FavPro(const QString &pid) {
    CodeErrMsg = defaultErrText();
    if (pid.isEmpty()) return false;
    return intCall(CodeCmdType::CollePro, codejson::object({{"PID", pid}}), {},
                   QStringLiteral("收藏项目失败！"));
}

bool TCode::DelPro(const QString &pid) {
    CodeErrMsg = defaultErrText();
    if (pid.isEmpty()) return false;
    return intCall(CodeCmdType::DelMyPro, codejson::object({{"PID", pid}}), {},
                   QStringLiteral("取消收藏失败！"));
}

tListRecord TCode::GetAdjList(const TGetAdjParam &aParam) {
    return listCall(CodeCmdType::GetAdjPros, aParam.toJson(), AdjList, fillAdjList);
}

tListRecord TCode::GetMyAdjList(const TGetAdjParam &aParam) {
    return listCall(CodeCmdType::GetMyAdj, aParam.toJson(), AdjList, fillAdjList);
}

bool TCode::AddAdj(const QString &pid) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::AddPubAdj, codejson::object({{"selid", pid}}),
                   {{-1, QStringLiteral("不能加入自己创建的链接！")}});
}

bool TCode::DelAdj(const QString &pid) {
    CodeErrMsg = defaultErrText();
    if (pid.isEmpty()) return false;
    return intCall(CodeCmdType::DelAdjRecord, codejson::object({{"selid", pid}}), {},
                   QStringLiteral("删除对接失败！"));
}

bool TCode::ExitMyAdj(const QString &pid) {
    CodeErrMsg = defaultErrText();
    if (pid.isEmpty()) return false;
    return intCall(CodeCmdType::DelMyAdj, codejson::object({{"selid", pid}}), {},
                   QStringLiteral("退出对接失败！"));
}

bool TCode::EditMyAdj(const tEditParam &aParam) {
    CodeErrMsg = defaultErrText();
    return intCall(CodeCmdType::EditAdjPro, aParam.toJson(),
                   {{-1, QStringLiteral("用户对接KEY已被占用")},
                    {-2, QStringLiteral("卡商对接KEY已被占用")},
                    {-3, QStringLiteral("卡商对接KEY或卡商对接KEY已被占用")}});
}
