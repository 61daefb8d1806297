#pragma once
// A verdict's name in the findings file, both ways.
#include <optional>
#include <string_view>

#include "findings/finding.h"

namespace lmr {

// The verdict a name from a findings file stands for; empty for any other text.
std::optional<Verdict> VerdictFromName(std::string_view name);

}  // namespace lmr
