/*
 * Lists fixed drives by asking all 26 letters at once, each in a bounded call. The probe and each
 * letter's type answer are shared pointers, so a worker that outlives the bound still has them.
 * Results are taken in letter order. A letter that ran out of time is listed only when its type
 * had already come back as fixed. FillDriveInfo turns byte counts into whole MiB.
 */
#include "sysinfo/drives.h"

#include <atomic>
#include <optional>

#include "common/bounds.h"
#include "common/threads/bounded_call.h"

namespace lmr {

namespace {

constexpr uint64_t kMiB = 0x100000;
// This marks a type not yet answered; it can never equal kDriveFixed.
constexpr unsigned kTypeNotAnswered = ~0u;
constexpr size_t kLetters = 26;  // A to Z
const char kFixedConst[] = "DRIVE_FIXED";
const char kFixedText[] = "The disk cannot be removed from the drive.";
const char kCannotGetDiskInfo[] = "Cannot get disk info";

}  // namespace

void FillDriveInfo(TDriveProbe& probe, const std::string& typeConstName, const std::string& typeDescription,
                   const std::string& root, TUU_NDDriveInfo& info) {
  // The reset keeps earlier contents out of the entry when the early return leaves the sizes
  // unset.
  info = TUU_NDDriveInfo{};
  info.Name = root;
  info.DriveTypeInfo = typeDescription;
  info.DriveTypeWinConst = typeConstName;
  // When the disk cannot be queried, both sizes stay 0 and InfoEx gives the reason.
  if (!probe.CanQueryDisk(root)) {
    info.InfoEx = kCannotGetDiskInfo;
    return;
  }
  const TDiskSpace space = probe.DiskSpace(root);
  // Integer division rounds down: 40,000,000,000 bytes / 1,048,576 = 38146 MiB.
  info.FreeSpace = static_cast<int64_t>(space.BytesAvailableToCaller / kMiB);
  info.TotalSpace = static_cast<int64_t>(space.TotalBytes / kMiB);
}

void GetFixedDrives(const std::shared_ptr<TDriveProbe>& probe, TUU_NDDrivesInfo& drives, std::uint32_t boundMs) {
  drives.clear();
  const auto rootOf = [](size_t n) { return std::string(1, static_cast<char>('A' + n)) + ":\\"; };
  // What each letter's type query gave, read when its size did not come in time.
  std::vector<std::shared_ptr<std::atomic<unsigned>>> types;
  std::vector<BoundedCall<std::optional<TUU_NDDriveInfo>>> calls;
  for (size_t n = 0; n < kLetters; ++n) {
    // Each letter's type is shared with its worker, which may still store into it after this
    // function returns.
    auto type = std::make_shared<std::atomic<unsigned>>(kTypeNotAnswered);
    calls.emplace_back("drive " + rootOf(n), boundMs,
                       [probe, type, root = rootOf(n)]() -> std::optional<TUU_NDDriveInfo> {
                         const unsigned answered = probe->DriveType(root);
                         // The type is stored before the slower size query, so a timeout there
                         // still shows the drive as fixed.
                         type->store(answered);
                         if (answered != kDriveFixed) return std::nullopt;
                         TUU_NDDriveInfo info;
                         FillDriveInfo(*probe, kFixedConst, kFixedText, root, info);
                         return info;
                       });
    types.push_back(std::move(type));
  }
  // One wait covers every letter, so stalling drives overlap instead of adding up.
  WaitForAll(calls, boundMs);
  for (size_t n = 0; n < calls.size(); ++n) {
    try {
      // A letter answered as not fixed yields nullopt and is skipped.
      if (std::optional<TUU_NDDriveInfo> info = calls[n].Take()) drives.push_back(std::move(*info));
    } catch (const BoundExceeded&) {
      // A type still at kTypeNotAnswered, or one that is not fixed, leaves the letter out.
      if (types[n]->load() != kDriveFixed) continue;
      // The aggregate fills Name, DriveTypeInfo, DriveTypeWinConst and InfoEx in that order; both
      // sizes stay 0.
      TUU_NDDriveInfo info{rootOf(n), kFixedText, kFixedConst, kCannotGetDiskInfo};
      info.Answered = false;
      drives.push_back(std::move(info));
    }
  }
}

void GetFixedDrives(TUU_NDDrivesInfo& drives) { GetFixedDrives(PlatformDriveProbe(), drives, kDriveProbeBoundMs); }

std::string DriveSizeText(int64_t mebibytes) { return std::to_string(mebibytes) + "MB"; }

}  // namespace lmr
