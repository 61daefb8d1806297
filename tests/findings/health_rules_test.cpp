// The engine's and the databases' health findings: each rule's verdict, what
// it says, and the remedy naming the tools of the engine's generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "findings/rules.h"
#include "run_facts_samples.h"

namespace lmr {
namespace {

// One expected finding: change spoils HealthyRun, and keyword is searched for in observed and
// reason joined together.
struct HealthCase {
  const char* id;
  Verdict verdict;
  const char* keyword;  // in what was observed or in the reason
  const char* remedy;   // in the English remedy; null: none expected
  void (*change)(RunFacts&);
};

// Returns the second health entry, which the cases treat as LumaroSchool; it is kept in step with
// slots[1].
DatabaseHealthFacts& School(RunFacts& r) { return r.database.facts.health[1]; }
void Version(RunFacts& r, const char* version, const char* level, const char* edition) {
  // Records an answered version query: the value is set and the error text is empty.
  r.database.facts.version = QueryAnswer<ServerVersionFacts>{ServerVersionFacts{version, level, edition}, ""};
}
// Data and log in KiB.
void Files(RunFacts& r, std::int64_t dataKiB, std::int64_t logKiB) {
  // Sizes are held in 8 KiB units, so the KiB given here are divided by 8: 4096 KiB becomes 512.
  School(r).files = QueryAnswer<DatabaseFilesFacts>{DatabaseFilesFacts{dataKiB / 8, logKiB / 8}, ""};
}
// Returns the first profile in which the firewall is on; the dereference relies on HealthyRun
// having firewall facts.
FirewallProfileFacts& Profile(RunFacts& r) { return r.database.facts.firewall->onProfiles[0]; }

// Each rule's first case is the untouched healthy run, which must pass.
const HealthCase kCases[] = {
    // engine.network
    {"engine.network", Verdict::Ok, "MSSQLSERVER: TCP/IP on, port 1433; protocols: tcp, np", nullptr, [](RunFacts&) {}},
    {"engine.network", Verdict::Warning, "other computers cannot connect", "Server Network Utility",
     [](RunFacts& r) {
       // Named pipes only with TCP off, so other computers cannot connect and the remedy names the
       // older tool.
       r.database.facts.engineNetwork->protocols = {"np"};
       r.database.facts.engineNetwork->tcpEnabled = false;
     }},
    {"engine.network", Verdict::Warning, "protocols: none", "svrnetcn.exe",
     [](RunFacts& r) {
       // No protocol at all: the observed text lists none, and the remedy names that tool's
       // program.
       r.database.facts.engineNetwork->protocols = {};
       r.database.facts.engineNetwork->tcpEnabled = false;
     }},
    {"engine.network", Verdict::Warning, "SQLEXPRESS: TCP/IP off", "SQL Server Configuration Manager",
     [](RunFacts& r) {
       // A later engine with an empty network record for SQLEXPRESS leaves TCP off. Registered and
       // not sql2000, it gets the newer tool in its remedy.
       Version(r, "10.50.1600.1", "RTM", "Express Edition");
       auto& n = *r.database.facts.engineNetwork;
       n = EngineNetworkFacts{};
       n.instance = "SQLEXPRESS";
       n.registered = true;
       n.sql2000 = false;
     }},
    {"engine.network", Verdict::NotChecked, "the databases are on DBHOST, not on this computer", nullptr,
     [](RunFacts& r) {
       // With the databases on another computer, this machine's network and firewall settings say
       // nothing about them, so the rule waits.
       r.database.facts.otherComputer = "DBHOST";
       r.database.facts.engineNetwork.reset();
       r.database.facts.firewall.reset();
     }},
    {"engine.network", Verdict::NotChecked, "no network settings of the instance MSSQLSERVER", nullptr,
     [](RunFacts& r) { r.database.facts.engineNetwork->registered = false; }},
    // engine.firewall
    {"engine.firewall", Verdict::Ok, "port 1433 or program allowed in", nullptr, [](RunFacts&) {}},
    {"engine.firewall", Verdict::Ok, "off", nullptr,
     [](RunFacts& r) { r.database.facts.firewall->onProfiles.clear(); }},
    {"engine.firewall", Verdict::Warning, "neither the engine's port 1433 nor its program",
     "netsh firewall add portopening protocol=TCP port=1433", [](RunFacts& r) { Profile(r).portOpen = false; }},
    {"engine.firewall", Verdict::Warning, "on (StandardProfile); port 1500 closed",
     "netsh advfirewall firewall add rule name=\"SQL Server\" dir=in action=allow protocol=TCP localport=1500",
     [](RunFacts& r) {
       // The newer firewall kind and a non-default port switch the remedy to advfirewall, taking
       // the port from the engine's network facts.
       r.database.facts.firewall->kind = FirewallPolicyKind::Vista;
       r.database.facts.engineNetwork->tcpPort = 1500;
       Profile(r).portOpen = false;
     }},
    {"engine.firewall", Verdict::Warning, "allows no exceptions", "Don't allow exceptions",
     [](RunFacts& r) { Profile(r).exceptionsAllowed = false; }},
    {"engine.firewall", Verdict::Info, "no Windows Firewall settings", nullptr,
     [](RunFacts& r) { r.database.facts.firewall = FirewallFacts{}; }},
    // engine.version
    {"engine.version", Verdict::Ok, "8.00.2039 SP4, Desktop Engine", nullptr, [](RunFacts&) {}},
    {"engine.version", Verdict::Warning, "below SP3a: exposed to the Slammer worm", "Service Pack 4",
     [](RunFacts& r) { Version(r, "8.00.194", "RTM", "Desktop Engine"); }},
    {"engine.version", Verdict::Warning, "SQL Server 2000 below SP4, the last service pack", "KB884525",
     [](RunFacts& r) { Version(r, "8.00.760", "SP3", "Standard Edition"); }},
    {"engine.version", Verdict::Ok, "10.50.1600.1 RTM, Express Edition", nullptr,
     [](RunFacts& r) { Version(r, "10.50.1600.1", "RTM", "Express Edition"); }},
    {"engine.version", Verdict::NotChecked, "did not say its version: Timeout expired", nullptr,
     [](RunFacts& r) {
       // The query gave no value but an error, which the finding quotes.
       r.database.facts.version = QueryAnswer<ServerVersionFacts>{std::nullopt, "Timeout expired"};
     }},
    {"engine.version", Verdict::NotChecked, "the login to master as SA failed", nullptr,
     [](RunFacts& r) {
       // Without the SA login no version is read, so the rule names the failed login rather than a
       // missing answer.
       r.database.facts.master = CheckOutcome{false, "Login failed for user 'SA'."};
       r.database.facts.version.reset();
     }},
    // db.state.<name>
    {"db.state.LumaroSchool", Verdict::Ok, "ONLINE", nullptr, [](RunFacts&) {}},
    {"db.state.LumaroSchool", Verdict::Error, "SUSPECT", "RESTORE DATABASE [LumaroSchool]",
     [](RunFacts& r) { School(r).status->value->status = "SUSPECT"; }},
    {"db.state.LumaroSchool", Verdict::Error, "OFFLINE", "ALTER DATABASE [LumaroSchool] SET ONLINE",
     [](RunFacts& r) { School(r).status->value->status = "OFFLINE"; }},
    {"db.state.LumaroSchool", Verdict::Error, "not online", "in Management Studio (sqlcmd -E) as SA run RESTORE",
     [](RunFacts& r) {
       // The same non-online state under a later engine gets the generic "not online" wording, and
       // the remedy uses sqlcmd.
       Version(r, "9.00.5000.00", "SP4", "Express Edition");
       School(r).status->value->status = "EMERGENCY";
     }},
    {"db.state.LumaroSchool", Verdict::Error, "RECOVERING", "Wait for the database's recovery to end",
     [](RunFacts& r) { School(r).status->value->status = "RECOVERING"; }},
    {"db.state.LumaroSchool", Verdict::NotChecked, "the state query failed: Invalid object name", nullptr,
     [](RunFacts& r) {
       School(r).status = QueryAnswer<DatabaseStatusFacts>{std::nullopt, "Invalid object name"};
     }},
    {"db.state.LumaroSchool", Verdict::NotChecked, "the database does not exist", nullptr,
     [](RunFacts& r) {
       // Slots and health entries go in step: with the slot marked missing and its health entry
       // dropped, the rule reports that the database does not exist.
       r.database.facts.slots[1].exists = false;
       r.database.facts.health.erase(r.database.facts.health.begin() + 1);
     }},
    // db.size.<name>: the edition's limit on the data
    {"db.size.LumaroSchool", Verdict::Ok, "500 MiB of 2 GiB (24 %); log 15 MiB", nullptr, [](RunFacts&) {}},
    {"db.size.LumaroSchool", Verdict::Warning, "1.7 GiB of 2 GiB (85 %)", "DBCC SHRINKDATABASE ([LumaroSchool])",
     [](RunFacts& r) { Files(r, 1782584, 4096); }},
    {"db.size.LumaroSchool", Verdict::Error, "1.9 GiB of 2 GiB (95 %)", "10 GB",
     [](RunFacts& r) { Files(r, 2000000, 4096); }},
    {"db.size.LumaroSchool", Verdict::Warning, "3.5 GiB of 4 GiB (87 %)", "Management Studio",
     [](RunFacts& r) {
       // This version's Express edition raises the data limit to 4 GiB.
       Version(r, "10.0.5500.0", "SP3", "Express Edition");
       // 3670016 KiB is 3.5 GiB, or 87.5 % of 4 GiB, shown as 87 %. Like 1782584 KiB (1.7 GiB, 85
       // % of 2 GiB), it is a Warning, while 2000000 KiB (95 %) is an Error.
       Files(r, 3670016, 4096);
     }},
    {"db.size.LumaroSchool", Verdict::Ok, "3.5 GiB of 10 GiB (35 %)", nullptr,
     [](RunFacts& r) {
       // With Advanced Services at this version the limit is 10 GiB, so the same 3.5 GiB is only
       // 35 % and passes.
       Version(r, "10.50.6000.34", "SP3", "Express Edition with Advanced Services");
       Files(r, 3670016, 4096);
     }},
    {"db.size.LumaroSchool", Verdict::Info, "Standard Edition sets no limit", nullptr,
     [](RunFacts& r) {
       // Standard Edition sets no limit, so the rule only informs.
       Version(r, "8.00.2039", "SP4", "Standard Edition");
       Files(r, 3670016, 4096);
     }},
    {"db.size.LumaroSchool", Verdict::Info, "data 500 MiB; log 15 MiB", nullptr,
     [](RunFacts& r) { r.database.facts.version.reset(); }},
    // db.backup.<name>
    {"db.backup.LumaroSchool", Verdict::Ok, "full: 2026-12-12 03:00 (20 hours ago); log: never", nullptr,
     [](RunFacts&) {}},
    {"db.backup.LumaroSchool", Verdict::Error, "msdb records no full backup",
     "osql -E -Q \"BACKUP DATABASE [LumaroSchool]",
     [](RunFacts& r) { School(r).backups->value->fullAgeHours.reset(); }},
    {"db.backup.LumaroSchool", Verdict::Error, "(31 days ago)", "Enterprise Manager",
     [](RunFacts& r) { School(r).backups->value->fullAgeHours = 31 * 24; }},
    {"db.backup.LumaroSchool", Verdict::Error, "no full backup in 30 days", "Enterprise Manager",
     [](RunFacts& r) { School(r).backups->value->fullAgeHours = 30 * 24; }},
    {"db.backup.LumaroSchool", Verdict::Warning, "(7 days ago)", "Enterprise Manager",
     [](RunFacts& r) { School(r).backups->value->fullAgeHours = 7 * 24; }},
    {"db.backup.LumaroSchool", Verdict::Warning, "no full backup in 7 days", "sqlcmd -E -Q",
     [](RunFacts& r) {
       // A later generation makes the backup remedy use sqlcmd. Across the cases each bound counts
       // once reached: 7 days is already a Warning and 30 days already an Error.
       Version(r, "11.0.7001.0", "SP4", "Express Edition");
       School(r).backups->value->fullAgeHours = 8 * 24;
     }},
    {"db.backup.LumaroSchool", Verdict::NotChecked, "backup history could not be read: SELECT permission denied",
     nullptr,
     [](RunFacts& r) {
       // With the history unreadable, the rule quotes the query's error.
       School(r).backups = QueryAnswer<BackupFacts>{std::nullopt, "SELECT permission denied"};
     }},
    // db.log.<name>
    {"db.log.LumaroSchool", Verdict::Ok, "SIMPLE recovery; log 15 MiB, data 500 MiB", nullptr, [](RunFacts&) {}},
    {"db.log.LumaroSchool", Verdict::Warning, "FULL recovery; log 3 GiB, data 500 MiB", "BACKUP LOG [LumaroSchool]",
     [](RunFacts& r) {
       // FULL recovery with a 3 GiB log beside 500 MiB of data (512000 KiB) and no log backup is a
       // Warning.
       School(r).status->value->recovery = "FULL";
       Files(r, 512000, 3 * 1024 * 1024);
     }},
    {"db.log.LumaroSchool", Verdict::Ok, "FULL recovery; log 3 GiB", nullptr,
     [](RunFacts& r) {
       School(r).status->value->recovery = "FULL";
       Files(r, 512000, 3 * 1024 * 1024);
       // A log backup 2 hours old turns the same large log into Ok.
       School(r).backups->value->logAgeHours = 2;
     }},
    {"db.log.LumaroSchool", Verdict::Warning, "not been in 7 days", "SET RECOVERY SIMPLE",
     [](RunFacts& r) {
       School(r).status->value->recovery = "FULL";
       Files(r, 512000, 3 * 1024 * 1024);
       // A log backup 8 days old counts as none in 7 days, so the remedy offers SIMPLE recovery.
       School(r).backups->value->logAgeHours = 8 * 24;
     }},
};

TEST(HealthRules, EachRuleTurnsItsFactsIntoTheVerdictAndSaysWhy) {
  for (const HealthCase& c : kCases) {
    RunFacts run = HealthyRun();
    c.change(run);
    const std::vector<Finding> findings = EvaluateFindings(run);
    // The loop keeps the last finding that has the id.
    const Finding* f = nullptr;
    for (const Finding& each : findings) {
      if (each.id == c.id) f = &each;
    }
    ASSERT_NE(f, nullptr) << c.id << " / " << c.keyword;
    EXPECT_EQ(VerdictName(f->verdict), std::string(VerdictName(c.verdict))) << c.id << " / " << c.keyword;
    const std::string said = f->observed + " | " + f->reason;
    EXPECT_NE(said.find(c.keyword), std::string::npos) << c.id << ": " << said;
    // Ok and Info count as passed and must carry no reason and no remedy in either language; every
    // other verdict must carry all three.
    const bool passed = c.verdict == Verdict::Ok || c.verdict == Verdict::Info;
    EXPECT_EQ(f->reason.empty(), passed) << c.id << ": " << f->reason;
    EXPECT_EQ(f->remedy.ru.empty(), passed) << c.id << " / " << c.keyword;
    EXPECT_EQ(f->remedy.en.empty(), passed) << c.id << " / " << c.keyword;
    // A null remedy skips the text check.
    if (c.remedy) EXPECT_NE(f->remedy.en.find(c.remedy), std::string::npos) << c.id << ": " << f->remedy.en;
  }
}

// Without a configuration the database names are unknown: one finding per
// rule, waiting for the installation stage.
TEST(HealthRules, WithoutAConfigurationOneFindingPerRuleSaysSo) {
  RunFacts run = HealthyRun();
  // No configuration and empty database facts leave the database names unknown, so each rule gives
  // one finding under its bare id.
  run.installation.facts.configFound = false;
  run.database.facts = DatabaseFacts{};
  const std::vector<Finding> findings = EvaluateFindings(run);
  for (const char* id : {"db.state", "db.size", "db.backup", "db.log", "engine.network", "engine.firewall"}) {
    const Finding* f = nullptr;
    for (const Finding& each : findings) {
      if (each.id == id) f = &each;
    }
    ASSERT_NE(f, nullptr) << id;
    EXPECT_EQ(f->verdict, Verdict::NotChecked) << id;
    // Each such finding names the configuration file it waits for.
    EXPECT_NE(f->reason.find("DbEngine.ini"), std::string::npos) << id << ": " << f->reason;
  }
}

}  // namespace
}  // namespace lmr
