#pragma once
// The program-wide objects a page needs (service client, settings, user record), wired to quorvane-sim
// through qv::app() while alive, and the log-in as showing the main window does it.
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include <QString>
#include <memory>

struct SimClient {
    std::unique_ptr<TCode> code = std::make_unique<TCode>();
    std::unique_ptr<TSysInfo> sys = std::make_unique<TSysInfo>();
    std::unique_ptr<tUserInfo> user = std::make_unique<tUserInfo>();

    // Settings for quick tests: polls every second, codes taken out of the SMS at once.
    explicit SimClient(const QString &rootUrl) {
        code->setmHost(rootUrl);
        sys->setGetCodeTime(1);
        sys->AutoGetCode = true;
        sys->CodeType = 0;
        sys->setGetKey(TSysInfo::defaultGetKey());
        auto &a = qv::app();
        a.code = code.get();
        a.sysInfo = sys.get();
        a.user = user.get();
        a.rootUrl = rootUrl;
    }
    ~SimClient() {
        auto &a = qv::app();
        a.code = nullptr;
        a.sysInfo = nullptr;
        a.user = nullptr;
        a.rootUrl.clear();
        a.sessionCookie.clear();
    }
    SimClient(const SimClient &) = delete;
    SimClient &operator=(const SimClient &) = delete;

    // Logs in, keeps the cookie copy for the pollers and takes the account figures; false with the reason in
    // code->CodeErrMsg when the log-in fails.
    bool login(const QString &name, const QString &pwd) {
        if (!code->Login(name, pwd)) return false;
        qv::app().sessionCookie = code->aCookie;
        const tUserInfo info = code->GetUserInfos();
        user->UserName = name;
        user->Money = info.Money;
        user->MaxMobNum = info.MaxMobNum;
        return true;
    }
};
