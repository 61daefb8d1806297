/*
 * Keeps the four findings file paths in the report's folder, along with the last run's findings
 * read back for comparison. StartRun moves the last files aside and parses the previous findings.
 * Render evaluates the rules and builds the JSON and page text from the facts, the stored
 * comparison and the current time. Store writes both files, and Write runs Render then Store.
 * ReadWritten reads this run's findings file back under the same size bound as the previous one.
 */
#include "findings/findings_files.h"

#include "common/files/file_system.h"
#include "common/local_time.h"
#include "findings/findings_json.h"
#include "findings/rules.h"
#include "findings/summary_page.h"

namespace lmr {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  // The trailing separator is kept, so "C:\\Tools\\r.xml" gives "C:\\Tools\\"; a bare file name
  // gives an empty folder, so the findings files get bare names too.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The whole file, or nothing when it cannot be read or is larger than the bound.
std::optional<std::string> ReadBounded(const std::string& path, std::size_t maxBytes) {
  std::string bytes;
  bool tooLarge = false;
  const bool read = ReadFileInPieces(path, [&](std::string_view piece) {
    // Reading stops at the first piece that would cross the bound, so an oversized file is never
    // held whole.
    if (bytes.size() + piece.size() > maxBytes) {
      tooLarge = true;
      return false;
    }
    bytes.append(piece);
    return true;
  });
  // Either flag gives nothing, so a read that was cut off never yields part of a file.
  if (!read || tooLarge) return std::nullopt;
  return bytes;
}

}  // namespace

FindingsFiles::FindingsFiles(const std::string& reportPath) {
  const std::string folder = FolderOf(reportPath);
  json_ = folder + "LMRTSWizard.findings.json";
  html_ = folder + "LMRTSWizard.html";
  previous_ = folder + "LMRTSWizard.previous.json";
  previousHtml_ = folder + "LMRTSWizard.previous.html";
}

void FindingsFiles::StartRun() {
  // When the last findings cannot be moved aside they are still the ones to compare with.
  std::string source = previous_;
  if (FileExists(json_) && !MoveFileReplacing(json_, previous_)) source = json_;
  // The page move is not checked; if it fails, the old page stays where Store will later replace
  // it.
  if (FileExists(html_)) MoveFileReplacing(html_, previousHtml_);
  // Cleared first so that a second call never keeps a comparison from an earlier read.
  previousRun_.reset();
  try {
    if (const std::optional<std::string> bytes = ReadBounded(source, kPreviousFindingsMaxBytes)) {
      previousRun_ = ReadPreviousRun(*bytes);
    }
  } catch (...) {
    // Whatever that file holds, this run starts without a comparison.
    previousRun_.reset();
  }
}

FindingsFiles::Contents FindingsFiles::Render(const RunFacts& facts) const {
  Contents c;
  c.findings = EvaluateFindings(facts);
  // The time is taken at render, so each write carries its own time stamp.
  const RunSummary run = SummarizeRun(facts, c.findings, LocalTimeIso8601(), previousRun_);
  c.json = FindingsJson(run);
  c.html = SummaryPage(run);
  return c;
}

void FindingsFiles::Store(const Contents& contents) const {
  ReplaceFileContents(json_, contents.json);
  ReplaceFileContents(html_, contents.html);
}

std::optional<std::string> FindingsFiles::ReadWritten() const { return ReadBounded(json_, kPreviousFindingsMaxBytes); }

std::vector<Finding> FindingsFiles::Write(const RunFacts& facts) {
  Contents contents = Render(facts);
  Store(contents);
  // Store has finished with the texts by now, so the findings can be moved out of the local.
  return std::move(contents.findings);
}

}  // namespace lmr
