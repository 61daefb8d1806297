/*
 * Makes the anonymized copy of a run's folder. The report is closed and checked for
 * well-formedness, and each collected value gets a pseudonym from the saved map, which is written
 * back before any copy is made. The three files are then rewritten, the report's element order is
 * compared with the original, and the copies are written, read back and searched for any map
 * value. A leak or any exception removes all three copies. AnonCopyResultText and
 * AnonCopyConsoleLine render the result for the page and the console.
 */
#include "findings/anon_copy.h"

#include <stdexcept>

#include "common/bounds.h"
#include "common/files/file_system.h"
#include "findings/anon_check.h"
#include "findings/anon_collect.h"
#include "findings/anon_text.h"

namespace lmr {
namespace {

// The whole file; throws naming it when it cannot be read or passes the cap.
std::string ReadWhole(const std::string& path) {
  std::string bytes;
  bool tooLarge = false;
  const bool read = ReadFileInPieces(path, [&](std::string_view piece) {
    // The cap is tested before each append, so bytes never holds more than kAnonSourceMaxBytes,
    // and reading stops at the first piece that would pass it.
    tooLarge = bytes.size() + piece.size() > kAnonSourceMaxBytes;
    if (!tooLarge) bytes.append(piece);
    return !tooLarge;
  });
  // A file over the cap is reported by its size, and this check comes before the plain read
  // failure below.
  if (tooLarge)
    throw std::runtime_error("Cannot read " + path + ": larger than " +
                             std::to_string(kAnonSourceMaxBytes / (1024 * 1024)) + " MiB");
  if (!read) throw std::runtime_error("Cannot read " + path);
  return bytes;
}

struct Paths {
  // Names are appended directly to folder, so folder must already end with its separator.
  explicit Paths(const std::string& folder)
      : report(folder + "LMRTSWizard.xml"),
        findings(folder + "LMRTSWizard.findings.json"),
        page(folder + "LMRTSWizard.html"),
        map(folder + kAnonMapName),
        copies{folder + kAnonReportName, folder + kAnonFindingsName, folder + kAnonPageName} {}
  std::string report, findings, page, map;
  std::string copies[3];
};

void RemoveCopies(const Paths& paths) {
  for (const std::string& copy : paths.copies) RemoveFile(copy);
}

AnonCopyResult MakeCopy(const Paths& paths, const std::string& report) {
  // The report is closed first so that a report still being written, or cut off, can be checked
  // and copied. The findings and page files are read as they are.
  AnonSources original{ClosedReport(report), ReadWhole(paths.findings), ReadWhole(paths.page)};
  const std::optional<std::vector<std::string>> elements = XmlElementOrder(original.xml);
  if (!elements) throw std::runtime_error(paths.report + " is not well-formed XML");

  // With no map file the map starts empty. An existing map is extended, so a value keeps the
  // pseudonym it got in earlier runs.
  PseudonymMap map = FileExists(paths.map) ? PseudonymMap::Parse(ReadWhole(paths.map)) : PseudonymMap();
  std::vector<TextReplacement> replacements;
  for (const SensitiveValue& v : CollectSensitiveValues(original)) {
    replacements.push_back({v.value, map.PseudonymFor(v.kind, v.value)});
  }
  // Values of earlier runs too: this run's files may name them where the
  // collection does not look.
  for (const AnonEntry& e : map.Entries()) replacements.push_back({e.value, e.pseudonym});
  // Kept first: copies are never made with pseudonyms the map does not hold.
  ReplaceFileContents(paths.map, map.MapText());

  const AnonSources copy{ReplaceValues(original.xml, FileShape::Xml, replacements),
                         ReplaceValues(original.json, FileShape::Json, replacements),
                         ReplaceValues(original.html, FileShape::Html, replacements)};
  // The whole name sequences are compared. A replacement that renames an element or breaks the
  // XML, which gives nothing, fails here and throws before any copy is written.
  if (XmlElementOrder(copy.xml) != elements) {
    throw std::runtime_error(std::string(kAnonReportName) + " would not keep the report's elements");
  }
  ReplaceFileContents(paths.copies[0], copy.xml);
  ReplaceFileContents(paths.copies[1], copy.json);
  ReplaceFileContents(paths.copies[2], copy.html);
  // What is checked is what the files hold.
  const AnonSources written{ReadWhole(paths.copies[0]), ReadWhole(paths.copies[1]), ReadWhole(paths.copies[2])};
  AnonCopyResult result;
  result.leaked = FindLeak(written, map);
  if (result.leaked) {
    // The map written above stays in place; only the three copies are removed.
    RemoveCopies(paths);
    result.outcome = AnonCopyResult::Outcome::Refused;
    return result;
  }
  result.outcome = AnonCopyResult::Outcome::Made;
  return result;
}

AnonCopyResult MakeCopyCatching(const Paths& paths, const std::optional<std::string_view>& report) {
  try {
    // The report is read inside the try, so a read failure also becomes a failed result and the
    // copies are removed.
    return MakeCopy(paths, report ? std::string(*report) : ReadWhole(paths.report));
  } catch (const std::exception& e) {
    RemoveCopies(paths);
    AnonCopyResult failed;
    failed.error = e.what();
    return failed;
  }
}

}  // namespace

AnonCopyResult MakeAnonymizedCopy(const std::string& folder) { return MakeCopyCatching(Paths(folder), std::nullopt); }

AnonCopyResult MakeAnonymizedCopy(const std::string& folder, std::string_view report) {
  return MakeCopyCatching(Paths(folder), report);
}

// Refused dereferences leaked, which MakeCopy always sets before it returns Refused. Failed leaves
// the switch and takes the error text below.
std::string AnonCopyResultText(const AnonCopyResult& result) {
  switch (result.outcome) {
    case AnonCopyResult::Outcome::Made:
      return std::string("Обезличенная копия записана: ") + kAnonReportName + ", " + kAnonFindingsName + ", " +
             kAnonPageName + ". Файл " + kAnonMapName +
             " не отправляйте.\nThe anonymized copy is written; do not send " + kAnonMapName + ".";
    case AnonCopyResult::Outcome::Refused: {
      const AnonKindNames leaked = AnonKindName(*result.leaked);
      return std::string("Обезличенная копия удалена: в ней осталось ") + leaked.ru +
             ".\nThe anonymized copy was deleted: it still held a " + leaked.en + ".";
    }
    case AnonCopyResult::Outcome::Failed: break;
  }
  return "Обезличенная копия не сделана: " + result.error + "\nThe anonymized copy was not made.";
}

// Gives a single English line for the console, where AnonCopyResultText gives two lines.
std::string AnonCopyConsoleLine(const AnonCopyResult& result) {
  switch (result.outcome) {
    case AnonCopyResult::Outcome::Made:
      return std::string("LMRTSWizard: anonymized copy made (") + kAnonReportName + "); do not send " + kAnonMapName;
    case AnonCopyResult::Outcome::Refused:
      return "LMRTSWizard: anonymized copy deleted: it still held a " + std::string(AnonKindName(*result.leaked).en);
    case AnonCopyResult::Outcome::Failed: break;
  }
  return "LMRTSWizard: anonymized copy not made: " + result.error;
}

}  // namespace lmr
