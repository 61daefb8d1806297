#pragma once
// The database page's stage: the "DataBaseOptions" section of the report and
// the connection to the product database that the network stage reads.
#include <memory>
#include <string>
#include <vector>

#include "common/registry/registry.h"
#include "database/database_access.h"
#include "findings/facts.h"
#include "stage/handed_values.h"
#include "stage/step_protocol.h"

namespace lmr {

// Names of the product database's objects of the kind ("Func", "Proc" or
// "Table") that the reference list "DBObjects_<kind>.txt" in the current
// folder lacks, in the database's order; lines compare whole, letter case
// ignored. Empty without the list or the connection.
std::vector<std::string> CompareObjectList(const std::string& kind, DbConnection* connection);

// The same comparison, telling why it found nothing: no reference list, no
// open connection, or the object query's error.
struct ObjectComparison {
  ObjectListState state = ObjectListState::NoReferenceList;
  std::string reason;
  std::vector<std::string> missing;
};
ObjectComparison CompareObjects(const std::string& kind, DbConnection* connection);

// The engine on this machine, when the configuration's server (slot 1) is
// this computer: its network libraries and the firewall, read only from
// `registry`; otherwise the other computer's name. Nothing without a
// configuration. Writes no report element.
void ReadLocalEngine(const InstallationResult& installation, TRegistry& registry, const std::string& computer,
                     DatabaseFacts& facts);

// Runs the five steps with the captions of DatabaseStepCaptions(). Ends early,
// without the closing wait, when the engine does not run, no configuration
// was found or "Master" does not open as SA. The SA password typed at the
// prompt lives only for this run. ProductConnection receives the slot 5
// connection, opened or not. An error leaves the stage with the current
// step marked and every opened element closed, without the closing wait.
// `facts` gets each finding as it is written, with the reasons of failures;
// with "Master" open also the engine's version and, after the five steps,
// the health of each product database that exists (engine_health.h).
void RunDatabaseStage(StageHost& host, bool EngineRunning, const InstallationResult& installation,
                      const DbConnectionFactory& createConnection, PasswordPrompt& prompt,
                      std::unique_ptr<DbConnection>& ProductConnection, DatabaseFacts& facts);

}  // namespace lmr
