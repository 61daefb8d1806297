/*
 * Reads a failed connection's driver records to tell why it failed. LoginCauseOf checks the
 * outcome's flags first, then looks for the four known server error numbers in a fixed priority.
 * The remaining records are sorted by SQLSTATE into a refusal from the server or a driver that
 * reached nothing. CauseRecord uses the same priority to pick the record that a reason quotes.
 */
#include "findings/login_cause.h"

#include <algorithm>

namespace lmr {
namespace {

// SQLSTATE classes a driver gives for a connection it could not make:
// 08 (connection exception) and the time-outs HYT00/HYT01 (S1T00 of ODBC 2).
bool DriverOwn(const DriverRecord& r) {
  // Class 01 (warnings) also counts as the driver's own, so warnings alone never make the server
  // count as having answered.
  return r.sqlState.rfind("08", 0) == 0 || r.sqlState.rfind("HYT", 0) == 0 || r.sqlState.rfind("S1T", 0) == 0 ||
         r.sqlState.rfind("01", 0) == 0;
}

bool Has(const CheckOutcome& o, int number) {
  return std::any_of(o.records.begin(), o.records.end(), [&](const DriverRecord& r) { return r.native == number; });
}

}  // namespace

LoginCause LoginCauseOf(const CheckOutcome& o) {
  if (o.passed) return LoginCause::Opened;
  if (o.noAnswer) return LoginCause::NoAnswer;
  // 4060 comes with an 18456 after it: the database is the cause.
  for (const auto& [number, cause] : {std::pair{kDatabaseUnavailableError, LoginCause::DatabaseUnavailable},
                                      std::pair{kWindowsLoginsOnlyError, LoginCause::WindowsLoginsOnly},
                                      std::pair{kLoginDisabledError, LoginCause::LoginDisabled},
                                      std::pair{kLoginRefusedError, LoginCause::LoginRefused}}) {
    // The list's order decides which cause wins when several numbers occur: 4060 first, then
    // 18452, 18470 and 18456.
    if (Has(o, number)) return cause;
  }
  if (o.records.empty()) return LoginCause::Unknown;
  const bool serverSpoke =
      std::any_of(o.records.begin(), o.records.end(), [](const DriverRecord& r) { return !DriverOwn(r); });
  // Any record outside the driver's own classes means the server answered: a lone 08001 gives
  // Unreached, while 08001 together with 42000 gives ServerRefused.
  return serverSpoke ? LoginCause::ServerRefused : LoginCause::Unreached;
}

std::string RecordsText(const std::vector<DriverRecord>& records) {
  std::string text;
  for (const DriverRecord& r : records) {
    if (!text.empty()) text += "; ";
    text += "error " + std::to_string(r.native) + " (SQLSTATE " + r.sqlState + "): " + r.text;
  }
  return text;
}

const DriverRecord* CauseRecord(const CheckOutcome& o) {
  if (o.records.empty()) return nullptr;
  // Uses the same priority as LoginCauseOf, so the quoted record matches the cause; when none of
  // these numbers occurs, the first record is quoted.
  for (int number : {kDatabaseUnavailableError, kWindowsLoginsOnlyError, kLoginDisabledError, kLoginRefusedError}) {
    for (const DriverRecord& r : o.records) {
      if (r.native == number) return &r;
    }
  }
  return &o.records.front();
}

}  // namespace lmr
