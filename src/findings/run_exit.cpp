/*
 * Reads a written findings file back to choose the run's exit code and build its one-line report.
 * ExitFromFindings parses the JSON, checks its format tag and the stages and findings members, and
 * counts the verdicts. It then requires every stage to read "done". Errors outrank warnings in the
 * code it gives. ExitLine renders the code, any reason and the counts. NotStartedLine covers a run
 * that never started.
 */
#include "findings/run_exit.h"

#include <vector>

#include "findings/findings_json.h"
#include "findings/json_reader.h"
#include "findings/verdict.h"

namespace lmr {
namespace {

// The order of these keys decides which unfinished stage is named when more than one is
// unfinished.
constexpr const char* kStageKeys[] = {"system", "engine", "installation", "database", "network"};

// Only the reason is set; the code and counts keep their defaults.
RunExit Unreadable(const std::string& why) {
  RunExit exit;
  exit.why = why;
  return exit;
}

}  // namespace

RunExit ExitFromFindings(const std::optional<std::string>& json) {
  if (!json) return Unreadable("the findings file could not be read");
  const std::optional<JsonValue> root = ParseJson(*json);
  if (!root || root->StringMember("format") != kFindingsFormat) {
    return Unreadable("the findings file is not a whole findings file");
  }
  const JsonValue* stages = root->Member("stages");
  const JsonValue* items = root->Member("findings");
  if (!stages || stages->kind != JsonValue::Kind::Object || !items || items->kind != JsonValue::Kind::Array) {
    return Unreadable("the findings file lacks its stages or findings");
  }
  std::vector<Finding> findings;
  for (const JsonValue& item : items->items) {
    const std::optional<std::string> name = item.StringMember("verdict");
    const std::optional<Verdict> verdict = name ? VerdictFromName(*name) : std::nullopt;
    // One finding without a known verdict makes the whole file unreadable, rather than being left
    // out of the counts.
    if (!verdict) return Unreadable("a finding in the findings file has no verdict");
    Finding f;
    f.verdict = *verdict;
    findings.push_back(std::move(f));
  }
  RunExit exit;
  // The counts are filled before the stages are checked, so an incomplete exit still reports them.
  exit.counts = FindingCounts(findings);
  for (const char* key : kStageKeys) {
    const std::optional<std::string> state = stages->StringMember(key);
    // A missing key gives no value, which is also unequal to "done". The reason then tells "ended
    // by an error", "did not run" and "is missing" apart.
    if (state != "done") {
      exit.code = kExitIncomplete;
      exit.why = std::string("the ") + key + " stage " +
                 (state == "error" ? "ended by an error"
                  : state          ? "did not run"
                                   : "is missing");
      return exit;
    }
  }
  // Error findings decide the code before warnings do. Info, Ok and NotChecked findings never
  // change it.
  exit.code = exit.counts.Of(Verdict::Error) > 0     ? kExitErrors
              : exit.counts.Of(Verdict::Warning) > 0 ? kExitWarnings
                                                     : kExitClean;
  return exit;
}

std::string ExitLine(const RunExit& exit, const std::string& summaryPath) {
  const FindingCounts& c = exit.counts;
  std::string line = "LMRTSWizard: exit code " + std::to_string(exit.code) + ": ";
  // The reason is present only for an incomplete or unreadable run.
  if (!exit.why.empty()) line += exit.why + "; ";
  line += "errors " + std::to_string(c.Of(Verdict::Error)) + ", warnings " + std::to_string(c.Of(Verdict::Warning)) +
          ", info " + std::to_string(c.Of(Verdict::Info)) + ", ok " + std::to_string(c.Of(Verdict::Ok)) +
          ", not checked " + std::to_string(c.Of(Verdict::NotChecked)) + "; summary " + summaryPath;
  return line;
}

std::string NotStartedLine(const std::string& why) {
  return "LMRTSWizard: exit code " + std::to_string(kExitNotStarted) + ": " + why;
}

}  // namespace lmr
