#pragma once
// The findings files beside the report: LMRTSWizard.findings.json for
// programs, LMRTSWizard.html for a person, and LMRTSWizard.previous.json,
// the last run's findings to compare with. Paths are UTF-8.
#include <optional>
#include <string>
#include <vector>

#include "findings/facts.h"
#include "findings/finding.h"
#include "findings/run_summary.h"

namespace lmr {

class FindingsFiles {
 public:
  // The report's path, e.g. "C:\\Tools\\LMRTSWizard.xml"; the findings files go in its folder.
  explicit FindingsFiles(const std::string& reportPath);

  // Once, before the first stage: the last run's findings file becomes the
  // previous one (replacing an older), and is read to compare with. A
  // missing, damaged or foreign file means no previous run.
  void StartRun();

  // After each stage: evaluates the findings, stamps the time and rewrites
  // both files whole, each replaced at once, so that a killed run leaves the
  // findings of every stage it finished. Returns the findings written.
  // Throws naming the file that cannot be written.
  std::vector<Finding> Write(const RunFacts& facts);

  const std::string& JsonPath() const { return json_; }
  const std::string& HtmlPath() const { return html_; }
  const std::string& PreviousPath() const { return previous_; }
  const std::optional<PreviousRun>& Previous() const { return previousRun_; }

 private:
  std::string json_;
  std::string html_;
  std::string previous_;
  std::optional<PreviousRun> previousRun_;
};

// A previous findings file larger than this is not read.
inline constexpr std::size_t kPreviousFindingsMaxBytes = 8 * 1024 * 1024;

}  // namespace lmr
