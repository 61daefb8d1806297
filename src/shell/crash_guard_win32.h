#pragma once
// While it lives, a crash (an access violation in a driver or in our code)
// no longer ends the program with the report cut in the middle of a section:
// the report is closed, one box names the exception, then the process ends.
#include "report/xml_log_provider.h"

namespace lmr {

class CrashGuard {
 public:
  explicit CrashGuard(TTavXMLLogProvider& report);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

}  // namespace lmr
