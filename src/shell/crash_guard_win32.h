#pragma once
// While it lives, a crash on any thread (an access violation in a driver or
// in our code) or std::terminate (a throw from a destructor, an error no
// handler takes) no longer ends the program with the report cut in the middle
// of a section: the report is closed after what was already written, one box
// owned by the main window names what happened, then the process ends at
// once, running nothing more of its own or of any library's.
#include <windows.h>

#include "report/xml_log_provider.h"

namespace lmr {

class CrashGuard {
 public:
  // showBox false: nobody is there (a run without buttons); the process ends
  // with the code of a run that did not finish.
  CrashGuard(TTavXMLLogProvider& report, HWND owner, bool showBox = true);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

}  // namespace lmr
