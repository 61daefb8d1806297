#include "shell/test_fault.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace lmr {

TestFault TestFaultNamed(const char* value) {
  if (!value) return TestFault::None;
  if (std::strcmp(value, "crash") == 0) return TestFault::Crash;
  if (std::strcmp(value, "throw-other") == 0) return TestFault::ThrowOther;
  if (std::strcmp(value, "throw-empty") == 0) return TestFault::ThrowEmpty;
  return TestFault::None;
}

void FaultingSteps::BeginStep(const std::string& caption) {
  inner_->BeginStep(caption);
  if (++begun_ != 2) return;
  switch (fault_) {
    case TestFault::Crash: {
      // Read through a volatile, so the compiler cannot see the null and
      // make the store into a trap instruction.
      volatile std::uintptr_t nowhere = 0;
      *reinterpret_cast<volatile int*>(nowhere) = 1;
      break;
    }
    case TestFault::ThrowOther:
      throw 15;
    case TestFault::ThrowEmpty:
      throw std::runtime_error("");
    case TestFault::None:
      break;
  }
}

}  // namespace lmr
