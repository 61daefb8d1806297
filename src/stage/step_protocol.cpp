/*
 * ProgressSteps marks a page's list lines as a stage begins and ends steps. The found index lives
 * in an int shared by callers, so EndStep marks the line that the last BeginStep found.
 */
#include "stage/step_protocol.h"

#include "common/text/case_fold.h"
#include "common/threads/wait_pumping.h"

namespace lmr {

void ProgressSteps::BeginStep(const std::string& caption) {
  // Resetting first means an unmatched caption makes EndStep mark nothing, not the previous step's
  // line.
  current_ = -1;
  for (int i = 0; i < list_.Count(); ++i) {
    if (SameTextIgnoringCase(list_.Line(i), caption)) {
      current_ = i;
      break;
    }
  }
  ProcessPendingMessages();
}

void ProgressSteps::EndStep() {
  // The index is shared across pages, so it is checked against this list's count.
  if (current_ >= 0 && current_ < list_.Count()) list_.SetLine(current_, list_.Line(current_) + mark_);
  ProcessPendingMessages();
}

void FillProgressList(ProgressListView& list, const std::vector<std::string>& captions) {
  for (const auto& c : captions) list.Append(c);
}

}  // namespace lmr
