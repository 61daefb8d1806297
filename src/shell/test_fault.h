#pragma once
// Faults a test can make a stage raise, to show what the window does with
// them. Only the test build of the window (LMR_TEST_FAULTS) reads them, from
// the environment variable LMRTSWIZARD_TEST_FAULT; the shipped program has
// no way to raise them.
#include <memory>
#include <string>

#include "stage/step_protocol.h"

namespace lmr {

enum class TestFault {
  None,
  Crash,        // "crash": an access violation
  CrashWorker,  // "crash-worker": an access violation on a worker thread
  Terminate,    // "terminate": a throw from a destructor, which ends in std::terminate
  ThrowOther,   // "throw-other": an error that is not a std::exception
  ThrowEmpty,   // "throw-empty": a std::exception without a text
};

// The fault named by the variable's value; None for an absent or unknown one.
TestFault TestFaultNamed(const char* value);

// Steps that raise the fault as the stage's second step begins, when its
// report section is open.
class FaultingSteps : public StepProtocol {
 public:
  FaultingSteps(std::unique_ptr<StepProtocol> inner, TestFault fault) : inner_(std::move(inner)), fault_(fault) {}
  void BeginStep(const std::string& caption) override;
  void EndStep() override { inner_->EndStep(); }

 private:
  std::unique_ptr<StepProtocol> inner_;
  TestFault fault_;
  int begun_ = 0;
};

}  // namespace lmr
