#pragma once
// An anonymized copy of a run's report and findings that a school can send
// without its names: LMRTSWizard.anon.xml, LMRTSWizard.anon.findings.json
// and LMRTSWizard.anon.html beside the originals, which stay as they are.
// The values replaced are those of anon_collect.h; each gets the pseudonym
// the map beside them (LMRTSWizard.anon-map.txt, never to be sent) gives it,
// or a new one the map keeps for later runs. Before the copy is kept, every
// value of the map is looked for in it in every form the files use
// (anon_check.h); one found deletes the copy. Paths are UTF-8.
#include <optional>
#include <string>
#include <string_view>

#include "findings/anon_map.h"

namespace lmr {

inline constexpr char kAnonReportName[] = "LMRTSWizard.anon.xml";
inline constexpr char kAnonFindingsName[] = "LMRTSWizard.anon.findings.json";
inline constexpr char kAnonPageName[] = "LMRTSWizard.anon.html";
inline constexpr char kAnonMapName[] = "LMRTSWizard.anon-map.txt";

struct AnonCopyResult {
  enum class Outcome {
    Made,     // the three files are written and checked
    Refused,  // a value of the map was still in the copy, which is deleted
    Failed,   // the copy could not be made; no copy is left
  };
  Outcome outcome = Outcome::Failed;
  std::optional<AnonKind> leaked;  // Refused: the kind of value, never the value
  std::string error;               // Failed: what failed, naming the file
};

// Makes the copy of the run whose files are in folder ("" for the current
// one, else ending in a separator). Never throws.
AnonCopyResult MakeAnonymizedCopy(const std::string& folder);
// The same for a report still held open by its writer: its bytes so far are
// given (the copy closes the elements still open).
AnonCopyResult MakeAnonymizedCopy(const std::string& folder, std::string_view report);

// What the window says of it, Russian then English.
std::string AnonCopyResultText(const AnonCopyResult& result);
// The one line a run without buttons writes to its console, in English:
// "LMRTSWizard: anonymized copy made", "... deleted: it still held a user name".
std::string AnonCopyConsoleLine(const AnonCopyResult& result);

}  // namespace lmr
