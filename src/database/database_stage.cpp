/*
 * Runs the database checks, writes them as the report section DataBaseOptions and fills
 * DatabaseFacts for the findings. WriteSection goes in steps: it connects to master as SA through
 * the password prompt, checks which databases exist and connects to the three product slots. Then
 * it checks the product login's access, compares the server's objects with the reference lists and
 * asks the health of the existing databases. It returns false early when the engine is not
 * running, no server configuration was found or master did not open. Slot facts must be pushed
 * before SlotFacts is asked for them, and texts enter the facts as UTF-8 converted from code page
 * 1251.
 */
#include "database/database_stage.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "common/text/case_fold.h"
#include "common/files/load_lines.h"
#include "common/registry/registry.h"
#include "common/text/text1251.h"
#include "database/engine_health.h"
#include "database/engine_network.h"
#include "database/server_reach.h"
#include "findings/login_cause.h"
#include "report/report_entries.h"
#include "stage/page_captions.h"

namespace lmr {

// The element names and texts this stage writes ("MasterBD_State",
// "Not Installing or Not Ready", "Connected Failed") are read by support's
// tools: each stays byte for byte as it is, misspellings included.
namespace {

// The login and password of the three slot connections, as against SA on master.
constexpr char kProductLogin[] = "Lumaro";
constexpr char kProductPassword[] = "Brevanto";

// Missing names the findings keep; the report has them all.
constexpr std::size_t kMissingNamesKept = 5;

// kind selects the entry in CompareObjects and ends the reference file's name. xtype is the
// sysobjects type queried. container and leaf are the report elements that list the missing names.
struct ObjectKind {
  const char* kind;
  const char* xtype;
  const char* container;
  const char* leaf;
};

const ObjectKind kObjectKinds[] = {
    {"Func", "FN", "Functions_Not_Found", "F"},
    {"Proc", "P", "Procedures_Not_Found", "P"},
    {"Table", "U", "Tables_Not_Found", "T"},
};

// Matches the slot by text. Asking for a slot before its facts were pushed throws logic_error.
DatabaseSlotFacts& SlotFacts(DatabaseFacts& facts, const char* slot) {
  for (DatabaseSlotFacts& s : facts.slots) {
    if (s.slot == slot) return s;
  }
  throw std::logic_error(std::string("no facts for database slot ") + slot);
}

ObjectListFacts ObjectFacts(const char* kind, ObjectComparison&& c) {
  ObjectListFacts f;
  f.kind = kind;
  f.state = c.state;
  f.reason = std::move(c.reason);
  // missingCount keeps the full number while firstMissing stops at kMissingNamesKept: nine missing
  // names give 9 and the first five, in UTF-8.
  f.missingCount = c.missing.size();
  for (std::size_t n = 0; n < c.missing.size() && n < kMissingNamesKept; ++n)
    f.firstMissing.push_back(Cp1251ToUtf8(c.missing[n]));
  return f;
}

// Each product database the server has, once, whatever slots name it.
void AskHealthOfExisting(DbConnection& master, const std::pair<const char*, const std::string*> (&named)[3],
                         DatabaseFacts& facts) {
  std::vector<std::string> asked;
  for (const auto& [slot, name] : named) {
    // Only slots known to exist are asked. A name shared by two slots is asked once, so health has
    // one entry per distinct database.
    if (SlotFacts(facts, slot).exists != true) continue;
    bool repeated = false;
    for (const std::string& a : asked) repeated = repeated || a == *name;
    if (repeated) continue;
    asked.push_back(*name);
    facts.health.push_back(AskDatabaseHealth(master, *name));
  }
}

// A connection's outcome as the findings keep it, UTF-8.
CheckOutcome OutcomeOf(bool open, const ConnectFailure& failure, const std::string& server) {
  CheckOutcome o;
  o.passed = open;
  // A passed outcome has an empty reason and, because of the early return, no noAnswer, cancelled
  // or records.
  o.reason = open ? std::string() : Cp1251ToUtf8(failure.text);
  o.server = Cp1251ToUtf8(server);
  if (open) return o;
  o.noAnswer = failure.noAnswer;
  o.cancelled = failure.cancelled;
  for (const DbDiagnostic& d : failure.records)
    o.records.push_back({Cp1251ToUtf8(d.sqlState), d.native, Cp1251ToUtf8(d.text)});
  return o;
}

// The way to the server of a connection that reached none, probed once per server.
void ProbeWhenUnreached(const CheckOutcome& outcome, const std::string& server, const ServerProbe& probe,
                        DatabaseFacts& facts) {
  const LoginCause cause = LoginCauseOf(outcome);
  // Only a connection that did not reach the server or got no answer is probed; other causes are
  // not.
  if (cause != LoginCause::Unreached && cause != LoginCause::NoAnswer) return;
  for (const ReachFacts& r : facts.reach) {
    // The check uses the outcome's UTF-8 server name, so two slots on one server lead to one
    // probe; the probe itself gets the raw name.
    if (r.server == outcome.server) return;
  }
  // An injected probe takes the place of ProbeServer with the machine's registry.
  facts.reach.push_back(probe ? probe(server) : ProbeServer(server, MachineRegistry()));
}

// The section; false when it ended early.
bool WriteSection(StageHost& host, bool engineRunning, const InstallationResult& in, const DbConnectionFactory& create,
                  PasswordPrompt& prompt, std::unique_ptr<DbConnection>& product, DatabaseFacts& facts,
                  const ServerProbe& probe) {
  TTavXMLLogProvider& w = host.ReportWriter;
  const std::vector<std::string>& caption = DatabaseStepCaptions();
  GuardedNode section(w, "DataBaseOptions");
  host.Steps.BeginStep(caption[0]);
  // Without a running engine only the status is written; nothing is connected and the facts are
  // not touched.
  if (!engineRunning) {
    w.WriteValue("SQLServer_Status", "Not Installing or Not Ready");
    return false;
  }
  std::unique_ptr<DbConnection> master;
  bool masterOpen = false;
  {
    StepEnd end(host.Steps);
    std::string saPassword;
    // SA starts with an empty password, so the prompt appears only after the first failure.
    // ConnectWithPasswordPrompt may replace master after an unanswered attempt.
    master = BuildConnection(create, in.DbServer1, "Master", "SA", saPassword);
    ConnectFailure failure;
    masterOpen = ConnectWithPasswordPrompt(master, create, saPassword, prompt, &failure);
    w.WriteValue("MasterDB_Connected", YesNo(masterOpen));
    facts.master = OutcomeOf(masterOpen, failure, in.DbServer1);
    ProbeWhenUnreached(*facts.master, in.DbServer1, probe, facts);
    if (masterOpen) facts.version = AskServerVersion(*master);
  }
  // This check comes after the master attempt, so master's outcome, reach and version are in the
  // facts even when the section stops here.
  if (!in.ServerConfigFound) {
    w.WriteValue("Server_Lumaro_State", "Not Installing or Not Found");
    return false;
  }
  if (!masterOpen) {
    w.WriteValue("MasterBD_State", "Connected Failed");
    return false;
  }
  // Slots 1, 5 and 4, in this order. The string pointers, not the names, tie each slot to its
  // database below.
  const std::pair<const char*, const std::string*> named[] = {
      {"1", &in.DbName1}, {"5", &in.DbName5}, {"4", &in.DbName4}};
  for (const auto& [slot, name] : named) facts.slots.push_back({slot, Cp1251ToUtf8(*name)});
  {
    GuardedStep step(host.Steps, caption[1]);
    // Six databases are checked and reported, but only the three slot ones go into the facts. They
    // are matched by address, so two slots with the same name each get their own result.
    for (const std::string* name : {&in.DbName1, &in.DbName5, &in.DbName4, &in.DbName2, &in.DbName3, &in.DbName6}) {
      const bool exists = DatabaseExists(master.get(), *name);
      w.WriteValue("Exist_" + *name, YesNo(exists));
      for (const auto& [slot, slotName] : named) {
        if (slotName == name) SlotFacts(facts, slot).exists = exists;
      }
    }
  }
  // The slot 5 connection goes to the caller through product and is the one the object comparison
  // uses; the other two end with this function.
  auto slot1 = BuildConnection(create, in.DbServer1, in.DbName1, kProductLogin, kProductPassword);
  product = BuildConnection(create, in.DbServer5, in.DbName5, kProductLogin, kProductPassword);
  auto slot4 = BuildConnection(create, in.DbServer4, in.DbName4, kProductLogin, kProductPassword);
  {
    GuardedStep step(host.Steps, caption[2]);
    DbConnection* const connections[] = {slot1.get(), product.get(), slot4.get()};
    const std::string* const servers[] = {&in.DbServer1, &in.DbServer5, &in.DbServer4};
    for (std::size_t n = 0; n < 3; ++n) {
      const auto& [slot, name] = named[n];
      ConnectFailure failure;
      // TryConnect never prompts: a refused slot login stays a failed outcome.
      const bool open = TryConnect(connections[n], &failure);
      w.WriteValue(*name + "_Connected", YesNo(open));
      // The outcome is stored in the slot's facts first and then read back through the assigned
      // value for the probe.
      const CheckOutcome& outcome = *(SlotFacts(facts, slot).connect = OutcomeOf(open, failure, *servers[n]));
      ProbeWhenUnreached(outcome, *servers[n], probe, facts);
    }
  }
  {
    GuardedStep step(host.Steps, caption[3]);
    for (const auto& [slot, name] : named) {
      // Access is asked through master for the product login, not through the slot connection, so
      // it is known even when that connection failed.
      const bool owned = HasDatabaseAccess(master.get(), kProductLogin, *name);
      w.WriteValue("Access_Lumaro_To_" + *name + "DB", YesNo(owned));
      SlotFacts(facts, slot).ownedByProduct = owned;
    }
  }
  {
    GuardedStep step(host.Steps, caption[4]);
    for (const ObjectKind& k : kObjectKinds) {
      // Every kind is compared on the product connection; a connection that did not open gives
      // NoConnection and writes no report element.
      ObjectComparison compared = CompareObjects(k.kind, product.get());
      if (!compared.missing.empty()) {
        GuardedNode container(w, k.container);
        for (const std::string& name : compared.missing) w.WriteValue(k.leaf, name);
      }
      facts.objects.push_back(ObjectFacts(k.kind, std::move(compared)));
    }
  }
  // Health is asked last, through master.
  AskHealthOfExisting(*master, named, facts);
  return true;
}

}  // namespace

std::vector<std::string> CompareObjectList(const std::string& kind, DbConnection* connection) {
  return CompareObjects(kind, connection).missing;
}

ObjectComparison CompareObjects(const std::string& kind, DbConnection* connection) {
  ObjectComparison c;
  const ObjectKind* found = nullptr;
  for (const ObjectKind& k : kObjectKinds) {
    if (kind == k.kind) found = &k;
  }
  // An unknown kind returns the default comparison, with nothing missing.
  if (!found) return c;
  // A connection that did not open is the cause, whether the list is there or not.
  if (!connection || !connection->IsOpen()) {
    c.state = ObjectListState::NoConnection;
    return c;
  }
  // Beside the program, which may have been started from a share.
  const std::string file = "DBObjects_" + kind + ".txt";
  // The file is read under the folder bound because a program folder on a share may not answer; an
  // empty result means no reference list.
  const std::optional<std::vector<std::string>> lines =
      CallWithin(file, kFolderBoundMs, [file] { return LoadLines(file); });
  if (!lines) {
    c.state = ObjectListState::NoReferenceList;
    return c;
  }
  std::unordered_set<std::string> reference;
  reference.reserve(lines->size());
  // Both sides are lowered by the code page 1251 rules, so letter case never decides a match.
  for (const std::string& line : *lines) reference.insert(LowerCase1251(line));
  std::vector<std::string> objects;
  if (!ListObjects(connection, found->xtype, objects, c.reason)) {
    c.state = ObjectListState::QueryFailed;
    // ListObjects filled reason in code page 1251; it is converted here, once.
    c.reason = Cp1251ToUtf8(c.reason);
    return c;
  }
  c.state = ObjectListState::Compared;
  // missing holds the objects the server lists that the reference list lacks, in the server's
  // order.
  for (std::string& name : objects) {
    if (reference.count(LowerCase1251(name)) == 0) c.missing.push_back(std::move(name));
  }
  return c;
}

void ReadLocalEngine(const InstallationResult& installation, TRegistry& registry, const std::string& computer,
                     DatabaseFacts& facts) {
  // Without a server configuration nothing is recorded.
  if (!installation.ServerConfigFound) return;
  facts.server = Cp1251ToUtf8(installation.DbServer1);
  const SqlServerName server = ParseServerName(installation.DbServer1);
  // A server on another computer records only its host; the engine's network and firewall settings
  // are read only for this computer.
  if (!NamesThisComputer(server.host, computer)) {
    facts.otherComputer = Cp1251ToUtf8(server.host);
    return;
  }
  facts.engineNetwork = ReadEngineNetwork(registry, server.instance);
  EngineNetworkFacts& network = *facts.engineNetwork;
  // A port in the server name wins over the engine's TCP port for the firewall check.
  const std::optional<std::uint16_t> port = server.port ? server.port : network.tcpPort;
  facts.firewall = ReadFirewall(registry, port, network.program);
  // Converted to UTF-8 only after ReadFirewall has used the program path in its raw form.
  network.instance = Cp1251ToUtf8(network.instance);
  network.program = Cp1251ToUtf8(network.program);
}

void RunDatabaseStage(StageHost& host, bool EngineRunning, const InstallationResult& installation,
                      const DbConnectionFactory& createConnection, PasswordPrompt& prompt,
                      std::unique_ptr<DbConnection>& ProductConnection, DatabaseFacts& facts,
                      const ServerProbe& probe) {
  // The one-second wait follows only a section that ran to its end.
  if (WriteSection(host, EngineRunning, installation, createConnection, prompt, ProductConnection, facts, probe))
    host.Wait(1000);
}

}  // namespace lmr
