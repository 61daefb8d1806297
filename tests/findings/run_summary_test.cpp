/*
 * Checks how SummarizeRun compares the current findings with a previous run and takes the machine
 * details and completeness from the facts. With a previous run, each current finding is marked
 * new, same or changed and keeps its earlier verdict. Findings the previous run had that the
 * current run lacks are listed as gone. Without a previous run, nothing is compared.
 */
#include <gtest/gtest.h>

#include "findings/rules.h"
#include "findings/run_summary.h"
#include "run_facts_samples.h"

namespace lmr {
namespace {

// Linear search by id. It returns null when the run has no such finding, and the caller asserts
// against that.
const ComparedFinding* Find(const RunSummary& run, const std::string& id) {
  for (const ComparedFinding& c : run.findings) {
    if (c.finding.id == id) return &c;
  }
  return nullptr;
}

TEST(RunSummary, ComparesEachFindingWithThePreviousRun) {
  RunFacts facts = HealthyRun();
  facts.engine.facts.running = false;  // was ok before
  const std::vector<Finding> findings = EvaluateFindings(facts);
  PreviousRun previous{"2026-12-01T08:00:00+03:00", {}};
  for (const Finding& f : findings) {
    // The previous run is this run's own findings minus net.proxy, so net.proxy alone comes out as
    // new.
    if (f.id != "net.proxy") previous.findings.push_back({f.id, f.verdict, f.title});
  }
  for (PreviousFinding& p : previous.findings) {
    // Only engine.running differs from the current verdict, which is what makes it count as
    // changed.
    if (p.id == "engine.running") p.verdict = Verdict::Ok;
  }
  // An id this run does not produce, so it must show up in gone with its old verdict.
  previous.findings.push_back({"db.exists.OldSchool", Verdict::Error, {"База OldSchool", "Database OldSchool"}});

  const RunSummary run = SummarizeRun(facts, findings, "now", previous);
  EXPECT_EQ(run.previousWritten, "2026-12-01T08:00:00+03:00");

  const struct {
    const char* id;
    Change change;
    std::optional<Verdict> before;
  } cases[] = {
      {"engine.running", Change::Changed, Verdict::Ok},
      {"net.proxy", Change::New, std::nullopt},
      {"engine.installed", Change::Same, Verdict::Ok},
      {"net.ports", Change::Same, Verdict::Info},
  };
  for (const auto& c : cases) {
    const ComparedFinding* f = Find(run, c.id);
    ASSERT_NE(f, nullptr) << c.id;
    EXPECT_EQ(f->change, c.change) << c.id;
    EXPECT_EQ(f->previousVerdict, c.before) << c.id;
  }
  ASSERT_EQ(run.gone.size(), 1u);
  EXPECT_EQ(run.gone[0].id, "db.exists.OldSchool");
  EXPECT_EQ(run.gone[0].verdict, Verdict::Error);
}

TEST(RunSummary, WithoutAPreviousRunNothingIsCompared) {
  const RunFacts facts = HealthyRun();
  const RunSummary run = SummarizeRun(facts, EvaluateFindings(facts), "now", std::nullopt);
  EXPECT_FALSE(run.previousWritten);
  EXPECT_TRUE(run.gone.empty());
  for (const ComparedFinding& c : run.findings) {
    // Both fields are optionals, and they stay empty when there is nothing to compare with.
    EXPECT_FALSE(c.change) << c.finding.id;
    EXPECT_FALSE(c.previousVerdict) << c.finding.id;
  }
}

TEST(RunSummary, TheMachineComesFromTheSystemStage) {
  RunFacts facts = HealthyRun();
  // With the Windows facts gone, the machine name falls back to the raw version text.
  facts.system.facts.windows.reset();
  facts.system.facts.totalPhysBytes = 3ull * 1024 * 1024 * 1024 + 5;
  const RunSummary run = SummarizeRun(facts, {}, "now", std::nullopt);
  EXPECT_EQ(run.machine.computer, "SCHOOL-PC");
  EXPECT_EQ(run.machine.windows, "Windows NT 10.0 ");
  // 3 GiB and 5 bytes give 3072 MiB: the leftover bytes are dropped, not rounded up.
  EXPECT_EQ(run.machine.memoryMiB, 3072u);
  EXPECT_TRUE(run.complete);
  // A stage that never ran makes the run incomplete, even with every finding the same.
  facts.network.state = StageState::NotRun;
  EXPECT_FALSE(SummarizeRun(facts, {}, "now", std::nullopt).complete);
}

}  // namespace
}  // namespace lmr
