/*
 * Runs the system-information stage against fixed probe answers and checks the XML report byte for
 * byte, the progress lines, the waits it asks for and the facts it hands on in UTF-8. FixedSources
 * answers every probe, and a test can make its CPU probe throw or change its drive list. RunStage
 * connects a fake progress list, a report writer on a file and a host whose wait callback only
 * records durations. It then runs the stage and keeps any exception it throws. A separate test
 * reads Windows names from an in-memory registry and takes the figures from the version numbers it
 * is given.
 */
#include "sysinfo/system_info_stage.h"
#include "sysinfo/windows_facts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/text/text1251.h"
#include "stage/fake_progress_list.h"
#include "stage/page_captions.h"
#include "test_support.h"

namespace lmr {
namespace {

using ListFake = test::FakeProgressList;

// Each probe returns a constant; failCpu and drives are the only knobs the tests change before a
// run.
class FixedSources : public SystemInfoSources {
 public:
  // The time is handed over in windows-1251, as the report stores it, while the facts are expected
  // back in UTF-8.
  std::string LocalTime() override { return Utf8To1251("9.12 2026г 14:5:7:31"); }
  std::string OSVersion() override { return "Windows XP Professional Service Pack 2"; }
  std::string ComputerName() override { return "CLASSROOM1"; }
  std::string UserName() override { return "teacher"; }
  TProcessorInfo Processor(const TWarningBox&) override {
    if (failCpu) throw std::runtime_error("CPU probe failed");
    return {"Example(R) Processor 2.40GHz"};
  }
  TMemoryStatus Memory() override {
    TMemoryStatus m;
    // 536330240 / 1048576 = 511.48 is written as 511MB, and 2147352576 / 1048576 = 2047.875 as
    // 2048MB, so the report rounds to the nearest MiB rather than truncating.
    m.dwTotalPhys = 536330240;
    m.dwTotalVirtual = 2147352576;
    return m;
  }
  TUU_NDDrivesInfo Drives() override { return drives; }
  bool failCpu = false;
  // The last two numbers are free and total MiB: the report puts 20000 under FreeSpace and 38146
  // under TotalSpace.
  TUU_NDDrivesInfo drives = {{"C:\\", "The disk cannot be removed from the drive.", "DRIVE_FIXED", "", 20000, 38146}};
};

// What one run leaves behind, with error empty when the stage did not throw.
struct StageRun {
  std::string report;
  std::vector<std::string> lines;
  std::vector<std::uint32_t> waits;
  std::string error;
  SystemFacts facts;
};

StageRun RunStage(FixedSources& sources, const std::string& file) {
  StageRun r;
  ListFake list;
  FillProgressList(list, SystemStepCaptions());
  int current = -1;
  {
    TTavXMLLogProvider writer(file);
    ProgressSteps steps(list, "Complete", current);
    // The wait callback only records each duration, so no test actually pauses.
    StageHost host{writer, steps, [&](std::uint32_t ms) { r.waits.push_back(ms); }};
    try {
      RunSystemInfoStage(host, sources, nullptr, r.facts);
    } catch (const std::exception& e) {
      r.error = e.what();
    }
  }
  r.report = test::ReadAll(file);
  r.lines = list.lines;
  return r;
}

// Every report starts with this header, whose root element matches the file name S.xml that each
// test writes.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<S.xml>\n\r";

TEST(RunSystemInfoStage, WorkedExampleIsByteExact) {
  FixedSources sources;
  StageRun r = RunStage(sources, "S.xml");
  EXPECT_EQ(r.report, kHead +
                          "<SystemInfo><Time>9.12 2026\xE3 14:5:7:31</Time>\r\n"
                          "<OSVersion>Windows XP Professional Service Pack 2</OSVersion>\r\n"
                          "<ComputerName>CLASSROOM1</ComputerName>\r\n"
                          "<User>teacher</User>\r\n"
                          "<CPU>Example(R) Processor 2.40GHz</CPU>\r\n"
                          "<TotalPhys>511MB</TotalPhys>\r\n"
                          "<TotalVirtual>2048MB</TotalVirtual>\r\n"
                          "<HardDrives><Drive0><Name>C:&#0092;</Name>\r\n"
                          "<DriveTypeInfo>The disk cannot be removed from the drive.</DriveTypeInfo>\r\n"
                          "<DriveTypeWinConst>DRIVE_FIXED</DriveTypeWinConst>\r\n"
                          "<InfoEx></InfoEx>\r\n"
                          "<TotalSpace>38146MB</TotalSpace>\r\n"
                          "<FreeSpace>20000MB</FreeSpace>\r\n"
                          "</Drive0></HardDrives></SystemInfo></S.xml>");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"OS Version: Complete", "Computer & User Name: Complete",
                                               "CPU: Complete", "Memory: Complete", "HardDrives: Complete"}));
  // A successful run asks the host for one wait of 1000 ms; the failing run asks for none.
  EXPECT_EQ(r.waits, std::vector<std::uint32_t>{1000});
  // The findings get the same facts in UTF-8, the sizes as numbers.
  EXPECT_EQ(r.facts.time, "9.12 2026г 14:5:7:31");
  EXPECT_EQ(r.facts.computer + "/" + r.facts.user, "CLASSROOM1/teacher");
  EXPECT_EQ(r.facts.totalPhysBytes, 536330240u);
  ASSERT_TRUE(r.facts.drives);
  ASSERT_EQ(r.facts.drives->size(), 1u);
  EXPECT_EQ((*r.facts.drives)[0].root, "C:\\");
  EXPECT_EQ((*r.facts.drives)[0].freeMiB, 20000);
  EXPECT_TRUE((*r.facts.drives)[0].readable);
}

