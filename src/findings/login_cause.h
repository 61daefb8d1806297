#pragma once
// Why a connection did not open, told apart by what the server said (its
// error number in the driver's records) or by its silence: the one reading
// both the database stage (whether to probe the way to the server) and the
// database findings (which cause and remedy) use.
#include "findings/facts.h"

namespace lmr {

enum class LoginCause {
  Opened,
  LoginRefused,         // 18456: no such login, or a wrong password
  WindowsLoginsOnly,    // 18452: the engine takes Windows logins only
  LoginDisabled,        // 18470: the login is disabled
  DatabaseUnavailable,  // 4060: the login's database cannot be opened under it
  ServerRefused,        // another error the server answered with
  NoAnswer,             // no answer within the wizard's login bound
  Unreached,            // the driver reached no server (its own records only)
  Unknown,              // no driver records to tell by
};

inline constexpr int kLoginRefusedError = 18456;
inline constexpr int kWindowsLoginsOnlyError = 18452;
inline constexpr int kLoginDisabledError = 18470;
inline constexpr int kDatabaseUnavailableError = 4060;

LoginCause LoginCauseOf(const CheckOutcome& outcome);

// The records as a reason quotes them: "error 18456 (SQLSTATE 28000): <text>", joined by "; ".
std::string RecordsText(const std::vector<DriverRecord>& records);

// The record carrying the cause's error number, else the first; null without records.
const DriverRecord* CauseRecord(const CheckOutcome& outcome);

}  // namespace lmr
