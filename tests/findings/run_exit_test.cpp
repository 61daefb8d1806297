/*
 * Checks that the exit code is read back from the findings file a run writes, not from the run
 * itself. Each case spoils a healthy sample run and passes it through the rules, the summary and
 * the JSON writer, then asks ExitFromFindings for the code. The worst verdict decides when all
 * five stages finished, and any stage that ended by an error or never reported makes the run
 * incomplete. Unreadable or foreign files also count as incomplete, and not-checked findings never
 * raise the code. ExitLine and NotStartedLine turn the outcome into the one line printed for the
 * user.
 */
#include "findings/run_exit.h"

#include <gtest/gtest.h>

#include <functional>

#include "findings/findings_json.h"
#include "findings/rules.h"
#include "findings/run_summary.h"
#include "findings/run_facts_samples.h"

namespace lmr {
namespace {

// The findings file a run with these facts leaves.
std::string FindingsFileOf(const RunFacts& facts) {
  // Goes the same way a real run does: rules over the facts, then a summary with a fixed write
  // time and no previous run, then the JSON text.
  return FindingsJson(SummarizeRun(facts, EvaluateFindings(facts), "2026-12-13T10:00:00+03:00", std::nullopt));
}

TEST(ExitFromFindings, TheCodeFollowsTheWorstFindingOfARunThatWentThrough) {
  struct Case {
    const char* what;
    // Changes a copy of HealthyRun in place. Each case starts again from a fresh healthy run, so
    // the spoils never add up.
    std::function<void(RunFacts&)> spoil;
    int code;
  };
  const Case cases[] = {
      {"everything in order", [](RunFacts&) {}, kExitClean},
      {"the service does not start with Windows", [](RunFacts& r) { r.engine.facts.autoStart = false; }, kExitWarnings},
      {"an unreachable online service", [](RunFacts& r) { r.network.facts.online->state = OnlineState::Unreachable; },
       kExitErrors},
      {"an error beside a warning",
       [](RunFacts& r) {
         r.engine.facts.autoStart = false;
         r.network.facts.online->state = OnlineState::Unreachable;
       },
       kExitErrors},
      // Everything after the engine is not checked; the engine's error alone gives the code.
      {"the engine not running",
       [](RunFacts& r) {
         // The later facts are emptied the way a run with a stopped engine leaves them. The stages
         // stay Done, so the code is errors rather than incomplete.
         r.engine.facts.state = "Stopped";
         r.engine.facts.running = false;
         r.database.facts = {};
         r.network.facts.proxy.reset();
         r.network.facts.online.reset();
         r.network.facts.onlineSkippedBecause = "the engine is not running";
       },
       kExitErrors},
      {"the network stage ended by an error",
       [](RunFacts& r) {
         // A stage that ended by an error outweighs its findings: the code is incomplete even
         // though the stage's facts are still healthy.
         r.network.state = StageState::Error;
         r.network.error = "Unable to connect";
       },
       kExitIncomplete},
      {"the database stage ended by an error, the network stage not run",
       [](RunFacts& r) {
         r.database.state = StageState::Error;
         r.database.error = "Communication link failure";
         // Resetting the network stage leaves it as if it never reported.
         r.network = {};
       },
       kExitIncomplete},
      {"a run killed after the installation stage",
       [](RunFacts& r) {
         // Both later stages are reset, so nothing after the installation stage reported, and this
         // must read as incomplete rather than as a clean run.
         r.database = {};
         r.network = {};
       },
       kExitIncomplete},
  };
  for (const Case& c : cases) {
    RunFacts facts = HealthyRun();
    c.spoil(facts);
    // The case text goes into the failure message, so a failing row names itself.
    EXPECT_EQ(ExitFromFindings(FindingsFileOf(facts)).code, c.code) << c.what;
  }
}

TEST(ExitFromFindings, AFindingsFileThatCannotBeReadIsAnIncompleteRun) {
  const std::string whole = FindingsFileOf(HealthyRun());
  // Each row is a findings file that must not be trusted for a verdict: absent, empty, cut
  // mid-JSON, tagged with another format, without the stages map, with only four of the five
  // stages, or with a verdict word the reader does not know.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"no file", std::nullopt},
      {"empty", std::string()},
      {"cut off", whole.substr(0, whole.size() / 2)},
      {"another format", R"({"format": "other/1", "stages": {}, "findings": []})"},
      {"no stages", R"({"format": "lmrtswizard-findings/1", "findings": []})"},
      {"a stage missing",
       R"({"format": "lmrtswizard-findings/1", "stages": {"system": "done", "engine": "done",
           "installation": "done", "database": "done"}, "findings": []})"},
      {"an unknown verdict",
       R"({"format": "lmrtswizard-findings/1", "stages": {"system": "done", "engine": "done",
           "installation": "done", "database": "done", "network": "done"},
           "findings": [{"id": "a", "verdict": "fine"}]})"},
  };
  for (const auto& [what, json] : cases) {
    const RunExit exit = ExitFromFindings(json);
    EXPECT_EQ(exit.code, kExitIncomplete) << what;
    // An incomplete code must always come with a reason, since ExitLine prints it.
    EXPECT_FALSE(exit.why.empty()) << what;
  }
}

TEST(ExitFromFindings, NotCheckedNeverRaisesTheCodeItself) {
  // Written by hand so the file holds only ok, info and two not_checked findings, with every stage
  // done.
  const char* json = R"({"format": "lmrtswizard-findings/1", "stages": {"system": "done", "engine": "done",
      "installation": "done", "database": "done", "network": "done"},
      "findings": [{"id": "a", "verdict": "ok"}, {"id": "b", "verdict": "info"},
                   {"id": "c", "verdict": "not_checked"}, {"id": "d", "verdict": "not_checked"}]})";
  const RunExit exit = ExitFromFindings(std::string(json));
  EXPECT_EQ(exit.code, kExitClean);
  // The not-checked verdicts are still counted even though they leave the code clean, so the
  // printed line can report them.
  EXPECT_EQ(exit.counts.Of(Verdict::NotChecked), 2u);
}

TEST(ExitLine, CountsTheVerdictsAndNamesTheSummary) {
  RunFacts facts = HealthyRun();
  // A database error with the network stage reset gives an incomplete run, code 3 in the line,
  // that still has not-checked findings.
  facts.database.state = StageState::Error;
  facts.database.error = "Communication link failure";
  facts.network = {};
  const RunExit exit = ExitFromFindings(FindingsFileOf(facts));
  const std::string line = ExitLine(exit, "C:\\Reports\\LMRTSWizard.html");
  // rfind from position 0 is a starts-with test: the line opens with the program name, then the
  // code, then the reason, then the counts.
  EXPECT_EQ(line.rfind("LMRTSWizard: exit code 3: the database stage ended by an error; errors ", 0), 0u) << line;
  // The not-checked figure printed in the line must equal the one in counts, and the summary path
  // must follow it.
  EXPECT_NE(line.find(", not checked " + std::to_string(exit.counts.Of(Verdict::NotChecked)) +
                      "; summary C:\\Reports\\LMRTSWizard.html"),
            std::string::npos)
      << line;
  // Guards the check above: with a zero count, that check would not show that skipped findings are
  // counted.
  EXPECT_GT(exit.counts.Of(Verdict::NotChecked), 0u);
  // Without a findings file, the line carries code 4 and the error text exactly as given.
  EXPECT_EQ(NotStartedLine("Cannot create file LMRTSWizard.xml"),
            "LMRTSWizard: exit code 4: Cannot create file LMRTSWizard.xml");
}

}  // namespace
}  // namespace lmr
