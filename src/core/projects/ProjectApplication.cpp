/*
 * Holds the entry rules of the project application form. layoutByType decides which memos count
 * for a type, check records a verdict per field in tags, and anyInvalid sums these up. param
 * copies the entries into a request without checking them, so the caller has to consult the
 * verdicts first.
 */
#include "core/projects/ProjectApplication.h"
#include "core/platform/TextUtil.h"
#include <cmath>

void TAddProForm::layoutByType(int index) {
    type = index;
    const bool wantMob = index == 1 || index == 2;
    const bool wantCont = index == 0 || index == 2;
    // The old visibility flags are compared here, so they may be updated only after the tags.
    // Going from type 0 to 2, the number memo appears and starts invalid, while the SMS memo was
    // already shown and keeps its verdict.
    if (wantMob && !mobVisible) tags[Mob] = 1;
    if (!wantMob) tags[Mob] = 0;
    if (wantCont && !contVisible) tags[Cont] = 1;
    if (!wantCont) tags[Cont] = 0;
    mobVisible = wantMob;
    contVisible = wantCont;
}

QString TAddProForm::tipFor(Field f) {
    switch (f) {
    case Name:
        return QStringLiteral("项目名称不能为空！");
    case Web:
        return QStringLiteral("项目网址不能为空！");
    case Num:
        return QStringLiteral("使用次数必须大于0");
    case Pric:
        return QStringLiteral("项目单价不能低于0.1元！");
    case Cont:
        return QStringLiteral("短信内容不能为空！");
    case Mob:
        return QStringLiteral("接收号码不能为空！");
    default:
        return {};
    }
}

bool TAddProForm::priceValid(double price) {
    // Compared in thousandths, so that 0.1 itself is never lost to binary rounding.
    return std::llround(price * 1000) >= 100;
}

QString TAddProForm::costText(double price) {
    // Cents, as the field keeps them; a whole tenth keeps its one decimal ("2.0", "0.1").
    const qint64 cents = std::llround(price * 100);
    // 0.35 is 35 cents, which does not end in 0, so two decimals are printed; 2 is 200 cents and
    // prints as "2.0".
    return QString::number(double(cents) / 100, 'f', cents % 10 == 0 ? 1 : 2);
}

QString TAddProForm::check(Field f) {
    bool valid = true;
    switch (f) {
    case Name:
        valid = !qv::trimBlanks(name).isEmpty();
        break;
    case Web:
        valid = !qv::trimBlanks(web).isEmpty();
        break;
    case Num:
        valid = count >= 1;
        break;
    case Pric:
        valid = priceValid(price);
        break;
    case Cont:
        // A hidden memo returns before the verdict is written, so the 0 that layoutByType gave it
        // stands and it cannot block the form.
        if (!contVisible) return {};
        valid = !qv::trimBlanks(cont).isEmpty();
        break;
    case Mob:
        if (!mobVisible) return {};
        valid = !qv::trimBlanks(mob).isEmpty();
        break;
    default:
        return {};
    }
    tags[f] = valid ? 0 : 1;
    return valid ? QString() : tipFor(f);
}

// Reads only recorded verdicts and runs no check, so a field changed since its last check still
// counts with its old one.
bool TAddProForm::anyInvalid() const {
    for (int t : tags)
        if (t == 1) return true;
    return false;
}

TAddProParam TAddProForm::param() const {
    TAddProParam p;
    p.pro_name = name;
    p.pro_address = web;
    p.pro_msg = cont;
    p.pro_info = info;
    p.pro_count = QString::number(count);
    p.protype = QString::number(type);
    // A receive-only project has no receiving numbers, whatever the hidden memo still holds.
    p.recvdata = mobVisible ? mob : QString();
    p.cost = costText(price);
    return p;
}
