#include "sysinfo/drives.h"

#include <atomic>
#include <optional>

#include "common/bounds.h"
#include "common/threads/bounded_call.h"

namespace lmr {

namespace {

constexpr uint64_t kMiB = 0x100000;
constexpr unsigned kTypeNotAnswered = ~0u;
const char kFixedConst[] = "DRIVE_FIXED";
const char kFixedText[] = "The disk cannot be removed from the drive.";
const char kCannotGetDiskInfo[] = "Cannot get disk info";

}  // namespace

void FillDriveInfo(TDriveProbe& probe, const std::string& typeConstName, const std::string& typeDescription,
                   const std::string& root, TUU_NDDriveInfo& info) {
  info = TUU_NDDriveInfo{};
  info.Name = root;
  info.DriveTypeInfo = typeDescription;
  info.DriveTypeWinConst = typeConstName;
  if (!probe.CanQueryDisk(root)) {
    info.InfoEx = kCannotGetDiskInfo;
    return;
  }
  const TDiskSpace space = probe.DiskSpace(root);
  info.FreeSpace = static_cast<int64_t>(space.BytesAvailableToCaller / kMiB);
  info.TotalSpace = static_cast<int64_t>(space.TotalBytes / kMiB);
}

void GetFixedDrives(const std::shared_ptr<TDriveProbe>& probe, TUU_NDDrivesInfo& drives, std::uint32_t boundMs) {
  drives.clear();
  std::vector<std::string> roots;
  std::vector<std::shared_ptr<std::atomic<unsigned>>> types;
  std::vector<BoundedCall<std::optional<TUU_NDDriveInfo>>> calls;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    auto type = std::make_shared<std::atomic<unsigned>>(kTypeNotAnswered);
    calls.emplace_back("drive " + root, boundMs, [probe, type, root]() -> std::optional<TUU_NDDriveInfo> {
      type->store(probe->DriveType(root));
      if (type->load() != kDriveFixed) return std::nullopt;
      TUU_NDDriveInfo info;
      FillDriveInfo(*probe, kFixedConst, kFixedText, root, info);
      return info;
    });
    roots.push_back(root);
    types.push_back(std::move(type));
  }
  WaitForAll(calls, boundMs);
  for (size_t n = 0; n < calls.size(); ++n) {
    try {
      if (std::optional<TUU_NDDriveInfo> info = calls[n].Take()) drives.push_back(std::move(*info));
    } catch (const BoundExceeded&) {
      if (types[n]->load() != kDriveFixed) continue;
      TUU_NDDriveInfo info;
      info.Name = roots[n];
      info.DriveTypeInfo = kFixedText;
      info.DriveTypeWinConst = kFixedConst;
      info.InfoEx = kCannotGetDiskInfo;
      info.Answered = false;
      drives.push_back(std::move(info));
    }
  }
}

void GetFixedDrives(TUU_NDDrivesInfo& drives) { GetFixedDrives(PlatformDriveProbe(), drives, kDriveProbeBoundMs); }

std::string DriveSizeText(int64_t mebibytes) { return std::to_string(mebibytes) + "MB"; }

}  // namespace lmr
