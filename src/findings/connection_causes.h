#pragma once
// Why a connection to a database server failed, told for people: the way to
// the server as a short chain, the cause in one sentence with its bound, and
// the remedy for that cause alone, naming the tools of the engine's
// generation and a command where one does it.
#include <string>

#include "findings/facts.h"
#include "findings/finding.h"
#include "findings/rule_table.h"

namespace lmr::rules {

// The finding id's part for a server: letters, digits, "_" and "." kept,
// anything else "_" ("SCHOOLSRV\SQLEXPRESS" → "SCHOOLSRV_SQLEXPRESS").
std::string ServerIdPart(const std::string& server);

// What was probed of that server; null when nothing was.
const ReachFacts* ReachOf(const RunFacts& r, const std::string& server);

// "SCHOOLSRV → 10.0.0.5 → TCP 1433: no answer within 3 s".
std::string ReachChain(const ReachFacts& reach);

// The db.reach finding of one probed server.
Outcome ReachOutcome(const RunFacts& r, const ReachFacts& reach);

// The finding of a connection that did not open as `login` to `database`:
// its cause as the reason (the driver's records quoted), the cause's remedy,
// and the way to the server when it was probed.
Outcome FailedConnection(const RunFacts& r, const CheckOutcome& check, const std::string& login,
                         const std::string& database);

// "the product database did not answer: see db.connect.LumaroSchool", "...
// did not open: see ...", or, when the stage ended at SA's login, "... was
// not opened, as the login to master as SA failed: see db.master"; empty
// when it opened or was not tried.
std::string ProductDatabaseFailure(const RunFacts& r);

}  // namespace lmr::rules
