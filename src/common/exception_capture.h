#pragma once
// Capture of raised errors. While capture is active, every C++ exception
// thrown by the program or a library linked into it adds one line (its
// what() text, or the name of its type's kind) at the moment it is thrown,
// even when a lower layer catches it again. Works by wrapping __cxa_throw at
// link time (-Wl,--wrap=__cxa_throw, set by the lmr_common target): mingw's
// C++ exceptions do not pass through RaiseException.
//
// The list belongs to the thread that started the capture. Another thread
// records only into a list it named with ExceptionSink (a bounded call's
// worker), and its lines reach the capture only when handed over.
#include <cstdint>
#include <string>
#include <vector>

namespace lmr {

// Empties the list and activates capture; a second start while active only empties.
void StartExceptionCapture();
// Deactivates capture; the lines stay.
void StopExceptionCapture();
// Gives the capture list and returns whether capture is active.
bool GetCapturedExceptions(std::vector<std::string>& lines);

// Points this thread's recording at `lines` (null: no recording) for the
// guard's lifetime, then back to what it was.
class ExceptionSink {
 public:
  explicit ExceptionSink(std::vector<std::string>* lines);
  ~ExceptionSink();
  ExceptionSink(const ExceptionSink&) = delete;
  ExceptionSink& operator=(const ExceptionSink&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// Adds lines recorded elsewhere to this thread's recording, if it records.
void RecordCapturedLines(const std::vector<std::string>& lines);

// Symbolic name of a Windows exception code, "UnknownException" for others.
// Static text, so a crash handler can name the code without allocating.
const char* ExceptionCodeName(std::uint32_t code);

}  // namespace lmr
