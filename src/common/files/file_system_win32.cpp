/*
 * Implements the file-system calls on Windows by converting each UTF-8 path with WidePath and
 * calling the W APIs. ReplaceFileContents drives a TemporaryFile through Create, WriteAll,
 * FlushAndClose and RenameTo in that order and stops at the first failure. The guard then deletes
 * the temporary file unless the rename happened. Read and enumeration handles are handed to
 * UniqueHandle and UniqueFindHandle right after they open.
 */
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/files/file_system.h"
#include "common/text/wide_win32.h"
#include "common/win32_handle.h"

namespace lmr {
namespace {

// The temporary file of a replacement, removed unless it became the file.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    if (!renamed_) DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Create() {
    // Share mode 0 keeps others from opening the temporary file while it is being written.
    // CREATE_ALWAYS truncates any ".tmp" file left behind.
    h_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h_ != INVALID_HANDLE_VALUE;
  }
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // Each call writes at most 1 << 20 bytes, so the size always fits the DWORD that WriteFile
      // takes. A 3 MiB string takes three calls.
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      DWORD written = 0;
      // A call that reports zero bytes written counts as failure, which keeps the loop from
      // spinning.
      if (!WriteFile(h_, bytes.data() + done, piece, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }
  bool FlushAndClose() {
    // Both steps run even if the flush fails, so the handle is released. Resetting h_ keeps the
    // destructor from closing it again.
    const bool flushed = FlushFileBuffers(h_) != 0;
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return flushed && closed;
  }
  bool RenameTo(const std::wstring& target) {
    // MOVEFILE_REPLACE_EXISTING lets the rename overwrite the target. MOVEFILE_WRITE_THROUGH makes
    // the call return only after the move reaches the disk.
    renamed_ = MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    return renamed_;
  }

 private:
  std::wstring path_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
  bool renamed_ = false;
};

}  // namespace

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesW(WidePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  DWORD a = GetFileAttributesW(WidePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& onPiece) {
  HANDLE opened = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const UniqueHandle h(opened);
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) {
      ok = false;
      break;
    }
    // A read of zero bytes is end of file, and a callback returning false also stops the loop;
    // both keep ok true.
    if (n == 0 || !onPiece(std::string_view(buffer, n))) break;
  }
  return ok;
}

bool EnumerateFolder(const std::string& folder, const std::function<void(const std::string&, std::uint32_t)>& onEntry) {
  WIN32_FIND_DATAW data;
  // Expects a trailing separator on the folder, as ListFiles provides; ".", ".." and every kind of
  // entry are passed to onEntry.
  HANDLE found = FindFirstFileW(WidePath(folder + "*.*").c_str(), &data);
  if (found == INVALID_HANDLE_VALUE) return false;
  const UniqueFindHandle h(found);
  do {
    onEntry(PathFromWide(data.cFileName), data.dwFileAttributes);
  } while (FindNextFileW(h.get(), &data));
  return true;
}

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::wstring target = WidePath(path);
  TemporaryFile temp(target + L".tmp");
  if (!temp.Create() || !temp.WriteAll(bytes) || !temp.FlushAndClose() || !temp.RenameTo(target)) {
    // The failing step's code is read with GetLastError. As the exception leaves, the
    // TemporaryFile destructor deletes the temporary file.
    throw std::runtime_error("Cannot write " + path + " (system error " + std::to_string(GetLastError()) + ")");
  }
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) {
  // A file that does not exist counts as removed.
  return DeleteFileW(WidePath(path).c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace lmr
