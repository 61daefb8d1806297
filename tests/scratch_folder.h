#pragma once
// A folder of its own for one test, removed with everything in it afterwards.
// Its path is absolute, so system calls that look for bare names elsewhere
// (a profile in the Windows folder) find the test's files.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lmr::test {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    static int made = 0;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::absolute(std::filesystem::temp_directory_path()) /
            std::filesystem::u8path("lmr-" + name + "-" + std::to_string(tick) + "-" + std::to_string(++made));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Root() const { return path_; }

  // A file's path in the folder, UTF-8.
  std::string Path(const std::string& name) const { return (path_ / std::filesystem::u8path(name)).u8string(); }

  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().u8string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace lmr::test
