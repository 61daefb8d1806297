#pragma once
// The findings files beside the report: LMRTSWizard.findings.json for
// programs, LMRTSWizard.html for a person, and LMRTSWizard.previous.json and
// LMRTSWizard.previous.html, the last run's, to compare with. Paths are UTF-8.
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

  // Once, before the first stage: the last run's findings file and page
  // become the previous ones (replacing older ones), and the findings are
  // read to compare with. A missing, damaged, foreign or oversized file, or
  // any failure to read it, means no previous run.
  void StartRun();

  // What one write puts into the files.
  struct Contents {
    std::vector<Finding> findings;
    std::string json;
    std::string html;
  };
  // Evaluates the findings and stamps the time; touches no file.
  Contents Render(const RunFacts& facts) const;
  // Rewrites both files whole, each replaced at once, so that a killed run
  // leaves the findings of every stage it finished. Throws naming the file
  // that cannot be written.
  void Store(const Contents& contents) const;
  // The findings file as this run last left it; nothing when it cannot be
  // read or is larger than any the wizard writes.
  std::optional<std::string> ReadWritten() const;
  // Render, then Store. Returns the findings written.
  std::vector<Finding> Write(const RunFacts& facts);

  const std::string& JsonPath() const { return json_; }
  const std::string& HtmlPath() const { return html_; }
  const std::string& PreviousPath() const { return previous_; }
  const std::string& PreviousHtmlPath() const { return previousHtml_; }
  const std::optional<PreviousRun>& Previous() const { return previousRun_; }

 private:
  std::string json_;
  std::string html_;
  std::string previous_;
  std::string previousHtml_;
  std::optional<PreviousRun> previousRun_;
};

// A findings file larger than this is not read (the previous one, or this
// run's for its exit code): a real one stays within a few hundred KiB, and
// parsing a hostile one costs many times its size.
inline constexpr std::size_t kPreviousFindingsMaxBytes = 512 * 1024;

}  // namespace lmr
