#include <sys/statvfs.h>

#include "sysinfo/drives.h"

namespace lmr {

namespace {

// Like Wine, the native build sees the file system root as drive Z:.
class TPosixDriveProbe : public TDriveProbe {
 public:
  unsigned DriveType(const std::string& root) override { return root == "Z:\\" ? kDriveFixed : kNoRootDir; }

  bool CanQueryDisk(const std::string& root) override {
    struct statvfs fs {};
    return DriveType(root) == kDriveFixed && statvfs("/", &fs) == 0;
  }

  TDiskSpace DiskSpace(const std::string& root) override {
    TDiskSpace space;
    struct statvfs fs {};
    if (DriveType(root) == kDriveFixed && statvfs("/", &fs) == 0) {
      // Both figures are in f_frsize units, widened to 64 bits before multiplying: 1,000,000
      // blocks × 4096 gives 4,096,000,000 bytes, past 32 bits.
      space.BytesAvailableToCaller = uint64_t{fs.f_bavail} * fs.f_frsize;
      space.TotalBytes = uint64_t{fs.f_blocks} * fs.f_frsize;
    }
    return space;
  }

 private:
  static constexpr unsigned kNoRootDir = 1;  // DRIVE_NO_ROOT_DIR
};

}  // namespace

std::shared_ptr<TDriveProbe> PlatformDriveProbe() {
  // One probe serves the whole process; it is built on first use.
  static const std::shared_ptr<TDriveProbe> probe = std::make_shared<TPosixDriveProbe>();
  return probe;
}

}  // namespace lmr
