// The health queries through unixODBC + FreeTDS to the TDS stand-in, as the
// database stage asks them on its SA connection: a database at 1.7 GB of
// MSDE's 2 GB, a suspect one and one never backed up become the findings
// they should; a health query that fails is a check not made, never an
// error of the stage, and the section stays as it was.
#include <gtest/gtest.h>

#include "database/bounded_connection.h"
#include "database/database_stage.h"
#include "database/engine_health.h"
#include "findings/rules.h"
#include "report_elements.h"
#include "scripted_prompt.h"
#include "stage/fake_progress_list.h"
#include "stage/page_captions.h"
#include "tds_standin_process.h"

namespace lmr {
namespace {

using test::TdsStandin;

// School: 1.7 GiB of data and a full backup 20 hours ago; Archive: suspect;
// Search: never backed up, full recovery with a log larger than its data.
std::string HealthFixture(const std::string& faults = "{}") {
  // The faults text becomes the value of the top-level "faults" key, so it must itself be a JSON
  // object; the default "{}" asks TdsStandin for no faults.
  return R"({"logins": {"sa": "", "Lumaro": "Brevanto"},
  "databases": [
    {"name": "master", "owner": "sa"},
    {"name": "School", "owner": "Lumaro", "data_kb": 1782584, "log_kb": 40960,
     "backups": {"full_hours_ago": 20}},
    {"name": "Archive", "owner": "Lumaro", "status": "SUSPECT", "backups": {"full_hours_ago": 200}},
    {"name": "Search", "owner": "Lumaro", "recovery": "FULL", "data_kb": 8192, "log_kb": 65536}],
  "faults": )" +
         faults + "}";
}

// What one run of the database stage against TdsStandin leaves: the XML it wrote, any exception
// text and the facts the findings are judged from.
struct HealthRun {
  std::string section;  // the report as written
  // The what() of an exception that left RunDatabaseStage; empty when the stage returned normally.
  std::string error;
  RunFacts facts;
};

// Runs the database stage once with three named databases on the given TdsStandin, then sets the
// installation facts by hand to match, since EvaluateFindings reads both parts of RunFacts.
HealthRun RunStageOn(TdsStandin& standin) {
  HealthRun run;
  InstallationResult in;
  in.ServerConfigFound = true;
  // All three servers are standin.Server(), so every health query for School, Archive and Search
  // reaches the same fixture.
  in.DbServer1 = in.DbServer5 = in.DbServer4 = standin.Server();
  in.DbName1 = "School";
  in.DbName5 = "Archive";
  in.DbName4 = "Search";
  test::FakeProgressList list;
  FillProgressList(list, DatabaseStepCaptions());
  int current = -1;
  test::ScriptedPrompt prompt({});
  std::unique_ptr<DbConnection> product;
  {
    // The block ends the writer and the progress steps before H.xml is read below.
    TTavXMLLogProvider writer("H.xml");
    ProgressSteps steps(list, "Complete", current);
    StageHost host{writer, steps, [](std::uint32_t) {}};
    // A throw from the stage is kept as text rather than failing here, so each test asserts on it
    // and the database state records it.
    try {
      RunDatabaseStage(host, true, in, &CreateBoundedOdbcConnection, prompt, product, run.facts.database.facts);
    } catch (const std::exception& e) {
      run.error = e.what();
    }
  }
  run.section = test::ReadAll("H.xml");
  run.facts.installation.state = StageState::Done;
  run.facts.installation.facts.configFound = true;
  run.facts.installation.facts.dbName1 = "School";
  run.facts.installation.facts.dbName5 = "Archive";
  run.facts.installation.facts.dbName4 = "Search";
  // Error only when the stage threw, so a refused health query that the stage absorbs still leaves
  // it Done.
  run.facts.database.state = run.error.empty() ? StageState::Done : StageState::Error;
  return run;
}

struct Expected {
  const char* id;
  Verdict verdict;
  const char* keyword;  // in what was observed or in the reason
};

// For each expected id, takes the last finding with that id, requires it to exist, compares
// verdicts by name so a failure prints readable names, and looks for the keyword in observed and
// reason joined by " | ".
void ExpectFindings(const RunFacts& facts, const std::vector<Expected>& expected) {
  const std::vector<Finding> findings = EvaluateFindings(facts);
  for (const Expected& e : expected) {
    const Finding* f = nullptr;
    for (const Finding& each : findings) {
      if (each.id == e.id) f = &each;
    }
    // ASSERT_NE leaves ExpectFindings at the first missing id, so later expectations go unchecked.
    ASSERT_NE(f, nullptr) << e.id;
    EXPECT_EQ(VerdictName(f->verdict), std::string(VerdictName(e.verdict))) << e.id << ": " << f->reason;
    EXPECT_NE((f->observed + " | " + f->reason).find(e.keyword), std::string::npos)
        << e.id << ": " << f->observed << " | " << f->reason;
  }
}

TEST(EngineHealth, TheStandinsDatabasesBecomeTheirFindings) {
  TdsStandin standin("health", HealthFixture());
  HealthRun run = RunStageOn(standin);
  ASSERT_EQ(run.error, "");
  // The statements TdsStandin received; the two searches show that the version query and a
  // per-database backupset query were sent.
  const std::string log = standin.Log();
  EXPECT_NE(log.find("SERVERPROPERTY('ProductVersion')"), std::string::npos) << log;
  EXPECT_NE(log.find("msdb..backupset WHERE database_name = N'Search'"), std::string::npos) << log;
  // Sizes divide KiB by 1024: School's 1782584 KiB is 1740.8 MiB, and 1782584 / 2097152 is 85 %, a
  // Warning. Search's 65536 KiB log (64 MiB) exceeds its 8 MiB data under FULL recovery. Archive's
  // full backup, 200 hours ago, is past seven days (168 hours).
  ExpectFindings(run.facts, {
                                {"engine.version", Verdict::Ok, "8.00.2039 SP4, Desktop Engine"},
                                {"db.state.School", Verdict::Ok, "ONLINE"},
                                {"db.state.Archive", Verdict::Error, "SUSPECT"},
                                {"db.state.Search", Verdict::Ok, "ONLINE"},
                                {"db.size.School", Verdict::Warning, "1.7 GiB of 2 GiB (85 %); log 40 MiB"},
                                {"db.size.Search", Verdict::Ok, "8 MiB of 2 GiB (0 %); log 64 MiB"},
                                {"db.backup.School", Verdict::Ok, "full: "},
                                {"db.backup.Archive", Verdict::Warning, "no full backup in 7 days"},
                                {"db.backup.Search", Verdict::Error, "msdb records no full backup"},
                                {"db.log.Search", Verdict::Warning, "FULL recovery; log 64 MiB, data 8 MiB"},
                                {"db.log.School", Verdict::Ok, "SIMPLE recovery"},
                            });
}

TEST(EngineHealth, AFailedHealthQueryIsACheckNotMadeAndTheSectionStaysAsItWas) {
  std::string sections[2];
  int n = 0;
  // The first pass has no faults; the second has TdsStandin refuse the query matching "backupset".
  for (const char* faults : {"{}", R"({"refuse": {"query": "backupset"}})"}) {
    TdsStandin standin("health_fault", HealthFixture(faults));
    HealthRun run = RunStageOn(standin);
    EXPECT_EQ(run.error, "") << faults;
    sections[n++] = run.section;
    // The fault-free pass only records the section to compare against.
    if (n == 1) continue;
    const std::vector<Finding> findings = EvaluateFindings(run.facts);
    for (const char* id : {"db.backup.School", "db.backup.Archive", "db.backup.Search"}) {
      const Finding* f = nullptr;
      for (const Finding& each : findings) {
        if (each.id == id) f = &each;
      }
      ASSERT_NE(f, nullptr) << id;
      // Each backup finding becomes NotChecked, with the driver's refusal text in its reason,
      // instead of an error for the stage.
      EXPECT_EQ(f->verdict, Verdict::NotChecked) << id;
      EXPECT_NE(
          f->reason.find("msdb's backup history could not be read: [FreeTDS][SQL Server]SELECT permission denied"),
          std::string::npos)
          << f->reason;
    }
    // The state and size findings come from other queries and keep their verdicts.
    ExpectFindings(run.facts,
                   {{"db.state.Archive", Verdict::Error, "SUSPECT"}, {"db.size.School", Verdict::Warning, "85 %"}});
  }
  // The refused query leaves the written section byte for byte as it was without faults.
  EXPECT_EQ(sections[0], sections[1]);
  // The Search option with value Yes is followed directly by the closing DataBaseOptions tag.
  EXPECT_NE(sections[0].find(test::Value("Access_Lumaro_To_SearchDB", "Yes") + "</DataBaseOptions>"), std::string::npos)
      << sections[0];
}

}  // namespace
}  // namespace lmr
