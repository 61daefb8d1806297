#include "shell/crash_guard_win32.h"

#include <windows.h>

#include "common/exception_capture.h"

namespace lmr {
namespace {

TTavXMLLogProvider* g_report = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous = nullptr;
LONG g_entered = 0;

// Runs on the crashed thread, whose heap may be what broke: the report is
// closed before anything that allocates, and the box's text is built on the
// stack.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  // A second fault while ending: end at once.
  if (InterlockedExchange(&g_entered, 1) != 0) return EXCEPTION_EXECUTE_HANDLER;
  if (g_report) g_report->CloseAllForCrash();
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  wchar_t text[256];
  wsprintfW(text,
            L"The wizard stopped on an internal error: %hs (0x%08lX).\n"
            L"The report has been closed at that point; send it to support with this box.",
            ExceptionCodeName(code), static_cast<unsigned long>(code));
  MessageBoxW(nullptr, text, L"LMRTSWizard", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

CrashGuard::CrashGuard(TTavXMLLogProvider& report) {
  g_report = &report;
  g_previous = SetUnhandledExceptionFilter(&OnCrash);
}

CrashGuard::~CrashGuard() {
  SetUnhandledExceptionFilter(g_previous);
  g_report = nullptr;
}

}  // namespace lmr
