#pragma once
// How many findings have each verdict.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "findings/finding.h"

namespace lmr {

class FindingCounts {
 public:
  FindingCounts() = default;
  explicit FindingCounts(const std::vector<Finding>& findings);
  std::size_t Of(Verdict verdict) const { return counts_[static_cast<std::size_t>(verdict)]; }

 private:
  std::array<std::size_t, 5> counts_{};
};

// The window's one line, UTF-8: "Ошибок: 2, предупреждений: 1", with
// ", не проверено: 3" when some checks did not run.
std::string CountsLine(const std::vector<Finding>& findings);

}  // namespace lmr
