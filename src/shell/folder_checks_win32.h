#pragma once
// Windows only: the installation page's folder checks (folder_checks.h) run
// on worker threads. Each check answers the window by a posted message; a
// timer of the window marks its bound. The window's thread never waits.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/folder_checks.h"

namespace lmr {

// Posted to the window by a check: wParam its id, lParam 1 when the folder exists.
inline constexpr UINT kFolderCheckedMessage = WM_APP + 1;

class FolderChecksWin32 {
 public:
  // Each returns the button's state to apply, or none to keep it as it is.
  std::optional<bool> Want(HWND window, const std::string& server, const std::string& client);
  // kFolderCheckedMessage.
  std::optional<bool> Answered(HWND window, WPARAM id, LPARAM exists);
  // WM_TIMER: whether the timer is a check's bound, and that bound passing.
  static bool IsBoundTimer(UINT_PTR timer);
  std::optional<bool> BoundPassed(HWND window, UINT_PTR timer);

 private:
  // Starts the checks, each with its bound, and stops the timers of slots
  // whose check has ended.
  void Begin(HWND window, std::vector<FolderChecks::Start> starts);

  FolderChecks checks_;
};

}  // namespace lmr
