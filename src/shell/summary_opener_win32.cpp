#include "shell/summary_opener_win32.h"

#include <ole2.h>
#include <shellapi.h>

#include <memory>

namespace lmr {
namespace {

struct OpenRequest {
  HWND window;
  std::wstring target;
};

// COM for the calling thread, for as long as it lives.
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~ComApartment() {
    if (initialised_) OleUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

DWORD WINAPI OpenPage(void* parameter) {
  std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(parameter));
  ComApartment com;
  // Above 32 is success; anything else means no program opens the page.
  const auto rc = reinterpret_cast<INT_PTR>(
      ShellExecuteW(request->window, L"open", request->target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) PostMessageW(request->window, kSummaryNotOpenedMessage, 0, 0);
  return 0;
}

}  // namespace

bool OpenInBrowserLater(HWND window, const std::wstring& target) {
  auto request = std::make_unique<OpenRequest>(OpenRequest{window, target});
  HANDLE thread = CreateThread(nullptr, 0, &OpenPage, request.get(), 0, nullptr);
  if (!thread) return false;
  request.release();
  CloseHandle(thread);
  return true;
}

}  // namespace lmr
