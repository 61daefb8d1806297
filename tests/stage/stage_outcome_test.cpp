/*
 * Checks that RunCatching turns whatever a stage throws into a StageOutcome, and that
 * FaultingSteps raises its chosen test fault once, as the second step begins. The text of a
 * std::exception becomes the message. An empty text, or anything not derived from std::exception,
 * gives "Unknown error". RecordingSteps logs each call the wrapper passes on, which shows exactly
 * where the fault strikes.
 */
#include "stage/stage_outcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/test_fault.h"

namespace lmr {
namespace {

TEST(RunCatching, EveryErrorIsAFailureWithAMessage) {
  struct Case {
    const char* what;
    std::function<void()> stage;
    bool completed;
    const char* message;
  };
  const Case cases[] = {
      {"runs through", [] {}, true, ""},
      {"error with a text", [] { throw std::runtime_error("Cannot create file R.xml"); }, false,
       "Cannot create file R.xml"},
      {"error without a text", [] { throw std::runtime_error(""); }, false, "Unknown error"},
      {"not a std::exception", [] { throw 15; }, false, "Unknown error"},
      {"a text thrown as such", [] { throw std::string("raw"); }, false, "Unknown error"},
  };
  for (const Case& c : cases) {
    const StageOutcome outcome = RunCatching(c.stage);
    EXPECT_EQ(outcome.completed, c.completed) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
  }
}

// Logs each call as text into a vector owned by the test, which must outlive this object.
class RecordingSteps : public StepProtocol {
 public:
  explicit RecordingSteps(std::vector<std::string>& calls) : calls_(calls) {}
  void BeginStep(const std::string& caption) override { calls_.push_back("begin " + caption); }
  void EndStep() override { calls_.push_back("end"); }

 private:
  std::vector<std::string>& calls_;
};

TEST(TestFault, NamedByTheEnvironmentValueOnly) {
  // Only the exact lower-case names choose a fault; null, empty and "Crash" all give None.
  EXPECT_EQ(TestFaultNamed(nullptr), TestFault::None);
  EXPECT_EQ(TestFaultNamed(""), TestFault::None);
  EXPECT_EQ(TestFaultNamed("Crash"), TestFault::None);
  EXPECT_EQ(TestFaultNamed("crash"), TestFault::Crash);
  EXPECT_EQ(TestFaultNamed("throw-other"), TestFault::ThrowOther);
  EXPECT_EQ(TestFaultNamed("throw-empty"), TestFault::ThrowEmpty);
}

TEST(TestFault, RaisedAsTheSecondStepBegins) {
  for (TestFault fault : {TestFault::ThrowOther, TestFault::ThrowEmpty}) {
    std::vector<std::string> calls;
    FaultingSteps steps(std::make_unique<RecordingSteps>(calls), fault);
    steps.BeginStep("A: ");
    steps.EndStep();
    // B's begin still reaches the inner steps before the fault is thrown, as the recorded calls
    // show.
    const StageOutcome outcome = RunCatching([&] { steps.BeginStep("B: "); });
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.message, "Unknown error");
    // The fault is spent, so C's begin passes through without throwing.
    steps.BeginStep("C: ");  // once only
    EXPECT_EQ(calls, (std::vector<std::string>{"begin A: ", "end", "begin B: ", "begin C: "}));
  }
  std::vector<std::string> calls;
  FaultingSteps steps(std::make_unique<RecordingSteps>(calls), TestFault::None);
  // The comma operator makes both calls inside one stage; with no fault, neither of them throws.
  EXPECT_TRUE(RunCatching([&] { steps.BeginStep("A: "), steps.BeginStep("B: "); }).completed);
}

#ifndef _WIN32
TEST(TestFaultDeathTest, CrashIsAnAccessThroughNull) {
  std::vector<std::string> calls;
  FaultingSteps steps(std::make_unique<RecordingSteps>(calls), TestFault::Crash);
  steps.BeginStep("A: ");
  // The process is expected to die only when the second step begins; the first passed above.
  EXPECT_DEATH(steps.BeginStep("B: "), "");
}
#endif

}  // namespace
}  // namespace lmr
