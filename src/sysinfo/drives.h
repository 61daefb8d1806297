#pragma once
// The fixed drives with their total and free space.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lmr {

struct TUU_NDDriveInfo {
  std::string Name;  // root path: letter, colon, backslash
  std::string DriveTypeInfo;
  std::string DriveTypeWinConst;
  std::string InfoEx;      // empty, or "Cannot get disk info"
  int64_t FreeSpace = 0;   // MiB available to the current user, rounded down
  int64_t TotalSpace = 0;  // MiB, rounded down
  bool Answered = true;    // false: its size query passed the bound (InfoEx then says it could not be read)
};

using TUU_NDDrivesInfo = std::vector<TUU_NDDriveInfo>;

constexpr unsigned kDriveFixed = 3;  // DRIVE_FIXED

struct TDiskSpace {
  uint64_t BytesAvailableToCaller = 0;
  uint64_t TotalBytes = 0;
};

// The platform's drive queries; the platform's is PlatformDriveProbe().
class TDriveProbe {
 public:
  virtual ~TDriveProbe() = default;
  // GetDriveTypeA for a root path.
  virtual unsigned DriveType(const std::string& root) = 0;
  // Whether GetDiskFreeSpaceA succeeds for the root path.
  virtual bool CanQueryDisk(const std::string& root) = 0;
  // GetDiskFreeSpaceExA's figures; zeros where the query fails.
  virtual TDiskSpace DiskSpace(const std::string& root) = 0;
};

std::shared_ptr<TDriveProbe> PlatformDriveProbe();

// Resets info and fills it for the root path, sizes included.
void FillDriveInfo(TDriveProbe& probe, const std::string& typeConstName, const std::string& typeDescription,
                   const std::string& root, TUU_NDDriveInfo& info);

// Empties drives, then appends one entry per fixed drive from A:\ to Z:\.
// The letters are asked side by side, each on a worker under boundMs, so a
// drive that stalls (a failing disk, one spinning up) costs the bound once.
// A fixed drive whose size did not come in time is listed as one that could
// not be read; a letter whose type did not come is left out, as nothing says
// it is fixed. The probe is shared with calls that may outlive this one.
void GetFixedDrives(const std::shared_ptr<TDriveProbe>& probe, TUU_NDDrivesInfo& drives, std::uint32_t boundMs);
// The machine's drives under kDriveProbeBoundMs.
void GetFixedDrives(TUU_NDDrivesInfo& drives);

// A whole number of MiB as written in the report: 38146MB.
std::string DriveSizeText(int64_t mebibytes);

}  // namespace lmr
