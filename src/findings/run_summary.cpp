/*
 * Turns a run's stage facts and current findings into a RunSummary for the summary page, comparing
 * each finding by id with an optional previous run. SummarizeRun lists the stages in a fixed
 * order, marks each finding new, changed or same against the previous verdicts, and collects
 * previous findings whose ids no longer appear. Without a previous run, change, previousVerdict
 * and gone all stay empty.
 */
#include "findings/run_summary.h"

#include <unordered_map>
#include <unordered_set>

#include "findings/windows_name.h"

namespace lmr {
namespace {

template <class T>
StageSummary Stage(const char* key, const StageFacts<T>& stage) {
  return {key, stage.state, stage.error};
}

MachineSummary Machine(const SystemFacts& s) {
  MachineSummary m;
  m.computer = s.computer;
  m.user = s.user;
  // Falls back to the raw version text when no parsed Windows version is present.
  m.windows = s.windows ? WindowsDisplayName(*s.windows) : s.versionText;
  m.cpu = s.cpu;
  // Whole mebibytes, rounded down: 3221225472 bytes gives 3072, and anything under 1048576 bytes
  // gives 0.
  m.memoryMiB = s.totalPhysBytes / (1024 * 1024);
  return m;
}

}  // namespace

const char* ChangeName(Change change) {
  switch (change) {
    case Change::New: return "new";
    case Change::Changed: return "changed";
    case Change::Same: break;
  }
  return "same";
}

const char* StageStateName(StageState state) {
  switch (state) {
    case StageState::Done: return "done";
    case StageState::Error: return "error";
    case StageState::NotRun: break;
  }
  return "not_run";
}

RunSummary SummarizeRun(const RunFacts& facts, const std::vector<Finding>& findings, std::string written,
                        const std::optional<PreviousRun>& previous) {
  RunSummary s;
  s.version = LMR_VERSION;
  s.written = std::move(written);
  // The network stage is the last one, so any state there but NotRun counts as complete, Error
  // included.
  s.complete = facts.network.state != StageState::NotRun;
  s.counts = FindingCounts(findings);
  s.stages = {Stage("system", facts.system), Stage("engine", facts.engine), Stage("installation", facts.installation),
              Stage("database", facts.database), Stage("network", facts.network)};
  s.machine = Machine(facts.system.facts);
  std::unordered_map<std::string, Verdict> before;
  if (previous) {
    s.previousWritten = previous->written;
    // emplace keeps the first verdict when an id repeats in the previous file.
    for (const PreviousFinding& p : previous->findings) before.emplace(p.id, p.verdict);
  }
  std::unordered_set<std::string> now;
  for (const Finding& f : findings) {
    ComparedFinding c{f, std::nullopt, std::nullopt};
    now.insert(f.id);
    if (previous) {
      const auto was = before.find(f.id);
      if (was == before.end()) {
        c.change = Change::New;
      } else {
        // Same means the verdict is equal; the previous verdict is kept for both Same and Changed.
        c.change = was->second == f.verdict ? Change::Same : Change::Changed;
        c.previousVerdict = was->second;
      }
    }
    s.findings.push_back(std::move(c));
  }
  if (previous) {
    for (const PreviousFinding& p : previous->findings) {
      if (now.count(p.id) == 0) s.gone.push_back(p);
    }
  }
  return s;
}

}  // namespace lmr
