#include "core/codes/CodeAlerts.h"
#include "core/codes/ExtractionSettings.h"

CodeAlerts::Alert CodeAlerts::take(const TSysInfo &settings, const QString &project, const QString &number,
                                   const QString &sms, const QString &code) {
    Alert a;
    if (code.isEmpty() || m_alerted.contains(sms)) return a;
    m_alerted.insert(sms);
    a.notify = settings.NotifyCode;
    a.sound = settings.CodeSound;
    a.copy = settings.AutoCopyCode;
    a.title = title(project, number);
    a.body = body(code, a.copy);
    return a;
}

QString CodeAlerts::title(const QString &project, const QString &number) {
    const QString p = project.trimmed();
    return p.isEmpty() ? number : p + QStringLiteral("  ") + number;
}

QString CodeAlerts::body(const QString &code, bool copied) {
    return QStringLiteral("验证码：") + code + (copied ? QStringLiteral("（已复制）") : QString());
}
