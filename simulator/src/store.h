// Schema and demo data of the simulated service.
#pragma once

#include "db.h"

namespace sim {

namespace demo {
// Numbers with a fixed role in the demo pool (documented in the README).
inline constexpr const char *kTakenNumber = "13801101001"; // rented by dealer001, project 1001
inline constexpr const char *kBusyNumber = "18902201001";  // held back by the service
inline constexpr const char *kValidOrder = "2015052800040011100430018085423";
inline constexpr const char *kValidTenpayOrder = "1217395301201606010987654321";
inline constexpr const char *kUsedOrder = "1214001101201510280143888312";
inline constexpr const char *kCaptcha = "8888"; // the only accepted non-empty image code
} // namespace demo

void createSchema(Db &db);
bool hasData(Db &db);
// Drops everything and loads the demo data.
void loadDemo(Db &db);

// Builds a realistic SMS text for a project; `code` is inserted where the service puts it.
std::string smsText(const std::string &projectName, const std::string &code, unsigned variant);

} // namespace sim
