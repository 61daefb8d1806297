/*
 * Hands a page-open request to a new thread so the window never waits on the shell. The request
 * lives on the heap: the caller owns it until the thread starts, and the thread owns it afterwards
 * and posts a failure back to the window.
 */
#include "shell/summary_opener_win32.h"

#include <memory>

#include "shell/shell_calls_win32.h"

namespace lmr {
namespace {

struct OpenRequest {
  HWND window;
  std::wstring target;
};

DWORD WINAPI OpenPage(void* parameter) {
  // The thread takes ownership, so the request is freed when OpenPage returns.
  std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(parameter));
  OleOnThisThread ole;
  if (!OpenWithShell(request->window, request->target)) PostMessageW(request->window, kSummaryNotOpenedMessage, 0, 0);
  return 0;
}

}  // namespace

bool OpenInBrowserLater(HWND window, const std::wstring& target) {
  auto request = std::make_unique<OpenRequest>(OpenRequest{window, target});
  HANDLE thread = CreateThread(nullptr, 0, &OpenPage, request.get(), 0, nullptr);
  if (!thread) return false;
  // Ownership moves to the thread only once it exists; if CreateThread fails, the unique_ptr still
  // frees the request.
  request.release();
  CloseHandle(thread);
  return true;
}

}  // namespace lmr
