/*
 * Answers existence checks, streamed reads and folder listings on Windows. Each UTF-8 path is
 * converted with WidePath and passed to the W file APIs, and the handles that CreateFileW and
 * FindFirstFileW open are closed on each normal return.
 */
#include <windows.h>

#include "common/file_system.h"
#include "common/wide_win32.h"

namespace lmr {

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesW(WidePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  // An empty path is refused before the system call, so DirectoryExists("") is always false.
  if (path.empty()) return false;
  DWORD a = GetFileAttributesW(WidePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& onPiece) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      ok = false;
      break;
    }
    // A zero-byte read marks end of file. A callback that returns false also ends the loop, and
    // both cases leave ok true.
    if (n == 0 || !onPiece(std::string_view(buffer, n))) break;
  }
  CloseHandle(h);
  return ok;
}

bool EnumerateFolder(const std::string& folder,
                     const std::function<void(const std::string&, std::uint32_t)>& onEntry) {
  WIN32_FIND_DATAW data;
  // The folder must already end with a separator: "C:\data\" gives the pattern "C:\data\*.*".
  HANDLE h = FindFirstFileW(WidePath(folder + "*.*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    onEntry(PathFromWide(data.cFileName), data.dwFileAttributes);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

}  // namespace lmr
