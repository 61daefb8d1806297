#include "shell/folder_checks_win32.h"

#include <memory>

#include "common/bounds.h"
#include "common/files/file_system.h"

namespace lmr {
namespace {

// One timer per slot, as a slot has at most one check within its bound.
constexpr UINT_PTR kBoundTimerBase = 0x4C4D0;

struct CheckRequest {
  HWND window;
  std::uint32_t id;
  std::string path;
};

DWORD WINAPI CheckFolder(void* parameter) {
  std::unique_ptr<CheckRequest> request(static_cast<CheckRequest*>(parameter));
  bool exists = false;
  try {
    exists = DirectoryExists(request->path);
  } catch (...) {
    // A path that cannot even be asked about names no folder.
  }
  // A window closed meanwhile takes no message; nothing else is left to do.
  PostMessageW(request->window, kFolderCheckedMessage, request->id, exists ? 1 : 0);
  return 0;
}

}  // namespace

std::optional<bool> FolderChecksWin32::Want(HWND window, const std::string& server, const std::string& client) {
  Begin(window, checks_.Want(server, client));
  return checks_.Enabled();
}

std::optional<bool> FolderChecksWin32::Answered(HWND window, WPARAM id, LPARAM exists) {
  Begin(window, checks_.Answered(static_cast<std::uint32_t>(id), exists != 0));
  return checks_.Enabled();
}

bool FolderChecksWin32::IsBoundTimer(UINT_PTR timer) {
  return timer >= kBoundTimerBase && timer < kBoundTimerBase + FolderChecks::kSlots;
}

std::optional<bool> FolderChecksWin32::BoundPassed(HWND window, UINT_PTR timer) {
  const auto slot = static_cast<FolderChecks::Slot>(timer - kBoundTimerBase);
  KillTimer(window, timer);
  if (const std::optional<std::uint32_t> id = checks_.Running(slot)) Begin(window, checks_.BoundPassed(*id));
  return checks_.Enabled();
}

void FolderChecksWin32::Begin(HWND window, std::vector<FolderChecks::Start> starts) {
  while (!starts.empty()) {
    const FolderChecks::Start start = starts.back();
    starts.pop_back();
    auto request = std::make_unique<CheckRequest>(CheckRequest{window, start.id, start.path});
    HANDLE thread = CreateThread(nullptr, 0, &CheckFolder, request.get(), 0, nullptr);
    if (thread) {
      request.release();
      CloseHandle(thread);
      SetTimer(window, kBoundTimerBase + start.slot, kFolderCheckBoundMs, nullptr);
    } else {
      // No thread to ask with: the folder counts as missing, as past its bound.
      for (const FolderChecks::Start& next : checks_.Answered(start.id, false)) starts.push_back(next);
    }
  }
  for (int slot = 0; slot < FolderChecks::kSlots; ++slot) {
    if (!checks_.Running(static_cast<FolderChecks::Slot>(slot))) KillTimer(window, kBoundTimerBase + slot);
  }
}

}  // namespace lmr
