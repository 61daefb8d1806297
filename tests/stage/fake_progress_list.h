#pragma once
// A progress list held in memory, for stage tests.
#include <cstddef>
#include <string>
#include <vector>

#include "stage/step_protocol.h"

namespace lmr::test {

class FakeProgressList : public ProgressListView {
 public:
  int Count() const override { return static_cast<int>(lines.size()); }
  std::string Line(int i) const override { return lines.at(i); }
  void SetLine(int i, const std::string& t) override { lines.at(i) = t; }
  void Append(const std::string& t) override { lines.push_back(t); }
  std::vector<std::string> lines;
};

// The page's captions as the list shows them once the first `marked` steps
// got their `mark`.
inline std::vector<std::string> MarkedLines(std::vector<std::string> captions, std::size_t marked,
                                            const std::string& mark) {
  for (std::size_t n = 0; n < marked; ++n) captions.at(n) += mark;
  return captions;
}

}  // namespace lmr::test
