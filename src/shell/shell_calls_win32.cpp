/*
 * Wraps the few OLE and shell calls, each resolved by name through SystemFunction at the moment of
 * use. A function that cannot be found makes the call report failure or an empty path instead of
 * stopping the program.
 */
#include "shell/shell_calls_win32.h"

#include <ole2.h>
#include <shellapi.h>

#include "common/system_library_win32.h"

namespace lmr {

OleOnThisThread::OleOnThisThread() {
  const auto start = SystemFunction<decltype(&OleInitialize)>(L"ole32.dll", "OleInitialize");
  // started_ is set only after a successful OleInitialize, so the destructor balances exactly that
  // call.
  started_ = start && SUCCEEDED(start(nullptr));
}

OleOnThisThread::~OleOnThisThread() {
  if (!started_) return;
  if (const auto end = SystemFunction<decltype(&OleUninitialize)>(L"ole32.dll", "OleUninitialize")) end();
}

std::wstring BrowseForFolder(BROWSEINFOW& info) {
  const auto browse = SystemFunction<decltype(&SHBrowseForFolderW)>(L"shell32.dll", "SHBrowseForFolderW");
  const auto pathOf = SystemFunction<decltype(&SHGetPathFromIDListW)>(L"shell32.dll", "SHGetPathFromIDListW");
  const auto release = SystemFunction<decltype(&CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
  if (!browse || !pathOf || !release) return L"";
  PIDLIST_ABSOLUTE chosen = browse(&info);
  if (!chosen) return L"";
  wchar_t path[MAX_PATH] = {0};
  const bool named = pathOf(chosen, path);
  // The item list is freed whether or not a path came of it.
  release(chosen);
  return named ? path : L"";
}

bool OpenWithShell(HWND owner, const std::wstring& target) {
  const auto open = SystemFunction<decltype(&ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  // Above 32 is success; anything else means no program opens the target.
  return open && reinterpret_cast<INT_PTR>(open(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace lmr
