// The web methods of the simulated service. Called with the simulator's lock held.
#pragma once

#include "db.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace sim {

using json = nlohmann::json;

// A fault of the call itself, answered the way a script service answers it: HTTP 500 with a JSON error.
struct CallError {
    std::string message;
    std::string exceptionType = "System.InvalidOperationException";
};

struct Settings {
    int delayMin = 3000;
    int delayMax = 8000;
};

struct CallResult {
    json d;
    std::string loggedInUser; // set by a successful CheckLogin
    bool smsReply = false;    // "d" carries an SMS text: apply the configured SMS encoding
};

class Service {
  public:
    Service(Db &db, std::mt19937_64 &rng, const Settings &settings);

    bool knows(const std::string &method) const { return m_methods.count(method) > 0; }
    // Validates the body against the method's parameters and runs it. Throws CallError.
    CallResult call(const std::string &method, const std::string &body, const std::string &user);

    // Control API helpers.
    bool inject(const std::string &number, const std::string &text, const std::string &code, int64_t delayMs,
                std::string &error);
    json rentals(const std::string &user);
    json account(const std::string &user);
    json mails();
    // Adds `count` docking offers of `owner` on successive projects from `pid`, each joined by `joinedBy`.
    // The new offers' ids, or null with `error` set.
    json addOffers(const std::string &owner, int64_t pid, int64_t count, bool upub, bool kpub, int64_t kprice,
                   const std::string &info, const std::vector<std::string> &joinedBy, std::string &error);
    json applications(const std::string &user); // project applications received, every member as sent

  private:
    struct Ctx {
        const json &body;
        const std::string &user;
        CallResult &out;
        std::string s(const char *name) const { return body.at(name).get<std::string>(); }
    };
    using Fn = json (Service::*)(Ctx &);
    struct Method {
        std::vector<std::string> params;
        Fn fn;
    };

    // account and funds
    json checkLogin(Ctx &);
    json getUserInfo(Ctx &);
    json changeInfo(Ctx &);
    json changePwd(Ctx &);
    json changeSafePwd(Ctx &);
    json userRegiste(Ctx &);
    json checkName(Ctx &);
    json sendEmail(Ctx &);
    json getPayInfo(Ctx &);
    json recharge(Ctx &);
    json history(Ctx &, const std::string &kind);
    json getMsgRecord(Ctx &c) { return history(c, "msg"); }
    json mySpend(Ctx &c) { return history(c, "spend"); }
    json deposit(Ctx &c) { return history(c, "deposit"); }
    json carPer(Ctx &c) { return history(c, "carper"); }
    json withDraw(Ctx &c) { return history(c, "withdraw"); }
    json getMyPer(Ctx &c) { return history(c, "myper"); }
    json addToCost(Ctx &);
    json addWithDraw(Ctx &);
    json payToUsers(Ctx &);
    // numbers
    json getMobileNum(Ctx &);
    json getMsg(Ctx &);
    json disposeNum(Ctx &);
    json blackList(Ctx &);
    json sendSms(Ctx &);
    json getSendSmsStat(Ctx &);
    json getProvince(Ctx &);
    json getCity(Ctx &);
    // projects and docking
    json getProsUser(Ctx &);
    json addProject(Ctx &);
    json collePro(Ctx &);
    json delMyPro(Ctx &);
    json addAdjPro(Ctx &);
    json getAdjPros(Ctx &);
    json getMyAdj(Ctx &);
    json addPubAdj(Ctx &);
    json delAdjRecord(Ctx &);
    json delMyAdj(Ctx &);
    json editAdjPro(Ctx &);

    int64_t delay();
    std::string makeCode(int kind, int len);
    std::string makeKey(char prefix);
    json moneyReply(const std::string &user, int code);
    void releaseRental(int64_t rentalId);
    std::string smsFor(int64_t pid);

    Db &m_db;
    std::mt19937_64 &m_rng;
    const Settings &m_settings;
    std::map<std::string, Method> m_methods;
};

// Serialises a value as the JSON text a script service puts into "d".
std::string jsonText(const json &j, bool asciiOnly = false);

} // namespace sim
