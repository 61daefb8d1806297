#pragma once
// LMRTSWizard.html: the findings for a person. One self-contained page (no
// script, no outside file or font) that opens from a USB stick anywhere,
// reads in black and white and prints on A4: Russian first, English beside,
// errors first.
#include <string>

#include "findings/run_summary.h"

namespace lmr {

std::string SummaryPage(const RunSummary& run);

}  // namespace lmr