// The true name comes from CurrentVersion's values, each optional, and the
// real version call's figures.
TEST(ReadWindowsFacts, NamesFromTheRegistryFiguresFromTheCall) {
  TMemoryRegistry registry;
  registry.SetString(kCurrentVersionKey, "ProductName", "Windows 10 Pro");
  registry.SetString(kCurrentVersionKey, "EditionID", "Professional");
  registry.SetString(kCurrentVersionKey, "ReleaseId", "2009");
  registry.SetString(kCurrentVersionKey, "DisplayVersion", "23H2");
  // The braces give major, minor, build and the 64-bit flag; DisplayVersion wins over ReleaseId,
  // which is set but not reported.
  WindowsFacts w = ReadWindowsFacts(registry, {10, 0, 22631, true});
  EXPECT_EQ(w.productName + "|" + w.editionId + "|" + w.displayVersion, "Windows 10 Pro|Professional|23H2");
  EXPECT_EQ(w.build, 22631u);
  EXPECT_TRUE(w.is64Bit);

  TMemoryRegistry xp;
  xp.SetString(kCurrentVersionKey, "ProductName", "Microsoft Windows XP");
  xp.SetString(kCurrentVersionKey, "CSDVersion", "Service Pack 2");
  xp.SetInteger(kCurrentVersionKey, "EditionID", 1);  // of the wrong type: left out
  // Without DisplayVersion the CSDVersion text fills displayVersion, and the integer EditionID
  // yields an empty editionId.
  w = ReadWindowsFacts(xp, {5, 1, 2600, false});
  EXPECT_EQ(w.productName + "|" + w.editionId + "|" + w.displayVersion, "Microsoft Windows XP||Service Pack 2");

  TMemoryRegistry none;
  w = ReadWindowsFacts(none, {6, 1, 7601, false});
  EXPECT_EQ(w.productName + w.editionId + w.displayVersion, "");
  // With no registry values the names are empty, but the figures still come from the call: 6 * 10
  // + 1 = 61.
  EXPECT_EQ(w.major * 10 + w.minor, 61u);
}

TEST(RunSystemInfoStage, NoFixedDriveGivesAnEmptyHardDrives) {
  FixedSources sources;
  sources.drives.clear();
  StageRun r = RunStage(sources, "S.xml");
  // An empty drive list still writes the HardDrives element, and its step still completes.
  EXPECT_NE(r.report.find("\r\n<HardDrives></HardDrives></SystemInfo>"), std::string::npos);
  EXPECT_EQ(r.lines.back(), "HardDrives: Complete");
}

TEST(RunSystemInfoStage, DriveNumbersFollowTheListNotTheLetter) {
  FixedSources sources;
  // The second entry is numbered Drive1 from its place in the list, although its letter is E; its
  // InfoEx text is written as given and its zero sizes as 0MB.
  sources.drives.push_back({"E:\\", "x", "DRIVE_FIXED", "Cannot get disk info", 0, 0});
  StageRun r = RunStage(sources, "S.xml");
  EXPECT_NE(r.report.find("<Drive1><Name>E:&#0092;</Name>"), std::string::npos);
  EXPECT_NE(r.report.find("<InfoEx>Cannot get disk info</InfoEx>\r\n<TotalSpace>0MB</TotalSpace>"), std::string::npos);
}

TEST(RunSystemInfoStage, FailingProbeMarksItsStepClosesTheSectionAndSkipsTheRest) {
  FixedSources sources;
  sources.failCpu = true;
  StageRun r = RunStage(sources, "S.xml");
  EXPECT_EQ(r.error, "CPU probe failed");
  // The rows up to and including CPU read Complete, while Memory and HardDrives keep an empty
  // status.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"OS Version: Complete", "Computer & User Name: Complete",
                                               "CPU: Complete", "Memory: ", "HardDrives: "}));
  EXPECT_TRUE(r.waits.empty());
  // The report ends right after the User element: no CPU, memory or drive elements are written,
  // but SystemInfo and the root are still closed.
  const std::string tail = "<User>teacher</User>\r\n</SystemInfo></S.xml>";
  ASSERT_GE(r.report.size(), tail.size());
  EXPECT_EQ(r.report.substr(r.report.size() - tail.size()), tail);
}

}  // namespace
}  // namespace lmr
