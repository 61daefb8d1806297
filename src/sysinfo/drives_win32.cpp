/*
 * The Windows probe reads the drive type with GetDriveTypeA and tests access with
 * GetDiskFreeSpaceA. Sizes come from GetDiskFreeSpaceExA, which is looked up at run time; where
 * the system lacks it, the sizes are worked out from cluster counts.
 */
#include <windows.h>

#include "common/system_library_win32.h"
#include "sysinfo/drives.h"

namespace lmr {

namespace {

using GetDiskFreeSpaceExAFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

GetDiskFreeSpaceExAFn FindGetDiskFreeSpaceExA() {
  return LoadedFunction<GetDiskFreeSpaceExAFn>(L"kernel32.dll", "GetDiskFreeSpaceExA");
}

class TWin32DriveProbe : public TDriveProbe {
 public:
  unsigned DriveType(const std::string& root) override { return GetDriveTypeA(root.c_str()); }

  bool CanQueryDisk(const std::string& root) override {
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    // Only success matters here; the four counts are thrown away.
    return GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters) != FALSE;
  }

  TDiskSpace DiskSpace(const std::string& root) override {
    TDiskSpace space;
    // The lookup runs on every call. If the Ex function exists but fails, zeros are returned and
    // the cluster route is not tried.
    if (GetDiskFreeSpaceExAFn spaceEx = FindGetDiskFreeSpaceExA()) {
      ULARGE_INTEGER available = {}, total = {};
      // The total-free figure is not needed, so its slot is nullptr.
      if (spaceEx(root.c_str(), &available, &total, nullptr)) {
        space.BytesAvailableToCaller = available.QuadPart;
        space.TotalBytes = total.QuadPart;
      }
      return space;
    }
    // Without the Ex call the cluster counts are all there is.
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
      // The cluster size is widened to 64 bits before multiplying: 8 sectors × 512 bytes = 4096
      // per cluster, and 1,000,000 free clusters give 4,096,000,000 bytes.
      const uint64_t cluster = uint64_t{sectorsPerCluster} * bytesPerSector;
      space.BytesAvailableToCaller = cluster * freeClusters;
      space.TotalBytes = cluster * totalClusters;
    }
    return space;
  }
};

}  // namespace

std::shared_ptr<TDriveProbe> PlatformDriveProbe() {
  // One probe serves the whole process; it is built on first use.
  static const std::shared_ptr<TDriveProbe> probe = std::make_shared<TWin32DriveProbe>();
  return probe;
}

}  // namespace lmr
