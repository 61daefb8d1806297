// POSIX twin of the file-system calls, for the native build. A backslash
// from the Windows-shaped callers is taken as a separator.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/files/file_system.h"

namespace lmr {
namespace {

// Takes the path by value and turns each backslash into a slash, so "a\b.txt" becomes "a/b.txt".
// Forward slashes pass through unchanged.
std::string Local(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// The temporary file of a replacement, removed unless it became the file.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  // Closes a descriptor that is still open after a failed step. Removes the temporary path unless
  // RenameTo succeeded, so a failed replacement leaves no ".tmp" file behind.
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Create() {
    // O_TRUNC empties a ".tmp" file left behind by an earlier run. O_CLOEXEC keeps the descriptor
    // out of any child process that is started later.
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      // A write interrupted by a signal is retried. A write of zero bytes counts as failure, so
      // the loop cannot spin without progress.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool FlushAndClose() {
    // Both steps run even when fsync fails, so the descriptor is released either way. Setting fd_
    // to -1 stops the destructor from closing it a second time.
    const bool synced = fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return synced && closed;
  }
  bool RenameTo(const std::string& target) {
    renamed_ = rename(path_.c_str(), target.c_str()) == 0;
    return renamed_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(Local(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(Local(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& onPiece) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(Local(path).c_str(), "rb"), &std::fclose);
  if (!f) return false;
  char buffer[64 * 1024];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    // A callback that returns false ends the read early, and the read still counts as a success.
    if (n > 0 && !onPiece(std::string_view(buffer, n))) return true;
    // A short read means end of file or an error, and ferror tells the two apart. A file whose
    // size is an exact multiple of the buffer ends on the following read of zero bytes.
    if (n < sizeof buffer) return !std::ferror(f.get());
  }
}

bool EnumerateFolder(const std::string& folder, const std::function<void(const std::string&, std::uint32_t)>& onEntry) {
  std::string dir = Local(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), &closedir);
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    struct stat st;
    // Uses the header's Windows-shaped bits: directory when stat reports one, otherwise archive.
    // An entry that stat cannot reach also gets archive.
    std::uint32_t attributes = kAttrArchive;
    if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) attributes = kAttrDirectory;
    // Dot files are the POSIX idea of hidden.
    if (name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
    onEntry(name, attributes);
  }
  return true;
}

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::string target = Local(path);
  TemporaryFile temp(target + ".tmp");
  // The short-circuit order matters: nothing is renamed until the bytes are written and synced. On
  // a throw, the guard removes the ".tmp" file.
  if (!temp.Create() || !temp.WriteAll(bytes) || !temp.FlushAndClose() || !temp.RenameTo(target)) {
    throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
  }
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  return rename(Local(from).c_str(), Local(to).c_str()) == 0;
}

// ENOENT counts as success, so removing a file that is already absent returns true.
bool RemoveFile(const std::string& path) { return unlink(Local(path).c_str()) == 0 || errno == ENOENT; }

}  // namespace lmr
