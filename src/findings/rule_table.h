#pragma once
// What a findings rule is, the helpers every area's rules share, and the
// areas' tables (rules_<area>.cpp), which rules.cpp walks in stage order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "findings/facts.h"
#include "findings/finding.h"

namespace lmr::rules {

// What a rule found for one subject (a drive, a database) or for its single check.
struct Outcome {
  Verdict verdict = Verdict::NotChecked;
  std::string observed;
  std::string reason;
  std::string subject;  // appended to the rule's id prefix; stands for "%s" in its texts
  // In place of the rule's remedy, for one that names what was found (a
  // port, a database, the engine's own tools, the cause of a failed connection).
  std::optional<LocalizedText> remedy;
  std::string route;  // the way to a database server a failed connection took, for the page
};
using Outcomes = std::vector<Outcome>;

struct Rule {
  const char* id;  // ends in "." when each subject has its own finding
  LocalizedText title;
  LocalizedText errorRemedy;
  LocalizedText warningRemedy;
  LocalizedText notCheckedRemedy;  // empty: the general one
  Outcomes (*evaluate)(const RunFacts&);
};

// One area's rules, in the order their findings are listed.
struct RuleTable {
  const Rule* rows;
  std::size_t count;
  const Rule* begin() const { return rows; }
  const Rule* end() const { return rows + count; }
};

RuleTable SystemRules();
RuleTable EngineRules();
RuleTable InstallRules();
RuleTable DatabaseRules();
RuleTable NetworkRules();
RuleTable HealthRules();

// Inline so that it is initialized before any area's table that copies it.
inline const LocalizedText kNoRemedy;

Outcome Passed(std::string observed);
Outcome Informed(std::string observed);
Outcome Failed(Verdict verdict, std::string observed, std::string reason);
Outcome Skipped(std::string reason, std::string observed = "");
Outcomes One(Outcome outcome);

// A yes-or-no fact: not reached while it is empty, else passed or failed.
Outcome YesNoCheck(const std::optional<bool>& fact, Outcome notReached, Outcome passed, Outcome failed);

// Why a check of a stage has no fact: the stage did not run, an error ended
// it first, or (it ran through) what the check waited for.
template <class T>
Outcome NotReached(const StageFacts<T>& stage, const std::string& name, const std::string& dependency) {
  switch (stage.state) {
    case StageState::NotRun: return Skipped("the " + name + " stage did not run");
    case StageState::Error:
      return Skipped("the " + name + " stage stopped with an error before this check" +
                     (stage.error.empty() ? "" : ": " + stage.error));
    case StageState::Done: break;
  }
  return Skipped(dependency.empty() ? "the " + name + " stage did not reach this check" : dependency);
}

// "850 MiB", "1.5 GiB", "2 GiB", "120 GiB".
std::string SizeText(std::int64_t mib);
std::int64_t MiBOf(std::uint64_t bytes);

// What later areas' checks wait for, said by the area that knows.
extern const char kEngineNotInstalled[];
// Why the database checks had no engine to ask; empty when it was running.
std::string NoEngineReason(const RunFacts& r);
// Why there is no configuration to read; empty when there is one.
std::string NoConfigurationReason(const RunFacts& r);
// One check not made for a rule whose findings are one per configured
// database, while there is no configuration; none when there is one.
Outcomes WithoutConfiguration(const RunFacts& r);

}  // namespace lmr::rules
