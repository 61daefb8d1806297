/*
 * Tests EvaluateFindings, which turns RunFacts into a list of Finding records, and CountsLine,
 * which sums up their verdicts. Each rule case starts from HealthyRun, applies one change to the
 * facts, looks up the finding by id and checks its verdict and a keyword in its observed text or
 * reason. Other tests pin the order of ids, the bound on missing object names shown, how an absent
 * or failed stage is reported for each check it did not reach, one set of checks per database
 * name, and literal use of names in texts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "findings/finding_counts.h"
#include "findings/rules.h"
#include "run_facts_samples.h"

namespace lmr {
namespace {

// Linear search returning the first finding with this id, or nullptr; the pointer is valid only
// while the vector passed in lives unchanged.
const Finding* Find(const std::vector<Finding>& findings, const std::string& id) {
  for (const Finding& f : findings) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// Ids in findings order, so a whole list of checks can be compared at once.
std::vector<std::string> Ids(const std::vector<Finding>& findings) {
  std::vector<std::string> ids;
  for (const Finding& f : findings) ids.push_back(f.id);
  return ids;
}

// Every finding has both titles, and a remedy exactly when it needs one.
void ExpectTextsComplete(const Finding& f) {
  // Only the Russian title is checked for a leftover %s placeholder.
  EXPECT_FALSE(f.title.ru.empty()) << f.id;
  EXPECT_FALSE(f.title.en.empty()) << f.id;
  EXPECT_EQ(f.title.ru.find("%s"), std::string::npos) << f.id;
  // Ok and Info count as passed and must have no remedy and no reason; every other verdict,
  // NotChecked included, must have both remedies and a reason.
  const bool passed = f.verdict == Verdict::Ok || f.verdict == Verdict::Info;
  EXPECT_EQ(f.remedy.ru.empty(), passed) << f.id << " " << VerdictName(f.verdict);
  EXPECT_EQ(f.remedy.en.empty(), passed) << f.id << " " << VerdictName(f.verdict);
  EXPECT_EQ(f.reason.empty(), passed) << f.id << " " << VerdictName(f.verdict);
}

// Per-drive and per-database checks take their suffix from the healthy facts, and the list fixes
// the exact order, which follows stage order except that engine.network, engine.firewall and
// engine.version come after the database object checks.
TEST(Rules, AHealthyRunListsEveryCheckInStageOrderAndPassesThem) {
  const std::vector<Finding> findings = EvaluateFindings(HealthyRun());
  // clang-format off
  const std::vector<std::string> expected = {
      "system.windows", "system.drive.C", "system.drive.D",
      "engine.installed", "engine.running", "engine.autostart", "engine.login_mode",
      "install.server_folder", "install.client_folder", "install.config", "install.content.tav",
      "install.content.school", "install.media_control",
      "db.master", "db.exists.LumaroTav", "db.exists.LumaroSchool", "db.exists.LumaroSearch",
      "db.connect.LumaroTav", "db.connect.LumaroSchool", "db.connect.LumaroSearch",
      "db.owner.LumaroTav", "db.owner.LumaroSchool", "db.owner.LumaroSearch",
      "db.objects.func", "db.objects.proc", "db.objects.table",
      "engine.network", "engine.firewall", "engine.version",
      "db.state.LumaroTav", "db.state.LumaroSchool", "db.state.LumaroSearch",
      "db.size.LumaroTav", "db.size.LumaroSchool", "db.size.LumaroSearch",
      "db.backup.LumaroTav", "db.backup.LumaroSchool", "db.backup.LumaroSearch",
      "db.log.LumaroTav", "db.log.LumaroSchool", "db.log.LumaroSearch",
      "net.admin", "net.network", "net.internet", "net.ports", "net.proxy", "online.service"};
  // clang-format on
  EXPECT_EQ(Ids(findings), expected);
  // No check of a healthy run may warn, fail or be skipped.
  for (const Finding& f : findings) {
    EXPECT_TRUE(f.verdict == Verdict::Ok || f.verdict == Verdict::Info) << f.id << ": " << f.reason;
    ExpectTextsComplete(f);
  }
}

// One row of the rule table: the id looked up, the verdict expected, text that must appear, and
// the change applied to a fresh healthy run.
struct RuleCase {
  const char* id;
  Verdict verdict;
  const char* keyword;  // in what was observed or in the reason
  void (*change)(RunFacts&);
};

// No change, for rows that check the healthy verdict.
void Nothing(RunFacts&) {}

// Engine facts go back to defaults with installed false, so checks that need an installed engine
// report NotChecked with "not installed".
void EngineNotInstalled(RunFacts& r) {
  r.engine.facts = EngineFacts();
  r.engine.facts.installed = false;
}

// clang-format off
const RuleCase kRuleCases[] = {
    // system
    {"system.windows", Verdict::Info, "Windows 10 Pro 22H2, build 19045, 64-bit", &Nothing},
    {"system.windows", Verdict::Info, "XP Professional",
     [](RunFacts& r) {
       // With no structured windows value the rule falls back to versionText and still reports
       // Info quoting it.
       r.system.facts.windows.reset();
       r.system.facts.versionText = "Windows XP Professional Service Pack 2";
     }},
    {"system.windows", Verdict::NotChecked, "the system stage did not run",
     [](RunFacts& r) { r.system = {}; }},
    {"system.drives", Verdict::NotChecked, "list of drives", [](RunFacts& r) { r.system.facts.drives.reset(); }},
    {"system.drive.C", Verdict::Ok, "48.8 GiB free of 97.7 GiB (50 %)", &Nothing},
    {"system.drive.C", Verdict::Error, "less than 500 MiB",
     [](RunFacts& r) { (*r.system.facts.drives)[0].freeMiB = 499; }},
    {"system.drive.C", Verdict::Warning, "less than 2 GiB",
     [](RunFacts& r) { (*r.system.facts.drives)[0].freeMiB = 500; }},
    {"system.drive.C", Verdict::Warning, "less than 2 GiB",
     [](RunFacts& r) { (*r.system.facts.drives)[0] = {"C:\\", 4000, 2047, true}; }},
    {"system.drive.C", Verdict::Warning, "less than 10 % of the drive",
     [](RunFacts& r) { (*r.system.facts.drives)[0].freeMiB = 9999; }},
    {"system.drive.C", Verdict::Ok, "2 GiB free of 20 GiB (10 %)",
     [](RunFacts& r) { (*r.system.facts.drives)[0] = {"C:\\", 20480, 2048, true}; }},
    {"system.drive.C", Verdict::NotChecked, "could not be read",
     [](RunFacts& r) { (*r.system.facts.drives)[0] = {"C:\\", 0, 0, false}; }},
    {"system.drive.C", Verdict::NotChecked, "drive C:\\ did not answer within 10 s",
     [](RunFacts& r) { (*r.system.facts.drives)[0] = {"C:\\", 0, 0, false, false}; }},
    // engine
    {"engine.installed", Verdict::Ok, "installed", &Nothing},
    {"engine.installed", Verdict::Error, "not installed", &EngineNotInstalled},
    {"engine.installed", Verdict::NotChecked, "the engine stage did not run", [](RunFacts& r) { r.engine = {}; }},
    {"engine.running", Verdict::Ok, "Running", &Nothing},
    {"engine.running", Verdict::Error, "Stop",
     [](RunFacts& r) {
       // A stopped engine is an Error, and its state text appears in what was observed.
       r.engine.facts.running = false;
       r.engine.facts.state = "Stop";
     }},
    {"engine.running", Verdict::NotChecked, "not installed", &EngineNotInstalled},
    {"engine.autostart", Verdict::Ok, "automatic", &Nothing},
    {"engine.autostart", Verdict::Warning, "does not start", [](RunFacts& r) { r.engine.facts.autoStart = false; }},
    {"engine.autostart", Verdict::NotChecked, "not installed", &EngineNotInstalled},
    {"engine.login_mode", Verdict::Ok, "Mixed", &Nothing},
    {"engine.login_mode", Verdict::Error, "SQL Server login",
     [](RunFacts& r) {
       // When only Windows logins are allowed the check is an Error whose text mentions the login
       // kind needed.
       r.engine.facts.sqlLoginsAllowed = false;
       r.engine.facts.loginModeText = "Windows Authentication";
     }},
    {"engine.login_mode", Verdict::NotChecked, "could not be read",
     [](RunFacts& r) {
       // An unknown login mode is NotChecked rather than failed.
       r.engine.facts.sqlLoginsAllowed.reset();
       r.engine.facts.loginModeText = "Error";
     }},
    {"engine.login_mode", Verdict::NotChecked, "not installed", &EngineNotInstalled},
    // installation
    {"install.server_folder", Verdict::Ok, "C:\\Lumaro\\Server", &Nothing},
    {"install.server_folder", Verdict::Error, "does not exist",
     [](RunFacts& r) { r.installation.facts.server->found = false; }},
    {"install.server_folder", Verdict::Error, "no folder was given",
     [](RunFacts& r) { r.installation.facts.server = FolderFacts{"", false}; }},
    {"install.server_folder", Verdict::NotChecked, "stopped with an error before this check: Access is denied.",
     [](RunFacts& r) {
       // The stage failed and its facts are empty, so the folder check is NotChecked and quotes
       // the stage error verbatim.
       r.installation.state = StageState::Error;
       r.installation.error = "Access is denied.";
       r.installation.facts = {};
       // clang-format on
     }},
    {"install.client_folder", Verdict::Ok, "C:\\Lumaro\\Client", &Nothing},
    {"install.client_folder", Verdict::Error, "does not exist",
     [](RunFacts& r) { r.installation.facts.client->found = false; }},
    {"install.config", Verdict::Ok, "C:\\Lumaro\\Server\\DbEngine.ini", &Nothing},
    {"install.config", Verdict::Error, "not found", [](RunFacts& r) { r.installation.facts.configFound = false; }},
    {"install.config", Verdict::NotChecked, "server folder was not found",
     [](RunFacts& r) {
       // The config check depends on the server folder: with the folder missing and no config
       // result it is skipped, naming the folder.
       r.installation.facts.server->found = false;
       r.installation.facts.configFound.reset();
     }},
    {"install.content.tav", Verdict::Ok, "D:\\Content", &Nothing},
    {"install.content.tav", Verdict::Error, "names no folder",
     [](RunFacts& r) {
       // An empty content path is an Error of its own, apart from a path that does not exist.
       r.installation.facts.tavContent = ContentFacts{"", false, std::nullopt};
     }},
    {"install.content.tav", Verdict::Error, "does not exist",
     [](RunFacts& r) { r.installation.facts.tavContent->exists = false; }},
    {"install.content.tav", Verdict::Warning, "less than 2 GiB",
     [](RunFacts& r) { r.installation.facts.tavContent->freeBytes = 2047ull * 1024 * 1024; }},
    {"install.content.tav", Verdict::NotChecked, "DbEngine.ini was not found",
     [](RunFacts& r) {
       // Without the config file the content location is unknown, so the check is skipped, naming
       // the file.
       r.installation.facts.configFound = false;
       r.installation.facts.tavContent.reset();
     }},
    {"install.content.school", Verdict::Ok, "E:\\School", &Nothing},
    {"install.content.school", Verdict::Warning, "less than 2 GiB",
     [](RunFacts& r) { r.installation.facts.schoolContent->freeBytes = 100 * 1024 * 1024; }},
    {"install.media_control", Verdict::Ok, "axTavMedia.ocx", &Nothing},
    {"install.media_control", Verdict::Error, "not registered",
     [](RunFacts& r) { r.installation.facts.mediaControl = MediaControlState::NotRegistered; }},
    {"install.media_control", Verdict::Error, "C:\\Lumaro\\Client\\axTavMedia.ocx",
     [](RunFacts& r) { r.installation.facts.mediaControl = MediaControlState::FileMissing; }},
    {"install.media_control", Verdict::NotChecked, "client folder was not found",
     [](RunFacts& r) {
       // The media control check depends on the client folder in the same way the config check
       // depends on the server folder.
       r.installation.facts.client->found = false;
       r.installation.facts.mediaControl.reset();
     }},
    // databases
    {"db.master", Verdict::Ok, "connected", &Nothing},
    {"db.master", Verdict::Error, "Login failed for user 'sa'",
     [](RunFacts& r) {
       // Master login failed with no slots or object facts; the login error is quoted in the
       // finding.
       r.database.facts = {CheckOutcome{false, "Login failed for user 'sa'."}, {}, {}};
     }},
    {"db.master", Verdict::NotChecked, "the SQL Server engine is not running",
     [](RunFacts& r) {
       // With the engine not running, not installed or its stage not run, the master check blames
       // the engine's state instead of a login failure.
       r.engine.facts.running = false;
       r.database.facts = {};
     }},
    {"db.master", Verdict::NotChecked, "the SQL Server engine is not installed",
     [](RunFacts& r) {
       EngineNotInstalled(r);
       r.database.facts = {};
     }},
    {"db.master", Verdict::NotChecked, "the engine stage did not run",
     [](RunFacts& r) {
       r.engine = {};
       r.database.facts = {};
     }},
    {"db.master", Verdict::NotChecked, "the database stage did not run", [](RunFacts& r) { r.database = {}; }},
    {"db.exists.LumaroTav", Verdict::Ok, "exists", &Nothing},
    {"db.exists.LumaroTav", Verdict::Error, "no database of this name",
     [](RunFacts& r) { r.database.facts.slots[0].exists = false; }},
    {"db.exists.LumaroTav", Verdict::NotChecked, "login to master as SA failed",
     [](RunFacts& r) {
       // Even with no slots, the per-name id still appears as NotChecked, so database names come
       // from the installation facts, not from the slots.
       r.database.facts = {CheckOutcome{false, "Login failed"}, {}, {}};
     }},
    {"db.connect.LumaroTav", Verdict::Ok, "connected", &Nothing},
    {"db.connect.LumaroTav", Verdict::Error, "Cannot open database",
     [](RunFacts& r) {
       // A failed connect is an Error quoting the connection error.
       r.database.facts.slots[0].connect = CheckOutcome{false, "Cannot open database \"LumaroTav\""};
     }},
    {"db.connect.LumaroTav", Verdict::NotChecked, "the database does not exist",
     [](RunFacts& r) {
       // A database that does not exist skips its connect check.
       r.database.facts.slots[0].exists = false;
       r.database.facts.slots[0].connect.reset();
     }},
    {"db.owner.LumaroSchool", Verdict::Ok, "owned by the product", &Nothing},
    {"db.owner.LumaroSchool", Verdict::Error, "owned by another login",
     [](RunFacts& r) { r.database.facts.slots[1].ownedByProduct = false; }},
    {"db.owner.LumaroSchool", Verdict::NotChecked, "the database does not exist",
     [](RunFacts& r) {
       // The same skip holds for the owner check of the second slot.
       r.database.facts.slots[1].exists = false;
       r.database.facts.slots[1].ownedByProduct.reset();
     }},
    {"db.owner.LumaroSearch", Verdict::NotChecked, "the database stage stopped with an error before this check: boom",
     [](RunFacts& r) {
       // Dropping the last slot after a stage error leaves that database without facts, so its
       // owner check quotes the stage error.
       r.database.state = StageState::Error;
       r.database.error = "boom";
       r.database.facts.slots.pop_back();
     }},
    {"db.exists", Verdict::NotChecked, "DbEngine.ini was not found in the server folder, so the database names",
     [](RunFacts& r) { r.installation.facts.configFound = false; }},
    {"db.connect", Verdict::NotChecked, "the server folder was not found, so the database names",
     [](RunFacts& r) {
       // With the server folder missing no database names are known, so each per-database check
       // appears once without a name and says why.
       r.installation.facts.server->found = false;
       r.installation.facts.configFound.reset();
     }},
    {"db.owner", Verdict::NotChecked, "the installation stage did not run", [](RunFacts& r) { r.installation = {}; }},
    {"db.objects.func", Verdict::Ok, "none missing", &Nothing},
    {"db.objects.func", Verdict::Warning, "7: f1, f2, f3, f4, f5, …",
     [](RunFacts& r) {
       // Seven names are given but only five are shown after the count, followed by an ellipsis.
       r.database.facts.objects[0].missingCount = 7;
       r.database.facts.objects[0].firstMissing = {"f1", "f2", "f3", "f4", "f5", "f6", "f7"};
     }},
    {"db.objects.func", Verdict::Error, "Invalid object name 'sysobjects'",
     [](RunFacts& r) {
       // A failed object query is an Error quoting the query's message.
       r.database.facts.objects[0].state = ObjectListState::QueryFailed;
       r.database.facts.objects[0].reason = "Invalid object name 'sysobjects'";
     }},
    {"db.objects.func", Verdict::NotChecked, "no reference list DBObjects_Func.txt in the current folder",
     [](RunFacts& r) { r.database.facts.objects[0].state = ObjectListState::NoReferenceList; }},
    {"db.objects.func", Verdict::NotChecked, "no connection",
     [](RunFacts& r) { r.database.facts.objects[0].state = ObjectListState::NoConnection; }},
    {"db.objects.func", Verdict::NotChecked, "login to master as SA failed",
     [](RunFacts& r) {
       // Object checks are skipped too when the master login fails.
       r.database.facts = {CheckOutcome{false, "Login failed"}, {}, {}};
     }},
    {"db.objects.proc", Verdict::Warning, "2 procedures of the database are not in DBObjects_Proc.txt",
     [](RunFacts& r) {
       // The warning for procedures names the reference file they are compared with.
       r.database.facts.objects[1].missingCount = 2;
       r.database.facts.objects[1].firstMissing = {"p1", "p2"};
     }},
    {"db.objects.table", Verdict::NotChecked, "DBObjects_Table.txt",
     [](RunFacts& r) { r.database.facts.objects[2].state = ObjectListState::NoReferenceList; }},
    // network and online
    {"net.admin", Verdict::Ok, "elevated", &Nothing},
    {"net.admin", Verdict::Ok, "member of Administrators", [](RunFacts& r) { r.network.facts.elevated.reset(); }},
    {"net.admin", Verdict::Warning, "not a member", [](RunFacts& r) { r.network.facts.admin = false; }},
    {"net.admin", Verdict::Warning, "not elevated", [](RunFacts& r) { r.network.facts.elevated = false; }},
    {"net.admin", Verdict::NotChecked, "the network stage did not run", [](RunFacts& r) { r.network = {}; }},
    {"net.network", Verdict::Ok, "present", &Nothing},
    {"net.network", Verdict::Error, "no network", [](RunFacts& r) { r.network.facts.networkPresent = false; }},
    {"net.internet", Verdict::Ok, "LAN", &Nothing},
    {"net.internet", Verdict::Warning, "no internet connection", [](RunFacts& r) { r.network.facts.internet = false; }},
    {"net.ports", Verdict::Info, "42424 Open, 42425 Close", &Nothing},
    {"net.proxy", Verdict::Info, "direct", &Nothing},
    {"net.proxy", Verdict::Info, "proxy.school:3128, user teacher, authorization yes",
     [](RunFacts& r) { r.network.facts.proxy = ProxyFacts{true, "proxy.school", 3128, "teacher", true, ""}; }},
    {"net.proxy", Verdict::NotChecked, "Invalid column name 'DataValue'",
     [](RunFacts& r) {
       // With proxy facts absent, the proxy check is NotChecked and takes its reason from the
       // online facts.
       r.network.facts.proxy.reset();
       r.network.facts.online = OnlineFacts{OnlineState::SettingsUnreadable, "", "Invalid column name 'DataValue'"};
     }},
    {"online.service", Verdict::Ok, "http://online.lumaro.example/ol/", &Nothing},
    {"online.service", Verdict::Error, "407 Proxy Authentication Required",
     [](RunFacts& r) {
       // An unreachable service is an Error quoting the failure text, with the address kept in the
       // facts.
       r.network.facts.online = OnlineFacts{OnlineState::Unreachable, "http://online.lumaro.example/ol/",
                                            "407 Proxy Authentication Required"};
     }},
    {"online.service", Verdict::NotChecked, "no service address in the product database",
     [](RunFacts& r) {
       // No address means NotChecked, not an Error.
       r.network.facts.online = OnlineFacts{OnlineState::NoAddress, "", ""};
     }},
    {"online.service", Verdict::NotChecked, "could not be read from the product database: Timeout expired",
     [](RunFacts& r) {
       // Unreadable settings quote the read error in the reason.
       r.network.facts.online = OnlineFacts{OnlineState::SettingsUnreadable, "", "Timeout expired"};
     }},
    {"online.service", Verdict::NotChecked, "the product database was not reached",
     [](RunFacts& r) {
       // With neither proxy nor online facts, onlineSkippedBecause supplies the reason.
       r.network.facts.proxy.reset();
       r.network.facts.online.reset();
       r.network.facts.onlineSkippedBecause = "the product database was not reached";
     }},
    {"online.service", Verdict::NotChecked, "the network stage stopped with an error before this check: Unknown error",
     [](RunFacts& r) {
       // A network stage error is reported for the online check whose facts are missing.
       r.network.state = StageState::Error;
       r.network.error = "Unknown error";
       r.network.facts.online.reset();
     }},
};

TEST(Rules, EachRuleTurnsItsFactsIntoTheVerdictAndSaysWhy) {
  for (const RuleCase& c : kRuleCases) {
    RunFacts run = HealthyRun();
    c.change(run);
    const std::vector<Finding> findings = EvaluateFindings(run);
    const Finding* f = Find(findings, c.id);
    ASSERT_NE(f, nullptr) << c.id << " / " << c.keyword;
    EXPECT_EQ(VerdictName(f->verdict), std::string(VerdictName(c.verdict))) << c.id << " / " << c.keyword;
    const std::string said = f->observed + " | " + f->reason;
    EXPECT_NE(said.find(c.keyword), std::string::npos) << c.id << ": " << said;
    ExpectTextsComplete(*f);
  }
}

// missingCount is shown as given even when firstMissing holds fewer names, and at most five names
// follow it: 40 missing with seven names gives "40: t1, t2, t3, t4, t5, …".
TEST(Rules, ObjectNamesShownStopAtTheBound) {
  RunFacts run = HealthyRun();
  run.database.facts.objects[2].missingCount = 40;
  run.database.facts.objects[2].firstMissing = {"t1", "t2", "t3", "t4", "t5", "t6", "t7"};
  const std::vector<Finding> findings = EvaluateFindings(run);
  const Finding* f = Find(findings, "db.objects.table");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->observed, "40: t1, t2, t3, t4, t5, …");
}

// A run the window closed at once: every check is there, none checked, each
// saying which stage did not run.
TEST(Rules, NothingRunEveryCheckNamesItsStage) {
  // RunFacts{} leaves every stage not run, so no drive or database names are known and each
  // per-drive or per-database check appears once under its base id.
  const std::vector<Finding> findings = EvaluateFindings(RunFacts{});
  // clang-format off
  const std::vector<std::string> expected = {
      "system.windows", "system.drives", "engine.installed", "engine.running", "engine.autostart",
      "engine.login_mode", "install.server_folder", "install.client_folder", "install.config",
      "install.content.tav", "install.content.school", "install.media_control", "db.master", "db.exists",
      "db.connect", "db.owner", "db.objects.func", "db.objects.proc", "db.objects.table", "engine.network",
      "engine.firewall", "engine.version", "db.state", "db.size", "db.backup", "db.log", "net.admin",
      "net.network", "net.internet", "net.ports", "net.proxy", "online.service"};
  // clang-format on
  EXPECT_EQ(Ids(findings), expected);
  // clang-format off
  const std::pair<const char*, const char*> stageOf[] = {
      {"engine.network", "database"}, {"engine.firewall", "database"}, {"engine.version", "database"},
      {"db.state", "installation"}, {"db.size", "installation"}, {"db.backup", "installation"},
      {"db.log", "installation"},
      {"system.", "system"},      {"engine.", "engine"},   {"install.", "installation"}, {"db.exists", "installation"},
      {"db.connect", "installation"}, {"db.owner", "installation"}, {"db.", "database"},
      {"net.", "network"},        {"online.", "network"}};
  // clang-format on
  for (const Finding& f : findings) {
    // Every check of an empty run is NotChecked.
    EXPECT_EQ(f.verdict, Verdict::NotChecked) << f.id;
    std::string stage;
    // The first matching prefix wins, because stage is set only while still empty, so the specific
    // entries listed first decide: engine.network blames the database stage while other engine ids
    // blame the engine stage.
    for (const auto& [prefix, name] : stageOf) {
      // rfind from position 0 succeeds only at the start, so this is a prefix test.
      if (stage.empty() && f.id.rfind(prefix, 0) == 0) stage = name;
    }
    // An id matching no prefix leaves stage empty, and the search for "the  stage did not run"
    // then fails the test.
    EXPECT_NE(f.reason.find("the " + stage + " stage did not run"), std::string::npos) << f.id << ": " << f.reason;
    ExpectTextsComplete(f);
  }
}

// A stage error affects only checks whose facts are missing: installed keeps its fact and passes,
// while the three checks whose facts were reset quote the error verbatim.
TEST(Rules, AStageStoppedByAnErrorNamesTheErrorForTheChecksItDidNotReach) {
  RunFacts run = HealthyRun();
  run.engine.state = StageState::Error;
  run.engine.error = "Registry access failed";
  run.engine.facts.autoStart.reset();
  run.engine.facts.running.reset();
  run.engine.facts.sqlLoginsAllowed.reset();
  run.engine.facts.loginModeText.reset();
  const std::vector<Finding> findings = EvaluateFindings(run);
  EXPECT_EQ(Find(findings, "engine.installed")->verdict, Verdict::Ok);
  for (const char* id : {"engine.running", "engine.autostart", "engine.login_mode"}) {
    const Finding* f = Find(findings, id);
    ASSERT_NE(f, nullptr) << id;
    EXPECT_EQ(f->verdict, Verdict::NotChecked) << id;
    EXPECT_EQ(f->reason, "the engine stage stopped with an error before this check: Registry access failed") << id;
  }
}

// The third slot now repeats the first name, so that database gets one set of checks judged by the
// first slot's facts, and the name that slot held before is gone.
TEST(Rules, EachDatabaseOnceEvenWhenSlotsShareItsName) {
  RunFacts run = HealthyRun();
  run.installation.facts.dbName4 = "LumaroTav";
  run.database.facts.slots[2].name = "LumaroTav";
  run.database.facts.slots[2].exists = false;  // the first slot's facts speak for the name
  const std::vector<Finding> findings = EvaluateFindings(run);
  std::set<std::string> ids;
  // insert returns false on a repeat, so any id seen twice fails.
  for (const Finding& f : findings) EXPECT_TRUE(ids.insert(f.id).second) << "twice: " << f.id;
  EXPECT_EQ(Find(findings, "db.exists.LumaroTav")->verdict, Verdict::Ok);
  EXPECT_EQ(Find(findings, "db.exists.LumaroSearch"), nullptr);
}

// A name holding %s and % appears literally in the id, the title and the remedy's statement, with
// no placeholder expanded.
TEST(Rules, TheDatabaseNameStandsInTitleAndRemedyAsGiven) {
  RunFacts run = HealthyRun();
  run.installation.facts.dbName5 = "School %s 100%";
  run.database.facts.slots[1].name = "School %s 100%";
  run.database.facts.slots[1].ownedByProduct = false;
  const std::vector<Finding> findings = EvaluateFindings(run);
  const Finding* f = Find(findings, "db.owner.School %s 100%");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->title.en, "Database School %s 100% is owned by the Lumaro login");
  EXPECT_NE(f->remedy.en.find("USE [School %s 100%]; EXEC sp_changedbowner 'Lumaro'"), std::string::npos);
}

// Errors and warnings are always named, even at zero, the not-checked count only when above zero,
// and Ok and Info are not counted.
TEST(CountsLine, CountsErrorsAndWarningsAndWhatWasNotChecked) {
  // Seven default findings, each given its verdict by index.
  std::vector<Finding> findings(7);
  findings[0].verdict = findings[1].verdict = Verdict::Error;
  findings[2].verdict = Verdict::Warning;
  findings[3].verdict = findings[4].verdict = Verdict::Ok;
  findings[5].verdict = Verdict::Info;
  findings[6].verdict = Verdict::NotChecked;
  EXPECT_EQ(CountsLine(findings), "Ошибок: 2, предупреждений: 1, не проверено: 1");
  findings.pop_back();
  EXPECT_EQ(CountsLine(findings), "Ошибок: 2, предупреждений: 1");
  EXPECT_EQ(CountsLine({}), "Ошибок: 0, предупреждений: 0");
}

}  // namespace
}  // namespace lmr
