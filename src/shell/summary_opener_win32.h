#pragma once
// Windows only: opening the findings page in the system's browser without
// the window waiting. The shell's call may take long (a browser starting, a
// file association that asks a network folder).
#include <windows.h>

#include <string>

namespace lmr {

// Posted to the window when no program opened the page.
inline constexpr UINT kSummaryNotOpenedMessage = WM_APP + 2;

// Opens `target` on a worker thread (COM initialised there, as the shell's
// call needs); a failure is posted to `window` as kSummaryNotOpenedMessage.
// False when the worker cannot start.
bool OpenInBrowserLater(HWND window, const std::wstring& target);

}  // namespace lmr
