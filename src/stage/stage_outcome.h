#pragma once
// How a stage ended. Whatever leaves a stage is caught here, so nothing
// unwinds through the window's message dispatch, and success is its own
// flag: an error without a text is still a failure.
#include <functional>
#include <string>

namespace lmr {

struct StageOutcome {
  bool completed = false;
  // The error's text; "Unknown error" when it has none or is not a std::exception.
  std::string message;
};

StageOutcome RunCatching(const std::function<void()>& stage);

}  // namespace lmr
