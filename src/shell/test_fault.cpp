#include "shell/test_fault.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/threads/bounded_call.h"

namespace lmr {
namespace {

void AccessViolation() {
  // Read through a volatile, so the compiler cannot see the null and make
  // the store into a trap instruction.
  volatile std::uintptr_t nowhere = 0;
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

void Throw() { throw std::runtime_error("thrown while an object ends"); }
// Called through a volatile pointer, so the compiler cannot see the throw.
void (*volatile g_throw)() = &Throw;

struct ThrowsAtItsEnd {
  ~ThrowsAtItsEnd() { g_throw(); }  // a destructor is noexcept: this ends in std::terminate
};

}  // namespace

TestFault TestFaultNamed(const char* value) {
  if (!value) return TestFault::None;
  if (std::strcmp(value, "crash") == 0) return TestFault::Crash;
  if (std::strcmp(value, "crash-worker") == 0) return TestFault::CrashWorker;
  if (std::strcmp(value, "terminate") == 0) return TestFault::Terminate;
  if (std::strcmp(value, "throw-other") == 0) return TestFault::ThrowOther;
  if (std::strcmp(value, "throw-empty") == 0) return TestFault::ThrowEmpty;
  return TestFault::None;
}

void FaultingSteps::BeginStep(const std::string& caption) {
  inner_->BeginStep(caption);
  if (++begun_ != 2) return;
  switch (fault_) {
    case TestFault::Crash: AccessViolation(); break;
    case TestFault::CrashWorker: CallWithin("a test fault", 10000, [] { AccessViolation(); }); break;
    case TestFault::Terminate: {
      ThrowsAtItsEnd ends;
      break;
    }
    case TestFault::ThrowOther: throw 15;
    case TestFault::ThrowEmpty: throw std::runtime_error("");
    case TestFault::None: break;
  }
}

}  // namespace lmr
