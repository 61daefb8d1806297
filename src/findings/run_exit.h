#pragma once
// How a run without buttons ends for the script that started it: its exit
// code, decided from the findings file the run left, and the one line told
// to the console it was started from.
#include <optional>
#include <string>
#include <string_view>

#include "findings/finding_counts.h"

namespace lmr {

enum RunExitCode : int {
  kExitClean = 0,       // every stage ran; nothing worse than info
  kExitWarnings = 1,    // every stage ran; the worst finding is a warning
  kExitErrors = 2,      // every stage ran; at least one finding is an error
  kExitIncomplete = 3,  // a stage ended by an error, or the findings cannot be read
  kExitNotStarted = 4,  // bad arguments, no such /out folder, the report held: no file touched
};

struct RunExit {
  int code = kExitIncomplete;
  FindingCounts counts;
  // Why the code is kExitIncomplete: the stage that ended by an error, or
  // the findings file that could not be read. Empty otherwise.
  std::string why;
};

// The code from the findings file's text (empty: it could not be read). A
// finding not checked never raises the code: the finding or the stage that
// holds its cause does.
RunExit ExitFromFindings(const std::optional<std::string>& json);

// "LMRTSWizard: exit code 2: errors 3, warnings 0, info 3, ok 7, not checked 13; summary C:\r\LMRTSWizard.html"
std::string ExitLine(const RunExit& exit, const std::string& summaryPath);
// "LMRTSWizard: exit code 4: <why>"
std::string NotStartedLine(const std::string& why);

}  // namespace lmr
