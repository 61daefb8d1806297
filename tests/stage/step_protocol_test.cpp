/*
 * Checks how ProgressSteps finds a step's line in a progress list and marks it when the step ends.
 * BeginStep stores the found index in the caller's int, or -1 when no line matches. EndStep then
 * appends the mark to that line only.
 */
#include "stage/step_protocol.h"

#include <gtest/gtest.h>

#include "common/text/text1251.h"
#include "stage/page_captions.h"
#include "stage/fake_progress_list.h"
#include "test_support.h"

namespace lmr {
namespace {

using ListFake = test::FakeProgressList;

TEST(ProgressSteps, FindsCaptionsWithoutRegardToCaseCyrillicIncluded) {
  ListFake list;
  FillProgressList(list, {"One: ", Utf8To1251("Ёлка: ")});
  int current = 7;
  ProgressSteps steps(list, "Complite", current);
  // Matching ignores case for the windows-1251 Cyrillic letters too.
  steps.BeginStep(Utf8To1251("ёЛКА: "));
  EXPECT_EQ(current, 1);
  steps.EndStep();
  EXPECT_EQ(list.lines[1], Utf8To1251("Ёлка: Complite"));
  steps.BeginStep("missing");
  EXPECT_EQ(current, -1);
  steps.EndStep();  // no line to mark
  EXPECT_EQ(list.lines, (std::vector<std::string>{"One: ", Utf8To1251("Ёлка: Complite")}));
}

TEST(ProgressSteps, FillingAppendsAndTheFirstEqualLineTakesTheMark) {
  ListFake list;
  FillProgressList(list, NetworkStepCaptions());
  // Filling appends, so the six lines hold the three captions twice, and only the first matching
  // line is marked.
  FillProgressList(list, NetworkStepCaptions());  // a page shown twice
  int current = -1;
  ProgressSteps steps(list, "Complete", current);
  { GuardedStep step(steps, "Network Settings: "); }
  ASSERT_EQ(list.lines.size(), 6u);
  EXPECT_EQ(list.lines[0], "Network Settings: Complete");
  EXPECT_EQ(list.lines[3], "Network Settings: ");
}

}  // namespace
}  // namespace lmr
