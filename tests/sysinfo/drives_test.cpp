/*
 * Checks how GetFixedDrives and FillDriveInfo build the fixed-drive list from a drive probe.
 * FakeDrives answers from a map keyed by root and records every query. It can also hold a type or
 * size query until Release(), which lets a test show that stalled drives cost the time bound once.
 * The list keeps only drives whose type comes back fixed, in letter order, with sizes in whole
 * mebibytes rounded down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/threads/bounded_call.h"
#include "sysinfo/drives.h"

namespace lmr {
namespace {

// Drive-type codes the fake probe hands back for the roots in its map.
constexpr unsigned kUnknown = 0, kNoRootDir = 1, kRemovable = 2, kRemote = 4, kCdRom = 5, kRamDisk = 6;

// Fields in brace order: the type, whether the size may be asked, the free and total byte figures,
// then the two stall switches.
struct FakeDrive {
  unsigned type = kNoRootDir;
  bool canQuery = true;
  TDiskSpace space;
  bool typeStalls = false;  // its type query blocks until Release()
  bool sizeStalls = false;  // ... its size query
};

// The letters are asked from workers side by side: every member is read
// under the lock.
class FakeDrives : public TDriveProbe {
 public:
  explicit FakeDrives(std::map<std::string, FakeDrive> drives) : drives_(std::move(drives)) {}

  unsigned DriveType(const std::string& root) override {
    std::unique_lock<std::mutex> lock(mutex_);
    typeQueries_.push_back(root);
    auto it = drives_.find(root);
    // A root missing from the map answers kNoRootDir, so all 26 letters can be asked.
    if (it == drives_.end()) return kNoRootDir;
    // The wait releases the lock, so other workers' queries go on while this one stalls.
    if (it->second.typeStalls) released_.wait(lock, [this] { return release_; });
    return it->second.type;
  }
  bool CanQueryDisk(const std::string& root) override {
    std::unique_lock<std::mutex> lock(mutex_);
    sizeQueries_.push_back(root);
    // at() throws for a root not in the map; in these tests only drives reported fixed reach the
    // size queries.
    if (drives_.at(root).sizeStalls) released_.wait(lock, [this] { return release_; });
    return drives_.at(root).canQuery;
  }
  TDiskSpace DiskSpace(const std::string& root) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sizeQueries_.push_back(root + " ex");
    return drives_.at(root).space;
  }

  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  // Queries come from workers in no set order, so they are compared sorted.
  std::vector<std::string> TypeQueries() { return Sorted(typeQueries_); }
  std::vector<std::string> SizeQueries() { return Sorted(sizeQueries_); }

 private:
  std::vector<std::string> Sorted(std::vector<std::string> queries) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::sort(queries.begin(), queries.end());
    return queries;
  }

  std::map<std::string, FakeDrive> drives_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<std::string> typeQueries_;
  std::vector<std::string> sizeQueries_;
};

const std::string kFixedText = "The disk cannot be removed from the drive.";

TEST(GetFixedDrives, ListsFixedDrivesInLetterOrderAndSizesOnlyThem) {
  auto probe = std::make_shared<FakeDrives>(std::map<std::string, FakeDrive>{
      {"A:\\", {kRemovable, true, {}}},
      {"C:\\", {kDriveFixed, true, {20971520000, 40000000000}}},
      {"D:\\", {kCdRom, true, {}}},
      {"E:\\", {kDriveFixed, false, {}}},
      {"F:\\", {kRemote, true, {}}},
      {"G:\\", {kRamDisk, true, {}}},
      {"H:\\", {kUnknown, true, {}}},
      {"Z:\\", {kDriveFixed, true, {1048575, 1048576}}},
  });

  TUU_NDDrivesInfo drives(2);
  // The stale entries must vanish, because the call replaces the list's contents.
  drives[0].Name = "stale";
  GetFixedDrives(probe, drives, 10000);

  std::vector<std::string> letters;
  for (char l = 'A'; l <= 'Z'; ++l) letters.push_back(std::string(1, l) + ":\\");
  EXPECT_EQ(probe->TypeQueries(), letters);
  // E: refuses CanQueryDisk, so its DiskSpace is never asked, and non-fixed drives get no size
  // query at all.
  EXPECT_EQ(probe->SizeQueries(), (std::vector<std::string>{"C:\\", "C:\\ ex", "E:\\", "Z:\\", "Z:\\ ex"}));

  ASSERT_EQ(drives.size(), 3u);
  // C: gives 20971520000 / 1048576 = 20000 free, and 40000000000 / 1048576 = 38146.97, cut to
  // 38146 total; Z:'s 1048575 bytes round down to 0 and its 1048576 bytes to 1.
  const struct {
    std::string name, infoEx;
    int64_t free, total;
  } expected[] = {
      {"C:\\", "", 20000, 38146},
      {"E:\\", "Cannot get disk info", 0, 0},
      {"Z:\\", "", 0, 1},
  };
  for (size_t i = 0; i < drives.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(drives[i].Name, expected[i].name);
    EXPECT_EQ(drives[i].DriveTypeInfo, kFixedText);
    EXPECT_EQ(drives[i].DriveTypeWinConst, "DRIVE_FIXED");
    EXPECT_EQ(drives[i].InfoEx, expected[i].infoEx);
    EXPECT_EQ(drives[i].FreeSpace, expected[i].free);
    EXPECT_EQ(drives[i].TotalSpace, expected[i].total);
  }
}

TEST(GetFixedDrives, NoFixedDriveGivesAnEmptyList) {
  auto probe = std::make_shared<FakeDrives>(std::map<std::string, FakeDrive>{{"D:\\", {kCdRom, true, {}}}});
  TUU_NDDrivesInfo drives(1);
  GetFixedDrives(probe, drives, 10000);
  EXPECT_TRUE(drives.empty());
  EXPECT_TRUE(probe->SizeQueries().empty());
}

// A drive that stalls costs the bound once, whichever query it stalls in and
// however many stall; the others are listed as they answered.
TEST(GetFixedDrives, DrivesThatStallCostTheBoundOnceAndAreToldApart) {
  auto probe = std::make_shared<FakeDrives>(std::map<std::string, FakeDrive>{
      {"C:\\", {kDriveFixed, true, {uint64_t{3} << 30, uint64_t{8} << 30}}},
      {"D:\\", {kDriveFixed, true, {}, false, true}},  // its size never comes: listed, not read
      {"E:\\", {kDriveFixed, true, {}, false, true}},
      {"F:\\", {kDriveFixed, true, {}, true, false}},  // its type never comes: nothing says it is fixed
  });
  TUU_NDDrivesInfo drives;
  const auto start = std::chrono::steady_clock::now();
  // Three drives stall here: D: and E: in their size query, and F: in its type query.
  GetFixedDrives(probe, drives, 500);
  const auto took = std::chrono::steady_clock::now() - start;
  // Released only after the timing, so the abandoned workers can finish and the check below sees
  // them end.
  probe->Release();
  EXPECT_TRUE(AbandonedCallsEndWithin(5000));

  EXPECT_GE(took, std::chrono::milliseconds(500));
  // Well under three bounds: the stalls overlap instead of costing 500 each.
  EXPECT_LT(took, std::chrono::milliseconds(3 * 500));
  // F: is missing because its type never answered, while D: and E: are listed as fixed but
  // unanswered.
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].Name, "C:\\");
  EXPECT_TRUE(drives[0].Answered);
  EXPECT_EQ(drives[0].InfoEx, "");
  // 8 << 30 bytes is 8192 mebibytes.
  EXPECT_EQ(drives[0].TotalSpace, 8192);
  for (const TUU_NDDriveInfo& d : {drives[1], drives[2]}) {
    SCOPED_TRACE(d.Name);
    EXPECT_FALSE(d.Answered);
    EXPECT_EQ(d.DriveTypeWinConst, "DRIVE_FIXED");
    EXPECT_EQ(d.DriveTypeInfo, kFixedText);
    EXPECT_EQ(d.InfoEx, "Cannot get disk info");
    EXPECT_EQ(d.TotalSpace, 0);
    EXPECT_EQ(d.FreeSpace, 0);
  }
  EXPECT_EQ(drives[1].Name, "D:\\");
  EXPECT_EQ(drives[2].Name, "E:\\");
}

TEST(FillDriveInfo, StartsFromAResetRecord) {
  FakeDrives probe({
      {"C:\\", {kDriveFixed, false, {}}},
      {"D:\\", {kDriveFixed, true, {}}},  // the size figures failed: zeros
      {"E:\\", {kDriveFixed, true, {uint64_t{5} << 40, uint64_t{6} << 40}}},
  });

  TUU_NDDriveInfo info;
  // One record is reused across the calls, so each later call must clear what the previous one
  // left.
  FillDriveInfo(probe, "DRIVE_FIXED", kFixedText, "C:\\", info);
  EXPECT_EQ(info.InfoEx, "Cannot get disk info");

  FillDriveInfo(probe, "CONST", "description", "D:\\", info);
  EXPECT_EQ(info.Name, "D:\\");
  EXPECT_EQ(info.DriveTypeInfo, "description");
  EXPECT_EQ(info.DriveTypeWinConst, "CONST");
  EXPECT_EQ(info.InfoEx, "");
  EXPECT_EQ(info.FreeSpace, 0);
  EXPECT_EQ(info.TotalSpace, 0);

  FillDriveInfo(probe, "DRIVE_FIXED", kFixedText, "E:\\", info);
  // 5 << 40 bytes is 5 << 20 mebibytes.
  EXPECT_EQ(info.FreeSpace, int64_t{5} << 20);
  EXPECT_EQ(info.TotalSpace, int64_t{6} << 20);
  FillDriveInfo(probe, "DRIVE_FIXED", kFixedText, "C:\\", info);
  // C: cannot be queried, so E:'s figures are cleared rather than kept.
  EXPECT_EQ(info.FreeSpace, 0);
  EXPECT_EQ(info.TotalSpace, 0);
}

}  // namespace
}  // namespace lmr
