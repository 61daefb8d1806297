/*
 * Runs a stage and turns anything thrown into a StageOutcome instead of letting it escape.
 */
#include "stage/stage_outcome.h"

#include <exception>

namespace lmr {

StageOutcome RunCatching(const std::function<void()>& stage) {
  StageOutcome outcome;
  try {
    stage();
    outcome.completed = true;
  } catch (const std::exception& e) {
    outcome.message = e.what();
  } catch (...) {
  }
  // This also covers a std::exception whose what() is empty.
  if (!outcome.completed && outcome.message.empty()) outcome.message = "Unknown error";
  return outcome;
}

}  // namespace lmr
