#include "shell/crash_guard_win32.h"

#include <exception>

#include "common/bounds.h"
#include "common/exception_capture.h"
#include "findings/run_exit.h"

namespace lmr {
namespace {

TTavXMLLogProvider* g_report = nullptr;
HWND g_owner = nullptr;
bool g_showBox = true;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
LONG g_entered = 0;

// Runs on the thread that broke, whose heap may be what broke: the report is
// closed before anything that allocates, and the box's text is built on the
// stack. Never returns.
[[noreturn]] void EndOnCrash(const char* what, DWORD code) {
  // A second fault while ending, on any thread: end at once.
  if (InterlockedExchange(&g_entered, 1) != 0) TerminateProcess(GetCurrentProcess(), code);
  if (g_report) g_report->CloseAllForCrash(kCrashReportSettleBoundMs);
  wchar_t text[320];
  wsprintfW(text,
            L"The wizard stopped on an internal error: %hs (0x%08lX).\n"
            L"The report has been closed at that point; send it to support with this box.",
            what, static_cast<unsigned long>(code));
  if (!g_showBox) TerminateProcess(GetCurrentProcess(), kExitIncomplete);
  // Owned by the main window, which it disables: nothing is done behind it.
  MessageBoxW(g_owner && IsWindow(g_owner) ? g_owner : nullptr, text, L"LMRTSWizard",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);  // TerminateProcess of the own process does not return
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  EndOnCrash(ExceptionCodeName(code), code);
}

void OnTerminate() { EndOnCrash("std::terminate", 3); }

}  // namespace

CrashGuard::CrashGuard(TTavXMLLogProvider& report, HWND owner, bool showBox) {
  g_report = &report;
  g_owner = owner;
  g_showBox = showBox;
  g_previousFilter = SetUnhandledExceptionFilter(&OnCrash);
  g_previousTerminate = std::set_terminate(&OnTerminate);
}

CrashGuard::~CrashGuard() {
  std::set_terminate(g_previousTerminate);
  SetUnhandledExceptionFilter(g_previousFilter);
  g_report = nullptr;
  g_owner = nullptr;
}

}  // namespace lmr
