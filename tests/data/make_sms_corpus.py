#!/usr/bin/env python3
"""Writes sms_corpus.tsv: verification SMS as a user receives them, each with the code the user would type.

Every sender is invented. Kinds: Chinese and English texts with the usual and the less usual keywords, letter
codes, codes split by a blank or a dash, signatures that hold digits, full-width digits, other numbers (card
tails, orders, hotlines, flights, amounts, dates, validity periods) standing near the keyword, and texts that
hold no code at all. Line format: code type, TAB, the code ("-" for none), TAB, the text (a line break is
written \\n). Run it again only to regenerate; the file is what the tests read.
"""
import random

rnd = random.Random(20270103)

CN = ["云栈科技", "星河出行", "青橙购", "蓝鲸钱包", "知墨阅读", "禾苗健康", "橘子快送", "北辰银行", "晨曦证券",
      "易行网", "悦享会员", "川渝政务", "速达物流", "拾光相册", "麦田外卖", "远帆航空", "松果租房", "白鹭旅行",
      "木星音乐", "海盐社区", "灵犀办公", "繁星游戏", "丰禾农商行", "鹿角健身"]
EN = ["Lumora", "Acme", "Brightpath", "Nimbus Pay", "Zentro", "Finlark", "Heliox", "Parcelo", "Vantory",
      "Cobaltix", "Quillo", "Ravenline", "Tidewell", "Orbitly", "Mapleton Bank", "Kestrel"]
LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ"

rows = []


def add(expected, text, ctype=0):
    rows.append((ctype, expected if expected else "-", text))


def digits(n=None):
    n = n or rnd.choice([4, 6, 6, 6, 6, 5, 8])
    return "".join(rnd.choice("0123456789") for _ in range(n))


def mixed(n=6):
    while True:
        s = "".join(rnd.choice(LETTERS + "23456789") for _ in range(n))
        if any(c.isdigit() for c in s) and any(c.isalpha() for c in s) and not s[:3].isalpha():
            return s


def cn():
    return rnd.choice(CN)


def en():
    return rnd.choice(EN)


def sig(name):
    return "【%s】" % name


def minutes():
    return rnd.choice([2, 3, 5, 5, 10, 15, 30])


def fullwidth(s):
    return "".join(chr(ord(c) - 0x30 + 0xFF10) if c.isdigit() else c for c in s)


# 1. Chinese, the default keywords, signature at either end.
cn_plain = [
    "{s}验证码{c}，您正在登录，若非本人操作，请勿泄露。",
    "{s}您的验证码是{c}，{m}分钟内有效，请勿告诉他人。",
    "{s}{c}（{n}验证码），请在{m}分钟内完成验证。如非本人操作请忽略本短信。",
    "{s}你正在注册{n}帐号，验证码：{c}。转给他人将导致帐号被盗。",
    "{s}激活码为 {c}，欢迎注册{n}，{m}分钟内有效。",
    "您的验证码为：{c}，该验证码{m}分钟内有效，请勿泄露于他人！{s}",
    "{s}验证码 {c}，用于手机号登录，{m}分钟内有效。验证码提供给他人可能导致帐号被盗，请勿泄露，谨防被骗。",
    "{c}是您本次身份校验的验证码，请妥善保管。{s}",
    "{s}尊敬的用户，您的短信验证码为{c}，有效期{m}分钟。",
    "{s}您正在修改登录密码，验证码{c}，切勿告知他人。",
    "{s}验证码：{c}（{m}分钟内有效）。您正在绑定新手机，如非本人操作请立即修改密码。",
    "{s}本次操作的验证码是 {c} ，请在页面中输入以完成验证。",
    "{s}亲爱的会员，您的注册验证码{c}，请于{m}分钟内填写。",
    "{s}【重要】验证码{c}，您正在进行实名认证，请勿泄露。",
    "{s}您好，您的验证码是{c}\n请在{m}分钟内使用，过期失效。",
    "{s}您正在申请提现，验证码{c}。工作人员不会向您索取，请勿泄露。",
]
for i in range(54):
    t = cn_plain[i % len(cn_plain)]
    c = digits()
    n = cn()
    add(c, t.format(s=sig(n), c=c, n=n, m=minutes()))

# 2. Chinese keywords the default list does not know.
cn_keys = ["校验码", "动态码", "确认码", "动态密码", "短信码", "登录码", "安全码", "认证码", "授权码", "临时密码",
           "随机码", "口令", "动态口令", "短信校验码", "验证代码", "识别码"]
cn_key_t = [
    "{s}您的{k}是{c}，{m}分钟内有效。",
    "{s}{k}：{c}，请勿向任何人透露。",
    "{s}您本次登录的{k}为 {c}，如非本人操作请忽略。",
    "{c}为您的{k}，请在{m}分钟内输入。{s}",
    "{s}尊敬的客户，您正在进行网上支付，{k}{c}，切勿告知他人。",
    "{s}{k}{c}（{m}分钟内有效），请勿转发。",
]
for i, k in enumerate(cn_keys * 3):
    c = digits()
    add(c, cn_key_t[i % len(cn_key_t)].format(s=sig(cn()), k=k, c=c, m=minutes()))

# 3. English.
en_t = [
    "Your {n} verification code is {c}.",
    "{n}: Your verification code is {c}. It expires in {m} minutes.",
    "{c} is your {n} verification code. Do not share it with anyone.",
    "Your {n} security code: {c}",
    "[{n}] Your one-time password is {c}. Never share it.",
    "{n}: {c} is your one-time passcode. Valid for {m} minutes.",
    "Your {n} OTP is {c}. Do not share this OTP with anyone.",
    "{c} is your OTP for login to {n}.",
    "Your {n} PIN: {c}. We will never call you to ask for it.",
    "Use {c} to verify your {n} account.",
    "Enter {c} to sign in to {n}. If you did not request this, ignore this message.",
    "{n} passcode: {c}",
    "Your {n} login code is {c}",
    "{c} is your {n} confirmation code.",
    "Your code is {c}. Reply STOP to opt out. -{n}",
    "{n} - your access code is {c}, valid for {m} min.",
    "Hi, use the code {c} to finish setting up your {n} account.",
    "<#> {c} is your {n} code. {h}",
    "G-{c} is your {n} verification code.",
    "{n}: Your authentication code is {c}. It will expire in {m} minutes.",
    "Your {n} account verification code: {c}\nDo not share this code.",
    "{n}: use {c} as your temporary password. It is valid for {m} minutes.",
]


def apphash():
    return "".join(rnd.choice("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789+/") for _ in range(11))


for i in range(66):
    t = en_t[i % len(en_t)]
    c = digits(rnd.choice([4, 5, 6, 6, 6, 8]))
    add(c, t.format(n=en(), c=c, m=minutes(), h=apphash()))

# 4. Letter codes, with either code type.
mix_t = [
    ("{s}您的验证码是{c}，{m}分钟内有效。", 0),
    ("{s}验证码：{c}，请区分大小写。", 1),
    ("Your {n} code: {c}", 0),
    ("{n} verification code: {c}. Expires in {m} min.", 1),
    ("{c} is your {n} security code.", 0),
    ("{s}激活码 {c}，请在客户端中输入。", 0),
    ("Code: {c} ({n})", 0),
    ("{s}您的临时密码为{c}，登录后请立即修改。", 0),
    ("Your {n} passcode is {c}. Do not share it.", 1),
    ("{s}动态码{c}，请勿泄露。", 1),
]
for i in range(30):
    t, ty = mix_t[i % len(mix_t)]
    c = mixed(rnd.choice([5, 6, 6, 8]))
    add(c, t.format(s=sig(cn()), n=en(), c=c, m=minutes()), ty)

