#pragma once
// One run as the findings files tell it: the machine, how each stage ended,
// the findings and how they compare with the previous run's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "findings/facts.h"
#include "findings/finding.h"
#include "findings/finding_counts.h"

namespace lmr {

// What the previous findings file says of one finding.
struct PreviousFinding {
  std::string id;
  Verdict verdict = Verdict::NotChecked;
  LocalizedText title;
};

struct PreviousRun {
  std::string written;
  std::vector<PreviousFinding> findings;
};

enum class Change { New, Changed, Same };

const char* ChangeName(Change change);  // "new", "changed", "same"

struct ComparedFinding {
  Finding finding;
  std::optional<Change> change;            // empty without a previous run
  std::optional<Verdict> previousVerdict;  // for "changed" and "same"
};

struct StageSummary {
  const char* key;  // "system", "engine", "installation", "database", "network"
  StageState state = StageState::NotRun;
  std::string error;
};

const char* StageStateName(StageState state);  // "done", "error", "not_run"

struct MachineSummary {
  std::string computer;
  std::string user;
  std::string windows;
  std::string cpu;
  std::uint64_t memoryMiB = 0;
};

struct RunSummary {
  std::string version;    // the wizard's
  std::string written;    // "2026-12-12T23:40:05+03:00"
  bool complete = false;  // the network stage, the last, has run
  std::vector<StageSummary> stages;
  MachineSummary machine;
  std::vector<ComparedFinding> findings;
  FindingCounts counts;
  std::optional<std::string> previousWritten;
  std::vector<PreviousFinding> gone;  // the previous run's findings this one no longer has
};

RunSummary SummarizeRun(const RunFacts& facts, const std::vector<Finding>& findings, std::string written,
                        const std::optional<PreviousRun>& previous);

}  // namespace lmr
