#pragma once
// The shell's and OLE's calls the window makes now and then: the folder
// dialog and opening the summary page. Their libraries are loaded on the
// first such call (common/system_library_win32.h).
#include <windows.h>
#include <shlobj.h>

#include <string>

namespace lmr {

// OLE on the calling thread while this lives, as the shell's dialogs and
// ShellExecute need.
class OleOnThisThread {
 public:
  OleOnThisThread();
  ~OleOnThisThread();
  OleOnThisThread(const OleOnThisThread&) = delete;
  OleOnThisThread& operator=(const OleOnThisThread&) = delete;

 private:
  bool started_;
};

// SHBrowseForFolderW: the chosen folder, or empty when nothing was chosen.
// Needs OLE on the calling thread.
std::wstring BrowseForFolder(BROWSEINFOW& info);

// ShellExecuteW's "open" of the target; false where it failed (its result
// 32 or less) or could not be made.
bool OpenWithShell(HWND owner, const std::wstring& target);

}  // namespace lmr