# 5. Codes split by a blank or a dash.
split_t = [
    "{s}验证码：{a} {b}，{m}分钟内有效。",
    "Your {n} code is {a}-{b}.",
    "{s}您的验证码为 {a}-{b}，请勿泄露。",
    "{a} {b} is your {n} verification code.",
    "{n}: Your verification code is {a} {b}. It expires in {m} minutes.",
    "{s}动态码 {a} {b}（{m}分钟内有效）",
]
for i in range(18):
    c = digits(rnd.choice([6, 6, 8]))
    h = len(c) // 2
    add(c, split_t[i % len(split_t)].format(s=sig(cn()), n=en(), a=c[:h], b=c[h:], m=minutes()))

# 6. Signatures that hold digits.
sig_t = [
    "【{g}】验证码：{c}，{m}分钟内有效。",
    "[发送号码:{g}]【{g}】验证码 {c}",
    "【{g}】您的动态码为{c}，请勿泄露。",
    "验证码{c}，您正在登录，请勿泄露。【{g}】",
    "【{n}{g}】{c}是您的验证码，{m}分钟内有效。",
    "[{n}{g}]您的校验码是{c}",
]
for i in range(18):
    g = digits(rnd.choice([5, 5, 6, 4]))
    c = digits()
    add(c, sig_t[i % len(sig_t)].format(g=g, c=c, n=cn(), m=minutes()))

# 7. Full-width digits.
fw_t = [
    "{s}验证码：{f}，{m}分钟内有效。",
    "{s}您的校验码是{f}，请勿泄露。",
    "{f}是您的登录验证码。{s}",
    "{s}动态密码{f}，如非本人操作请忽略。",
]
for i in range(12):
    c = digits()
    add(c, fw_t[i % len(fw_t)].format(s=sig(cn()), f=fullwidth(c), m=minutes()))

# 8. Another number nearer the keyword.
near_t = [
    "{s}您尾号{t}卡验证码：{c}，请勿泄露。",
    "{s}您尾号为{t}的账户正在进行网上支付，验证码{c}，{m}分钟内有效。",
    "{s}工作人员不会索取验证码，客服电话{h}，验证码：{c}。",
    "{s}订单号{o}的取货验证码为{c}，请妥善保管。",
    "{s}您预订的航班MU{t}值机验证码：{c}。",
    "{s}验证码{c}。如有疑问请致电客服热线{h}。",
    "{s}您的订单{o}正在支付，验证码：{c}。",
    "Your card ending in {t}: verification code {c}. Call {h} if this was not you.",
    "{n}: order #{o} confirmation code {c}.",
    "{s}您的手机号138****{t}正在登录，验证码{c}，{m}分钟内有效。",
    "{s}您于{d}申请的验证码为{c}，请勿泄露。",
    "{s}您正在转账{a}元，验证码{c}，请核对金额。",
    "{s}您的会员号{o}，登录验证码{c}。",
    "{s}{c}（登录验证码）。客服电话：{h}",
    "{n}: {c} is your verification code. Ref: {o}.",
]
for i in range(30):
    c = digits()
    t = near_t[i % len(near_t)]
    add(c, t.format(s=sig(cn()), n=en(), c=c, t=digits(4), o=digits(rnd.choice([8, 10, 6])),
                    h=rnd.choice(["95" + digits(3), "4006-" + digits(3) + "-" + digits(3), "400" + digits(7),
                                  "800-555-" + digits(4)]),
                    d="2026-%02d-%02d %02d:%02d" % (rnd.randint(1, 12), rnd.randint(1, 28), rnd.randint(0, 23),
                                                     rnd.randint(0, 59)),
                    a="%d.%02d" % (rnd.randint(100, 9999), rnd.randint(0, 99)), m=minutes()))

# 9. Validity periods between keyword and code.
valid_t = [
    "{s}验证码（{m}分钟内有效）：{c}",
    "{s}您的验证码（有效期{m}分钟）为{c}，请勿泄露。",
    "{s}验证码{m}分钟内有效：{c}",
    "{s}动态码（{m}分钟内有效，仅限本人使用）：{c}",
    "{n}: code valid for {m} minutes: {c}",
]
for i in range(10):
    c = digits()
    add(c, valid_t[i % len(valid_t)].format(s=sig(cn()), n=en(), c=c, m=rnd.choice([5, 10, 15, 30, 60, 120])))

# 10. Texts without a code.
none_t = [
    "{s}验证码发送过于频繁，请{x}秒后再试。",
    "{s}您的验证码已过期，请重新获取。",
    "{s}验证码错误次数过多，请{m}分钟后再试。",
    "{s}您正在登录，请勿将验证码告知他人。客服热线4006-{a}-{b}",
    "Use code SAVE{p} for {p}% off your next order at {n}!",
    "{s}您的账户尾号{t}于{d}消费{y}元，余额{z}元。",
    "{s}您的订单{o}已发货，快递单号{o2}，请注意查收。",
    "{s}尊敬的客户，您本月话费账单已生成，请登录APP查询。",
    "{s}欢迎使用，您的会员已开通，有效期至2026年12月31日，回T退订。",
    "{n}: Your order #{o} has shipped. Track it at {n2}.example/t/{o}",
    "Your {n} account ending in {t} was charged ${y}. Questions? Call 800-555-{t2}.",
    "{s}验证码已发送至尾号{t}的手机，请注意查收。",
    "{s}感谢您的支持！本周末全场{q}折，详情见 https://shop.example.cn/a/{o}",
    "{n}: You requested too many codes. Try again in {m} minutes.",
    "{s}您的密码已修改成功，如非本人操作请致电95{t3}。",
    "{s}您预约的{d}体检已确认，地址：科技路{q}号。",
    "Your {n} verification code has expired. Request a new one in the app.",
    "{s}您的账号于{d}在新设备登录，如非本人操作请及时修改密码。",
    "{s}【活动】邀请好友注册即送{q}0元红包，回T退订",
    "{n}: Flight MU{t} departs at {h}:{mm} from Gate {q}. Have a good trip.",
]
for i in range(44):
    t = none_t[i % len(none_t)]
    add("", t.format(s=sig(cn()), n=en(), n2=en().lower().replace(" ", ""), x=rnd.choice([30, 60, 90, 120]),
                     m=minutes(), a=digits(3), b=digits(3), p=rnd.choice([10, 15, 20, 25]), t=digits(4),
                     t2=digits(4), t3=digits(3), o=digits(8), o2=digits(12), q=rnd.randint(2, 9),
                     y="%d.%02d" % (rnd.randint(10, 999), rnd.randint(0, 99)),
                     z="%d.%02d" % (rnd.randint(1000, 99999), rnd.randint(0, 99)),
                     d="2026-%02d-%02d %02d:%02d" % (rnd.randint(1, 12), rnd.randint(1, 28), rnd.randint(0, 23),
                                                      rnd.randint(0, 59)),
                     h="%02d" % rnd.randint(6, 22), mm="%02d" % rnd.randint(0, 59)))

