/*
 * Counts the findings of each verdict and builds the window's Russian summary line from those
 * counts. The counter uses each verdict's enum position as its array slot, so the five slots
 * follow the enum's order.
 */
#include "findings/finding_counts.h"

namespace lmr {

FindingCounts::FindingCounts(const std::vector<Finding>& findings) {
  for (const Finding& f : findings) ++counts_[static_cast<std::size_t>(f.verdict)];
}

std::string CountsLine(const std::vector<Finding>& findings) {
  const FindingCounts counts(findings);
  std::string line = "Ошибок: " + std::to_string(counts.Of(Verdict::Error)) +
                     ", предупреждений: " + std::to_string(counts.Of(Verdict::Warning));
  // The not-checked part is added only when at least one check did not run.
  if (counts.Of(Verdict::NotChecked) > 0) {
    line += ", не проверено: " + std::to_string(counts.Of(Verdict::NotChecked));
  }
  return line;
}

}  // namespace lmr
