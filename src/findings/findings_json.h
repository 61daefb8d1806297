#pragma once
// LMRTSWizard.findings.json: a run's findings for programs, and the reading
// of an earlier one to compare with.
#include <optional>
#include <string>
#include <string_view>

#include "findings/run_summary.h"

namespace lmr {

inline constexpr char kFindingsFormat[] = "lmrtswizard-findings/1";

// The whole file, UTF-8, one finding a line.
std::string FindingsJson(const RunSummary& run);

// What an earlier findings file says: when it was written and each finding's
// id, verdict and title. Empty for anything but a whole file of this format.
std::optional<PreviousRun> ReadPreviousRun(std::string_view json);

}  // namespace lmr