# 11. Hard cases written one by one.
hard = [
    ("482917", "【蓝鲸钱包】您的验证码为【482917】，5分钟内有效。"),
    ("771204", "【速达物流】取件验证码771204，请凭此码到驿站取件，网点电话0571-8812-3345。"),
    ("3961", "Use 3961 to verify your account."),
    ("605118", "【白鹭旅行】您于2026-05-03 14:20预订的酒店需要确认，确认码605118，30分钟内有效。"),
    ("852036", "【丰禾农商行】您尾号8812的卡于05月03日10:15申请网上支付128.00元，动态密码852036，请勿泄露。"),
    ("-", "【丰禾农商行】您尾号8812的卡于05月03日10:15网上支付128.00元，余额3,512.40元。"),
    ("902114", "Your Kestrel code is 902114\n\n@kestrel.example #902114"),
    ("550381", "【知墨阅读】验证码：550381。下载APP：https://app.zhimo.example/d/8821307"),
    ("-", "【知墨阅读】您订阅的专栏已更新第1024期，点击 https://zhimo.example/p/55213068 阅读"),
    ("-", "Your Acme verification code was requested from a new device at 10:45. If this was you, no action is needed."),
    ("K7P2QX", "【海盐社区】您的邀请验证码：K7P2QX，有效期24小时。"),
    ("XQ47BN", "Lumora: XQ47BN is your one-time code."),
    ("HB72KX", "Code: HB72KX"),
    ("-", "【晨曦证券】尊敬的客户，您的账户已开通，客户号20260503，如有疑问请拨打95538。"),
    ("318207", "【远帆航空】航班FV8823（5月3日 08:35）值机确认码318207，请于起飞前45分钟办理。"),
    ("604213", "【松果租房】看房验证码604213，房源编号SG20260503，请向经纪人出示。"),
    ("-", "【松果租房】您关注的房源SG2026051已降价200元，详情请打开APP查看。"),
    ("2749", "【麦田外卖】您的验证码是2749（5分钟内有效），骑手电话17012345678。"),
    ("-", "【麦田外卖】您的订单已送达，骑手电话17012345678，感谢使用。"),
    ("803561", "Vantory: 803561 is your code. Reply HELP for help, STOP to cancel. Msg&data rates may apply."),
    ("-", "Vantory: Reply YES to confirm your appointment on 05/03 at 9:30 AM. Reply STOP to cancel."),
    ("660134", "【木星音乐】660134\n您正在登录木星音乐，以上为本次验证码，5分钟内有效。"),
    ("91847305", "【川渝政务】您正在办理社保业务，验证码91847305（10分钟有效），工作人员不会索取，请勿泄露。"),
    ("-", "【川渝政务】您的社保业务已办结，业务编号91847305，请留意后续通知。"),
    ("245780", "Finlark\nYour sign-in code: 245780\nExpires in 10 min."),
    ("-", "Tidewell: your package 1Z99X3 is out for delivery today between 2pm and 6pm."),
    ("738240", "【繁星游戏】尊敬的玩家，您的账号12345678正在解除绑定，验证码738240，如非本人操作请忽略。"),
    ("5817", "Quillo: Your PIN 5817 was requested for account 55821034. Do not share it."),
    ("-", "【拾光相册】您的空间已满80%，升级会员可获得2TB空间，回T退订。"),
    ("416902", "【灵犀办公】416902 是您的登录验证码，验证码5分钟内有效，请勿泄露给他人。"),
    ("-", "【禾苗健康】您的体检报告（编号20260503118）已生成，请登录查看。"),
    ("527390", "【易行网】您的动态码：527390（切勿告知他人），订单12261834支付后生效。"),
    ("-", "Your Orbitly subscription renews on 2026-06-01 for $9.99. Manage it in Settings."),
    ("4413", "Ravenline: 4413 is your code. It expires in 5 minutes. Your account no. 88213045."),
    ("A3F9K2", "【云栈科技】验证码：A3F9K2（不区分大小写），10分钟内有效。"),
    ("-", "【鹿角健身】您本周已打卡3次，累计消费1288元，距离下一等级还差712元。"),
    ("209381", "[Mapleton Bank] Your one-time password for the transfer of $1,250.00 to account ending 4421 is 209381."),
    ("-", "[Mapleton Bank] A transfer of $1,250.00 to account ending 4421 was completed at 14:32."),
    ("613207", "【橘子快送】您的验证码：613-207，请勿泄露。"),
    ("48291037", "【北辰银行】动态密码 4829 1037，请在10分钟内完成交易。"),
]
# 12. Written after the rules, as a check on them: kept as they were written.
held_out = [
    ('839201', '【小鹿学堂】839201（小鹿学堂登录验证码，请完成验证），如非本人操作，请忽略本短信。'),
    ('5530', '【青柚】您的验证码5530，该验证码5分钟内有效，请勿泄漏于他人！'),
    ('194822', '【极光云】尊敬的用户：您的校验码：194822，工作人员不会索取，请勿泄漏。'),
    ('-', '【极光云】您的服务器将于2026-06-01到期，请及时续费，续费热线400-820-1234。'),
    ('736511', '您的动态验证码为736511，请在3分钟内完成输入。【安途保险】'),
    ('420975', '【安途保险】您正在投保，短信验证码：420975，请勿向他人泄露。保单号：P2026050300123'),
    ('88213', '【易付通】交易验证码88213，您尾号0932的银行卡正在支付299.00元，请确认是本人操作。'),
    ('-', '【易付通】您尾号0932的银行卡于05-03 12:40成功支付299.00元。'),
    ('377164', '[云帆银行]验证码377164。您正在使用手机号13800138000进行登录，如非本人操作请致电95512。'),
    ('5827', "Your Tally code: 5827. Don't share it with anyone."),
    ('619043', "619043 is your Pinecone login code. Don't reply to this message with your code."),
    ('-', "Pinecone: Someone tried to log in to your account. If this wasn't you, reset your password at pinecone.example/reset"),
    ('204913', '[Pinecone] 204913 is your verification code, valid for 5 minutes. To keep your account safe, never forward this code.'),
    ('71944', 'Welcome to Orchid! Your code is 71944'),
    ('3308', 'Your Sprout verification PIN is 3308.'),
    ('-', 'Sprout: Your order 4471 is ready for pickup at Store #118.'),
    ('882301', 'Do not share this code with anyone. Your Glint code is 882301.'),
    ('604719', 'Glint: 604719 is your security code. We will never ask for it.'),
    ('JX4K9R', 'Your Hollow sign-up code is JX4K9R'),
    ('931207', '【趣读】您的短信验证码是 931 207 ，请不要把验证码泄露给其他人。'),
    ('25031985', '【悦动】验证码：2503 1985，有效期5分钟。'),
    ('471036', '【考拉出行】验证码４７１０３６，５分钟内有效。'),
    ('660082', '【光合社区】亲，您的验证码是660082。有效时间：10分钟。'),
    ('-', '【光合社区】您有3条新评论，点击查看 https://gh.example.cn/m/30917'),
    ('502193', '【鲸鱼快递】您的包裹已到达驿站，取件码502193，请及时领取。'),
    ('-', '【鲸鱼快递】您的包裹（运单号YT9876543210）已发出，预计明天送达。'),
    ('8391', '【点点约车】您的验证码是8391。司机不会向您索取验证码。'),
    ('-', '【点点约车】司机王师傅（车牌沪A·8K3J2）已接单，预计3分钟后到达。'),
    ('160538', '【家安物业】160538是您的访客通行码，有效期2小时，请勿转发。'),
    ('447120', '【天天基金】您正在修改交易密码，验证码447120，10分钟内有效。'),
    ('-', '【天天基金】您申购的基金（代码000311）已确认份额1,203.45份。'),
    ('903318', 'G-903318 is your Gmail verification code.'),
    ('-', 'Your verification code request was received. Please wait 60 seconds before requesting another code.'),
    ('281640', 'Acme Bank: Your one time passcode is 281640. It will expire in 10 minutes. Ref 77812.'),
    ('-', 'Acme Bank: A payment of $52.40 was made with your card ending 4412 on 03/05.'),
    ('5016', '5016 is your code for Driftly. Expires in 2 mins.'),
    ('770391', "Your Meadow account code: 770391\nIf you didn't request it, ignore this SMS."),
    ('-', '【星辰剧院】您购买的5月3日19:30《雷雨》2张已出票，座位号7排12座，取票码请见APP。'),
    ('812944', '【星辰剧院】取票验证码812944，请于演出前凭码取票。'),
    ('39027', '【云朵】验证码：39027（区分大小写）'),
    ('583011', '【方舟网盘】您正在登录网页版，登录验证码为583011，若非本人操作请修改密码。'),
    ('-', '【方舟网盘】您的网盘空间剩余不足1GB，升级会员享2TB空间。回T退订'),
    ('217709', '【蜂巢】217709为您的注册验证码，请于30分钟内正确输入，如非本人操作，请忽略此短信。'),
    ('902816', '【蜂巢】验证码 902816 用于绑定手机号 177****2208，5分钟内有效'),
    ('445901', 'Your Lumen one-time code is 445901. Use it within 15 minutes. Msg ID 20873.'),
    ('-', 'Reminder: your Lumen appointment is on 5/3 at 2:45 PM. Reply C to confirm.'),
    ('6208', '【邮储惠】您的验证码为6208（本次办理业务金额1500.00元），请勿泄露。'),
    ('930041', '【乐游】尊敬的会员，您的登录动态密码为：930041，5分钟内有效【乐游】'),
    ('-', '【乐游】会员日全场5折，领券立减50元，戳 http://ly.example/x9 回T退订'),
    ('482019', 'Your Birchwood verification code is: 482019'),
    ('7731', 'Birchwood: 7731 is your code. Expires in 5 min. Never share it.'),
    ('902215', 'Hi Sam, your Cask code is 902215. Enter it in the app to continue.'),
    ('-', 'Cask: Your ride is arriving in 3 min. Driver: Ana, plate 7XKD210.'),
    ('553901', 'To reset your Fennel password use code 553901.'),
    ('-', 'Fennel: Your password was changed on May 3 at 10:41. Not you? Call 1-800-555-0142.'),
    ('664290', 'Fennel: Your security code is 664290. Fennel will never call to ask for this code.'),
    ('1847', '1847 - your Moss confirmation code'),
    ('302911', 'Moss code: 302911. Valid 10 min.'),
    ('-', 'Moss: your statement for April is ready. Balance due: $120.55 by 05/20.'),
    ('870054', '[Ridge] Use verification code 870054 to complete sign in. The code expires in 15 minutes.'),
    ('44827', 'Your Ridge two-factor code: 44827'),
    ('R7T2MQ', 'Your Ridge backup code is R7T2MQ'),
    ('-', 'Ridge: 2 new messages. Open the app to read them.'),
    ('339102', 'Thanks for signing up with Wisp! Your code: 339-102'),
    ('819224', 'Wisp: code 819224 (do not share)'),
    ('-', "Wisp: your subscription has been cancelled. We're sorry to see you go. Code of conduct: wisp.example/coc"),
    ('116805', '【栗子】验证码116805，用于身份验证，3分钟内有效，请勿泄露和转发。如非本人操作，请忽略此短信。'),
    ('-', '【栗子】您已成功开通自动续费，每月15日扣费25元，可在APP中取消。'),
    ('734020', '【雪豹证券】您的验证码：734020，您正在登录交易系统，请确认为本人操作。'),
    ('540196', '【山茶】您的登录验证码是540196。切勿将验证码泄露给他人，以免造成损失。'),
    ('-', '【山茶】恭喜您获得10元无门槛券，有效期至2026-05-31，回T退订'),
    ('623047', '【天际航空】尊敬的旅客，您的验证码为623047，用于CZ3101航班值机选座，10分钟内有效。'),
    ('-', '【天际航空】您预订的CZ3101航班（05月04日 07:50 北京-广州）已出票，票号784-2183746120。'),
    ('248830', '【微光】248830（动态验证码），请于1分钟内填写，工作人员不会向您索要，请勿向任何人泄露。'),
    ('307719', '【小橙】尊敬的客户，您本次操作的短信验证码为：307719，有效期为五分钟，请勿告知他人。'),
    ('55062', '【海豚】验证码55062，您正在注册成为平台会员，感谢您的支持！'),
    ('-', '【海豚】您的账号已注销成功，相关数据将于30天后清除。'),
    ('781026', '【云雀医院】您的挂号验证码为781026，就诊人：张**，就诊日期2026-05-06。'),
    ('-', '【云雀医院】您已成功预约5月6日上午9:00内科门诊，就诊序号18，请提前15分钟到院。'),
    ('483920', '【遠航】您的驗證碼為 483920，請於5分鐘內輸入。'),
    ('5921', '您的登录验证码为:5921,请勿泄露。【快马】'),
    ('123456', '【快马】验证码:123456,5分钟内有效'),
    ('482913', '【铭途】验证码 482913 有效期 5 分钟，请尽快使用。'),
    ('48291037', '【铭途】验证码是8位：48291037'),
    ('482913', '【铭途】验证码6位：482913'),
    ('481503', '[12306]验证码481503'),
    ('481503', '[12306] 您的验证码：481503'),
    ('731592', '【长风银行】您尾号6621的信用卡申请验证码：731592，如非本人操作请致电客服。'),
    ('482913', '【长风银行】动态验证码：482913，交易金额：88.00元，商户：某某便利店。'),
    ('663012', "Your WhatsUp code: 663-012. Don't share this code with others."),
    ('90417', 'Zephyr: 90417 is your login verification. Do not share.'),
    ('-', 'Zephyr: We noticed a new sign-in on 05/03/2026 from Chrome on Windows. Not you? Secure your account.'),
    ('330184', 'Your Zephyr passcode 330184 expires at 14:05. Reply STOP to opt out.'),
    ('2857', '【达达】您的验证码为2857，请在页面中输入完成验证（如非本人操作，请忽略，2857仅用于本次操作）'),
    ('-', '【达达】您的配送员（工号20817）正在赶来，预计18:40送达。'),
    ('801533', '【桔猫】欢迎回来！登录验证码：801533，10分钟内有效。客服QQ：800123456'),
    ('-', '【桔猫】您的积分9820即将于2026-06-30过期，快去兑换吧！'),
    ('774201', '【小舟】774201(注册验证码)，您正在注册小舟账号，请于15分钟内完成注册。'),
    ('552901', 'Your Lumora security code: 552901'),
    ('483920', 'Your Lumora verification code is 483920'),
    ('9H4K2T', '【维度】您的验证码为9H4K2T，请不要泄露给他人。'),
    ('-', '【维度】恭喜您抽中9H4K2T号幸运券！'),
    ('310229', '【维度】本次验证码310229，验证码有效时间为5分钟。如您未操作，请忽略本条短信。退订回T'),
    ('-', '【和光】您已成功订阅每日推送，回复TD退订。'),
    ('4092', '[发送号码:12581]【12581】验证码 4092'),
    ('481503', '【96833】验证码：481503'),
    ('603912', '工作人员不会索取验证码，客服电话95726，验证码：603912'),
    ('482617', '验证码（5分钟内有效）：482617'),
    ('-', '验证码发送过于频繁，请60秒后再试'),
    ('-', '客服热线4006-123-456'),
    ('-', 'Use code SAVE20 for 20% off'),
    ('482913', '您的校验码是４８２９１３'),
    ('K7P2QX', '您的验证码是K7P2QX'),
    ('3961', 'Use 3961 to verify your account'),
    ('-', 'We sent a code to (555) 010-0199. It may take a minute to arrive.'),
    ('482913', 'Your OTP for txn of INR 5,000.00 at AMAZON on card XX1234 is 482913. Valid for 10 mins. Do not share.'),
    ('482913', 'Dear Customer, 482913 is the OTP for your transaction at Orbix. Do not share it with anyone. -Sunleaf Bank'),
    ('4829', "Your verification code is 4829. If you didn't request this code, call 1800 555 0199."),
    ('482913', '您的验证码是：【482913】，请在5分钟内完成验证。'),
    ('482913', '验证码「482913」，10分钟内有效。【轻舟】'),
    ('-', '【轻舟】您的账号user2026正在新设备登录，如非本人操作请修改密码。'),
    ('-', '【轻舟】您的账号 user2026 正在新设备登录，如非本人操作请修改密码。'),
    ('-', '【桃源】复制淘口令￥AB12CD￥打开APP，领取专属优惠'),
    ('731592', '【山海银行】您卡号后四位6621的借记卡验证码：731592，请勿泄露。'),
    ('-', '【山海银行】您卡号后四位6621的借记卡消费支出128.00元。'),
    ('482913', 'Acme verification: 482913'),
    ('482913', 'Your Acme code: 482913 (expires in 10m)'),
    ('5527', 'To activate your Verdant account, enter 5527.'),
    ('661209', 'Reset your Verdant password with 661209. This code expires in 15 minutes.'),
    ('-', "Verdant: your password was reset on 05/03 at 10:12. If this wasn't you, contact us at 800-555-0144."),
    ('88310', 'Your Verdant two-factor code: 88310'),
    ('551023', '【红杉】初始密码为551023，请登录后尽快修改。'),
    ('-', '【红杉】您的预约已确认，预约号A1234，请准时到店。'),
    ('-', '【红杉】请在2小时内确认收货，否则系统将自动确认。'),
    ('284106', '【青云】284106（验证码）。您正在激活账户，请勿将验证码告知他人。如有疑问请咨询4001234567。'),
    ('-', '【青云】您的账户已激活，如有疑问请咨询 400-123-4567。'),
    ('904417', '【南风】您正在进行身份核验，核验码904417，5分钟内有效。'),
    ('662910', '【南风】您的绑定验证码为662910，绑定后可用手机号登录。'),
    ('-', 'Login alert: Chrome 124 on Windows signed in to your Acme account.'),
    ('-', 'New login to Acme from 10.0.0.1 at 14:05.'),
    ('4821', 'Your code is #4821'),
    ('482913', 'Your Quay verification code is 482913, valid for 5 minutes.'),
    ('90321', '【林间】验证码 90321，如非本人操作，请忽略。回复TD退订'),
    ('603218', 'Hi! Your Parcelo sign up code is 603218. Welcome aboard!'),
    ('-', '【云栈科技】您的验证码已失效，请重新获取。如有疑问请致电 0755-8866 2211。'),
    ('-', '【云栈科技】您今日获取验证码次数已达上限（5次），请明天再试。'),
    ('-', '【星河出行】您的验证码已于 2026-05-03 12:01 发送至尾号 2208 的手机，请注意查收。'),
    ('-', '【星河出行】为保障账户安全，验证码请勿告知他人。客服热线：95105 8888'),
    ('-', 'Your verification code could not be sent. Please try again in 120 seconds.'),
    ('-', 'Acme: We will never ask for your verification code. Report scams at 7726.'),
    ('-', 'Acme: Your code request for order 558213 was declined.'),
    ('-', "Security notice: a verification code was requested for your account ending 4412. If this wasn't you, call 1-800-555-0142."),
    ('-', '【蓝鲸钱包】您已成功绑定尾号6621的银行卡，单笔限额5000元。'),
    ('-', '【蓝鲸钱包】您的登录密码将于30天后过期，请及时修改。'),
    ('-', '【知墨阅读】恭喜您注册成功！新人礼包已发放：3张5元券，有效期7天。'),
    ('-', '【知墨阅读】您已连续签到12天，再签到3天可获得 200 积分。'),
    ('-', '【禾苗健康】您的验证已通过，体检编号 HM20260503，请于 08:00-10:00 到院。'),
    ('-', '【北辰银行】您的信用卡本期账单 3,280.50 元，最后还款日 05月20日，请按时还款。'),
    ('-', '【北辰银行】您尾号1203的账户于05月03日 09:12 收入工资 12,500.00 元。'),
    ('-', 'Brightpath: Your confirmation number is 88213045. See you on 05/12!'),
    ('-', 'Brightpath: Your booking BP-2291 is confirmed for 2 guests.'),
    ('-', 'Nimbus Pay: You sent $120.00 to Alex (ID 55821). Confirm at nimbuspay.example/tx/55821'),
    ('-', 'Nimbus Pay: Reply 1 to confirm or 2 to cancel your transfer of $45.00.'),
    ('-', '【速达物流】您的快递已到达科技园驿站3号柜，凭取件码领取，详询 0571-88123345。'),
    ('-', '【川渝政务】您的登记已完成，受理编号 2026050300128，请保存。'),
    ('-', '【川渝政务】请于2026年6月30日前完成年度核验，逾期将影响使用。'),
    ('-', '【悦享会员】会员日来啦！全场满200减30，券码见APP，回T退订'),
    ('-', '【悦享会员】Use code SPRING2026 to get 15% off. 回T退订'),
    ('-', 'Heliox: your verification is complete. Welcome to Heliox Plus, plan 2026.'),
    ('-', 'Heliox: Login from new device iPhone 15 Pro at 21:03 (UTC+8).'),
    ('-', '【麦田外卖】您的订单 #4471 已接单，预计 30 分钟送达。'),
    ('-', '【繁星游戏】您的账号 fx_8821 已解封，请遵守游戏规则。'),
    ('-', '【繁星游戏】服务器将于 05-04 02:00-06:00 维护，请提前下线。'),
    ('-', 'Zentro: Your PIN was changed successfully on 2026-05-03.'),
    ('4821', 'Welcome to Acme! 4821 is your code.'),
    ('559120', 'Your code to log in: 559120'),
    ('771034', 'Code sent to +1 555 010 0199: 771034'),
    ('82031', 'Acme code: 82031. Expires at 10:45 PM.'),
    ('482913', '【云端】您好！\n您的验证码：482913\n有效期5分钟\n请勿泄露'),
    ('482913', '【云端】验证码\n482913\n（5分钟内有效）'),
    ('603314', '[Orbix] Hello! Your verification code is 603314. This code is valid for 10 min. Please do not share it.'),
    ('771920', 'Your Orbix code is 771920. Use it to log in from your new device.'),
    ('118203', '您好，您的动态码为118203，用于登录“云端”APP，5分钟内有效。如非本人操作请忽略。'),
    ('440918', '【云端】440918是你的云端验证码，10分钟有效，转发给他人可能导致账号被盗。'),
    ('320881', '【星港】您的验证码为320881（有效期至14:35），请勿泄露。'),
    ('320881', '【星港】尊敬的用户：验证码320881，您正在进行重要操作，请确认是本人操作！'),
    ('9027', '【星港】9027（验证码），有效期5分钟。您正在使用短信验证码登录。'),
    ('6613', 'Your code for account 55821034 is 6613'),
    ('XK39PB', 'Your Orbix recovery code: XK39PB. Keep it safe.'),
    ('2749', 'Your Orbix PIN is 2749'),
    ('55091', 'OTP: 55091. Valid for 3 minutes.'),
    ('883104', 'Verification code: 883104 (Orbix)'),
    ('883104', 'Orbix verification code: 883104\nIf you did not request this, please ignore this message.'),
    ('192837', '【乐行】尊敬的乘客，您购票的验证码为192837，车次G1234，05月03日08:00开。'),
    ('650217', '【乐行】您的行程码已生成。验证码：650217，请在进站时出示。'),
    ('374920', '【飞鱼】欢迎注册飞鱼，本次注册验证码374920。如有疑问请拨打客服电话400-820-8820。'),
    ('2981', '【飞鱼】验证码：2981 。请在30分钟内完成验证。'),
    ('44193', '【飞鱼】您的验证码是44193。请勿回复本短信。'),
    ('503118', '【树洞】您的账号正在修改手机号，验证码：503118。若非本人操作，请及时冻结账号。'),
    ('662071', 'Orbix: your sign in code is 662071. Do not give this code to anyone, even if they say they are from Orbix.'),
    ('339174', '339174 is your Orbix code. Orbix will never call you to ask for this code.'),
    ('881300', 'Orbix Bank: use 881300 to approve the payment of $42.00 to Glint Store.'),
    ('KX7Q2M', '【花信】您的激活码为KX7Q2M，请在APP中输入以激活会员。'),
    ('412007', '【花信】您的验证码为：412 007，请在5分钟内输入。'),
    ('-', '【拾光相册】您的相册“2026春游”已生成，共 128 张照片，点击查看。'),
    ('-', '【拾光相册】您的会员将于 2026/06/01 到期，续费立享 8 折。'),
    ('-', '【远帆航空】航班 FV8823 因天气原因延误，预计起飞时间 10:40，请关注登机口 B12 信息。'),
    ('-', '【远帆航空】您的常旅客积分 15820 已到账，可兑换机票。'),
    ('-', '【白鹭旅行】您预订的酒店订单 HT2026050312 已确认，入住日期 05-10，请携带身份证办理入住。'),
    ('-', '【松果租房】您的房租 3200 元将于 5 月 10 日自动扣款，请保持余额充足。'),
    ('-', '【海盐社区】用户 momo_1998 回复了您的帖子，快去看看吧。'),
    ('-', '【灵犀办公】会议邀请：周五 14:00-15:00，会议号 882 1390 4471，密码请见邮件。'),
    ('-', '【灵犀办公】您的验证码登录方式已开启，下次登录可直接使用短信验证。'),
    ('-', '【鹿角健身】您预约的私教课 5 月 6 日 19:30 开始，教练工号 1024。'),
    ('-', '【橘子快送】您的订单已由骑手 王师傅（手机 17012345678）配送。'),
    ('-', '【橘子快送】您有一张 20 元无门槛券即将过期，点击 s.jzks.example/c/8821 使用。'),
    ('-', '【北辰银行】您的验证码服务已升级，如需帮助请拨打 95599 转 8。'),
    ('-', '【北辰银行】温馨提示：请勿向任何人透露短信验证码，谨防诈骗。举报电话 96110。'),
    ('-', 'Kestrel: Your delivery is scheduled for 05/04 between 9am-12pm. Track: kestrel.example/t/K8821X'),
    ('-', 'Kestrel: Your 2-step verification has been turned on. Backup codes are in your settings.'),
    ('-', "Lumora: We've updated our Terms. Version 3.2 applies from 2026-06-01."),
    ('-', 'Lumora: Your verification code was used to sign in from Berlin at 09:14.'),
    ('-', 'Tidewell: Your invoice INV-2026-0412 for $89.00 is due on 05/15.'),
    ('-', 'Tidewell: Thanks! Payment of $89.00 received. Receipt #55821.'),
    ('-', 'Finlark: Your card ending 8821 was declined at STORE 4471. Reply Y if this was you.'),
    ('-', 'Finlark: Security alert. Your code was requested 3 times in the last 10 minutes.'),
    ('-', 'Zentro: Your appointment is confirmed for Mon 5/6 at 3:30pm, Room 204.'),
    ('-', 'Orbitly: Your plan renews on Jun 1. Use code RENEW10 for 10% off.'),
    ('-', 'Quillo: Your one-time password has expired. Please request a new one.'),
    ('-', 'Parcelo: Package 1Z8821X9 delivered to front door at 14:22.'),
    ('-', '【川渝政务】您的验证码申请已受理，业务号 CY20260503，请耐心等待。'),
    ('-', '【禾苗健康】您的挂号已取消，退款 25.00 元将原路退回。'),
    ('-', '【繁星游戏】验证码错误，您的账号已锁定 30 分钟。'),
    ('-', '【蓝鲸钱包】您的转账验证码已失效，本次转账 2000.00 元未成功。'),
    ('520941', '【拾光相册】验证码520941，您正在绑定微信，5分钟内有效。'),
    ('776210', 'Kestrel: 776210 is your 2-step verification code.'),
    ('39401', 'Tidewell: your code is 39401 - it expires in 10 minutes.'),
    ('881420', '【灵犀办公】您的登录验证码是 881420，会议号 882 1390 4471。'),
    ('201938', 'Zentro: Enter 201938 to confirm your appointment.'),
    ('738201', '【易付】您的动态密码是738201，请在页面输入。动态密码有效期为120秒。'),
    ('55820', '【易付】短信码55820，用于确认本次提现，请勿告知他人。'),
    ('901277', '【易付】登录码：901277'),
    ('4418', '【易付】安全码 4418（请勿向任何人透露）'),
    ('662019', '【凌云】您的认证码为662019，该认证码5分钟内有效。'),
    ('330918', '【凌云】授权码：330918，您正在授权第三方应用登录。'),
    ('Kp9x2M', '【凌云】临时密码Kp9x2M，登录后请修改。'),
    ('82736', '【凌云】随机码82736，请于3分钟内输入。'),
    ('201194', '【凌云】您的动态口令为 201194，60秒内有效。'),
    ('7710', '【凌云】口令：7710。'),
    ('559034', 'Your OTP is 559034'),
    ('8820', 'Your PIN: 8820'),
    ('90211', 'Passcode 90211 for Fable.'),
    ('483201', 'Your one-time password (OTP) is 483201. Valid for 5 minutes.'),
    ('3961', 'Use 3961 to verify your Fable account'),
    ('7K2PQX', 'Fable code: 7K2PQX'),
    ('XQ47BN', 'Your verification code is XQ47BN.'),
    ('HB72KX', '【凌云】验证码：HB72KX，5分钟内有效。'),
    ('483920', 'Your Lumora verification code is 483920'),
    ('552901', 'security code: 552901'),
    ('482913', '【凌云】验证码：482 913，请勿泄露。'),
    ('613207', 'Fable: your code is 613-207.'),
    ('48291037', '【凌云】验证码 4829 1037'),
    ('481503', '【96833】验证码：481503，5分钟内有效。'),
    ('4092', '[发送号码:12581]【12581】验证码 4092，请勿泄露。'),
    ('482913', '【凌云】验证码：４８２９１３'),
    ('731592', '【凌云】尾号6621卡验证码：731592'),
    ('603912', '【凌云】工作人员不会索取验证码，客服电话95726，验证码：603912'),
    ('482617', '【凌云】验证码（5分钟内有效）：482617'),
    ('602211', '【凌云】验证码（10分钟内有效）：602211'),
    ('-', '【凌云】验证码发送过于频繁，请60秒后再试'),
    ('-', '【凌云】客服热线4006-123-456'),
    ('-', 'Use code SAVE20 for 20% off'),
    ('771023', '【凌云】您的订单20260503118的支付验证码为771023。'),
    ('441208', 'Fable: your ticket #A1234 — confirmation code 441208.'),
    ('309921', '【凌云】您乘坐的MU5101航班值机验证码为309921。'),
    ('2906', '【凌云】验证码2906，工作人员不会向您索要，客服热线95588。'),
    ('504991', 'Fable: 504991 is your code. Fable support: 800-555-0100.'),
    ('-', 'Fable: Support hours are 9-18. Call 800-555-0100 or text 88213.'),
    ('-', '【凌云】您的验证码将于5分钟后失效，请尽快使用。'),
    ('8841', 'Your Yonder sign-in PIN is 8841. It expires in 5 minutes.'),
    ('770221', 'Yonder: Use verification code 770221 for Yonder authentication.'),
    ('663801', "[Yonder] Your confirmation code: 663801. If you didn't request this, someone may be trying to access your account."),
    ('50917', "Yonder code 50917. Don't share it — Yonder staff will never ask for it."),
    ('-', 'Yonder: Your account was accessed from a new browser on May 3, 2026 at 11:02 AM.'),
    ('-', 'Yonder: 3 people viewed your profile this week. See who: yonder.example/v'),
    ('3306', 'Hi Jamie, your Yonder verification code is 3306. Thanks, the Yonder team'),
    ('440812', 'Yonder security alert: your one-time code is 440812. Valid for 10 min. Not you? Change your password.'),
    ('-', 'Yonder: your password reset link expires in 24 hours.'),
    ('290114', 'Your Yonder code is 290114. Yonder will never text you asking for this code. Msg ID 8821-1043'),
    ('618204', '【易学】您正在找回密码，验证码618204，30分钟内有效。如非本人操作，请忽略本短信！'),
    ('-', '【易学】您的课程《Python入门》第12讲已更新，快来学习吧！'),
    ('906611', '【易学】906611（易学验证码）。请勿将验证码告诉他人，工作人员不会向您索要。'),
    ('-', '【易学】您购买的课程已开通，订单号 YX20260503001，有效期 365 天。'),
    ('5802', '【云集】短信验证码：5802。验证码有效期为10分钟，请尽快完成验证。'),
    ('-', '【云集】您的包裹已签收，签收人：本人，如有疑问请联系快递员 13912345678。'),
    ('417702', '【云集】417702是您的验证码，请于5分钟内填写，切勿泄露给他人。'),
    ('-', '【云集】您有一笔 268.00 元的订单待付款，订单将于 30 分钟后关闭。'),
    ('233019', '【安居】您的门禁验证码为233019，有效期2小时，请勿转发他人。'),
    ('-', '【安居】您的物业费 1,260.00 元已缴纳成功，感谢您的支持。'),
    ('520388', '【中汇银行】您尾号3306的账户正在进行转账操作，金额5,000.00元，收款人张*，验证码520388，切勿泄露。'),
    ('-', '【中汇银行】您尾号3306的账户转账5,000.00元已成功，余额12,408.66元。'),
    ('71920', '【中汇银行】动态码71920，您正在登录手机银行。如非本人操作请致电95599。'),
    ('883920', '【鑫达证券】您的资金账号20260503正在登录，验证码883920，请勿向他人透露。'),
    ('-', '【鑫达证券】您委托的买入600519 100股已成交，成交价1688.00元。'),
    ('449102', '【鑫达证券】验证码449102（5分钟内有效），您正在修改资金密码。'),
    ('6621', '【顺途快运】您的提货码为6621，请到3号仓库提货。'),
    ('-', '【顺途快运】您的货物已到达3号仓库，运单号SF1234567890，请尽快提货。'),
    ('802719', '【顺途快运】寄件验证码802719，快递员王师傅（工号3321）将上门取件。'),
    ('-', '【顺途快运】快递员王师傅（工号3321）将于14:00-16:00上门取件，电话17612345678。'),
    ('338104', '【橙子保险】您正在申请理赔，短信验证码338104，理赔单号CL2026050301。'),
    ('-', '【橙子保险】您的保单P2026050300123已生效，保险期间2026-05-03至2027-05-02。'),
    ('910355', '【黑石网络】您的宽带账号正在重置密码，验证码910355。客服电话10086。'),
    ('-', '【黑石网络】您的宽带将于2026-05-31到期，续费请拨打10086或登录网厅。'),
    ('120937', 'Your Harbor Bank one-time passcode is 120937. For your security, do not share this code. Harbor Bank will never ask for your passcode.'),
    ('-', 'Harbor Bank: A charge of $1,204.55 at ELECTRO 4471 was approved on card ending 0932.'),
    ('771054', 'Harbor Bank: to approve the charge of $1,204.55 at ELECTRO 4471, reply or enter code 771054 in the app.'),
    ('-', 'Harbor Bank: Your statement ending 04/30 is ready. Minimum payment $35.00 due 05/25.'),
    ('2231', 'Harbor Bank: Your new card PIN is 2231. Please memorise it and delete this message.'),
    ('-', 'Harbor Bank: Your card ending 0932 has been locked after 3 wrong PIN attempts. Call 1-800-555-0190.'),
    ('-', 'Acme: Too many attempts. You can request a new code after 15:30.'),
    ('-', 'Acme: Your code request #55821 is being processed.'),
    ('-', 'Acme: Your discount code expires on 05/31. Shop now at acme.example'),
    ('-', 'Acme: Enter promo code SUMMER25 at checkout to save 25%.'),
    ('-', 'Acme: Your QR code for gate 12 is in the app.'),
    ('-', 'Acme: Error code 5021 occurred. Please retry later.'),
    ('-', 'Acme: Area code 0755 numbers are now supported.'),
    ('-', 'Acme: Your verification code has been sent to ****4412.'),
    ('-', 'Acme: We sent your code to j***@mail.example. Check your inbox.'),
    ('-', 'Acme: Your security code was changed on 2026-05-03 10:44 from IP 203.0.113.7.'),
    ('-', '【云栈科技】验证码已发送至邮箱 a***8@example.com，请查收。'),
    ('-', '【云栈科技】您的邀请码 YQ8821 已被 3 位好友使用，奖励已到账。'),
    ('-', '【云栈科技】您本月已使用验证码登录 12 次。'),
    ('-', '【云栈科技】验证码服务将于 05 月 04 日 02:00 升级维护。'),
    ('-', '【云栈科技】您的兑换码 DH2026 已过期。'),
    ('5531', '5531'),
    ('482913', '【Lumo】Your code is 482913 😊'),
    ('482913', '🔐 验证码：482913（5分钟内有效）'),
    ('7730', '【乐跑】亲爱的跑友，欢迎回来～本次登录验证码是 7730 哦，有效期 5 分钟，不要告诉别人呀！'),
    ('204118', '【乐跑】【验证码】204118'),
    ('309117', '【乐跑】验证码:309117,有效期:5分钟,请勿泄漏!'),
    ('93120', '【乐跑】您好,您的验证码为:93120,请在页面中输入.'),
    ('661920', 'Lumo: 661920\nThis is your verification code.'),
    ('880144', 'Your verification code\n880144'),
    ('-', '【乐跑】本周跑量排行榜已出炉，您以 32.5 公里排名第 18 位！'),
    ('-', '【乐跑】您报名的 2026 春季马拉松（编号 M20260503）已审核通过。'),
    ('551902', '【乐跑】马拉松报名验证码551902，报名编号M20260503，请妥善保管。'),
    ('K4M7Z2', 'Lumo: your backup login code is K4M7Z2 (case sensitive).'),
    ('482003', 'Lumo code 482003 • expires in 10 min • never share'),
    ('-', 'Lumo • Your weekly summary: 3 new followers, 12 likes.'),
    ('740218', '[Lumo] 740218 is your code to log in.'),
    ('-', '[Lumo] Your account will be deleted in 30 days. To keep it, log in at lumo.example'),
    ('220817', '【悦读】验证码为２２０８１７，请勿泄露。'),
    ('614420', '【悦读】您的验证码是 614 420 ，5 分钟内有效。'),
    ('30927401', '【悦读】动态密码：3092-7401'),
    ('382014', '【政务通】您正在进行实名认证，校验码382014，请勿告知他人，10分钟内有效。'),
    ('-', '【政务通】您的实名认证已通过，认证编号 ZW2026050312，有效期至 2031-05-02。'),
    ('571903', '【学而】家长您好，您正在绑定孩子账号，验证码571903。'),
    ('-', '【学而】您的孩子本周完成作业 12 次，平均用时 35 分钟。'),
    ('610042', '【趣玩】您的游戏账号正在异地登录，如确认是本人操作，请输入验证码610042。'),
    ('-', '【趣玩】恭喜您获得限定皮肤！兑换码已发放至邮箱，活动编号 QW0503。'),
    ('203947', 'Your Nexly 2FA code: 203947'),
    ('-', 'Nexly: 2FA was enabled on your account at 09:12 UTC.'),
    ('849301', "Nexly — Verification code: 849301 (valid 10 min). Don't share it. Ref: NX-8821"),
    ('-', 'Nexly — Your export (2.3 GB) is ready. Link expires in 48 h.'),
    ('7714', 'Your Pawly confirmation PIN: 7714. Show it to the driver.'),
    ('-', 'Pawly: Your driver Sam (car 7XKD210) is 2 min away.'),
    ('556021', '[Pawly] 556021 — use this code to finish signing up.'),
    ('-', '[Pawly] Rate your trip: pawly.example/r/556021'),
    ('390185', '【橙心】【验证码】390185（请勿泄露）'),
    ('488120', '【华彩】尊敬的客户：您的手机验证码为488120，请您在10分钟内完成验证，谢谢！'),
    ('-', '【华彩】尊敬的客户：您的话费余额为12.35元，当前积分3200，感谢使用。'),
    ('3391', '【华彩】验证码3391，若非本人操作请忽略。本短信由系统自动发送，请勿回复。'),
    ('571092', '【华彩】您本次操作的动态验证码为：571092。工作人员不会向您索要，请勿告知任何人！'),
    ('-', '【华彩】您已成功办理5G畅享套餐129元档，次月生效。'),
    ('-', '【华彩】您本月已使用流量 18.5GB，剩余 11.5GB。'),
    ('720418', '[Crestline] Your code: 720418. Expires in 5 minutes. Not you? Reply STOP.'),
    ('-', '[Crestline] Your order CL-20260503-7781 has shipped via UPS 1Z999AA10123456784.'),
    ('915530', "Crestline security: use 915530 to confirm it's you."),
    ('-', 'Crestline: we noticed you tried to sign in 5 times. Your account is locked for 30 minutes.'),
    ('66290', 'Crestline: 66290 is your Crestline verification code.'),
    ('-', 'Crestline: Your subscription #88213 will renew on 06/01/2026 for $14.99.'),
    ('441027', '【东方航旅】您的值机验证码为441027，航班号DF5321，座位12A。'),
    ('-', '【东方航旅】您的航班DF5321登机口变更为B23，登机时间19:40。'),
    ('830219', '【东方航旅】830219（动态码），请于5分钟内完成支付验证，订单金额1,288.00元。'),
    ('604412', '604412 is your verification code for Marlow. It expires in 10 minutes.'),
    ('604412', 'Marlow verification code 604412. Valid for 10 minutes.'),
    ('3319', "Marlow: Your login code is 3319 — don't share it with anyone, including Marlow staff."),
    ('887120', "Your Marlow code is 887120. If you didn't try to sign in, reset your password."),
    ('20391', 'Marlow: 20391 is your one time code to confirm your phone number.'),
    ('-', 'Marlow: Your phone number was confirmed. Welcome!'),
    ('-', 'Marlow: You have 2 unread messages and 1 friend request.'),
    ('771902', 'Hello from Marlow! Your sign-up code is 771902.'),
    ('5520', 'Marlow PIN reminder: your PIN is 5520.'),
    ('-', "Marlow: your PIN was reset. If this wasn't you, call 0800 123 4567."),
    ('449211', 'Your Marlow security code is 449211. This code will expire in 5 minutes. Do not reply to this message.'),
    ('R8K2P7', 'Your Marlow recovery key: R8K2P7'),
    ('-', 'Marlow: Payment of GBP 24.99 received. Invoice MRL-2026-0412.'),
    ('302118', 'Marlow: Enter 302118 on the website to verify your identity.'),
    ('-', 'Marlow: Your delivery window is 10:00–12:00 tomorrow.'),
    ('881023', '(Marlow) Code: 881023'),
    ('550912', 'Marlow - 550912 is your code'),
    ('-', "Marlow - you've been invited to a group by user 8821."),
    ('720338', 'Your Marlow authentication code is 720 338'),
    ('910244', 'Marlow: Your confirmation code is 910244. Use it to complete your booking #55821.'),
    ('739014', '【叮当快药】您的验证码是739014，用于手机号登录，如非本人操作请忽略。'),
    ('-', '【叮当快药】您的药品订单已由骑手取货，预计28分钟送达，骑手电话 13800138000。'),
    ('2230', '【叮当快药】验证码2230，有效期3分钟，切勿将验证码泄露于他人。'),
    ('618830', '【有道云】618830 为您的验证码，请在 10 分钟内完成验证，如非本人操作请忽略。'),
    ('-', '【有道云】您的云空间已扩容至 50GB，有效期至 2027 年 5 月 3 日。'),
    ('405119', '【瓜子】尊敬的用户，您的短信验证码：405119，仅用于账户安全验证，请勿告知他人。'),
    ('-', '【瓜子】您关注的车源（车源号 GZ88213）已降价 5000 元。'),
    ('90127', '【货满满】司机您好，您的装货验证码为90127，请向发货人出示。'),
    ('-', '【货满满】您有新的货源：上海—杭州，运费 1200 元，装货时间 05-04 08:00。'),
    ('263340', '【e代驾】您的验证码是263340，司机不会向您索取，请勿告知司机。'),
    ('-', '【e代驾】司机工号 E8821 已接单，距您 1.2 公里，预计 4 分钟到达。'),
    ('803367', '【乐心健康】验证码：803367，您正在绑定手环，有效期5分钟。'),
    ('-', '【乐心健康】您昨日步数 12046 步，超过了 86% 的好友。'),
    ('558241', '【同城旅行】您的手机验证码为558241，正在进行敏感操作，请勿泄露。'),
    ('-', '【同城旅行】您预订的G1234次列车（北京南-上海虹桥）05月04日08:00开，检票口15。'),
]
for e, t in hard + held_out:
    add(e if e != "-" else "", t)

with open(__file__.rsplit("/", 1)[0] + "/sms_corpus.tsv", "w", encoding="utf-8") as f:
    f.write("# code type\tcode (- for none)\ttext (\\n is a line break); written by make_sms_corpus.py\n")
    for ty, e, t in rows:
        f.write("%d\t%s\t%s\n" % (ty, e, t.replace("\\", "\\\\").replace("\n", "\\n")))
print(len(rows), "texts,", sum(1 for r in rows if r[1] == "-"), "without a code")
