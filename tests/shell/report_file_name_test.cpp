/*
 * Tests deriving the report's file name from the program's file name, placing it in an output
 * folder, and naming the previous report.
 */
#include "shell/report_file_name.h"

#include <gtest/gtest.h>

#include <tuple>

namespace lmr {
namespace {

TEST(ReportFileName, EveryOccurrenceOfTheExtensionGoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"LMRTSWizard.exe", "LMRTSWizard.xml"}, {"Wizard", "Wizard.xml"},         {"a.exe.tool.exe", "a.tool.xml"},
      {"Wizard.EXE", "Wizard.xml"},           {"Case.exe.EXE", "Case.exe.xml"},  // case-sensitive removal
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ReportFileNameFor(in), out) << in;
}

// An empty folder gives the bare name. A separator is added only when the folder does not already
// end in '\' or '/'.
TEST(ReportFileName, PathInAFolderHasOneSeparator) {
  const std::tuple<const char*, const char*> cases[] = {
      {"", "LMRTSWizard.xml"},
      {"D:\\r", "D:\\r\\LMRTSWizard.xml"},
      {"D:\\r\\", "D:\\r\\LMRTSWizard.xml"},
      {"D:\\", "D:\\LMRTSWizard.xml"},
      {"\\\\host\\share\\a b", "\\\\host\\share\\a b\\LMRTSWizard.xml"},
      {"reports/", "reports/LMRTSWizard.xml"},
  };
  for (const auto& [folder, path] : cases) EXPECT_EQ(PathInFolder(folder, "LMRTSWizard.xml"), path) << folder;
  // The previous report's name puts ".previous" before ".xml" in the same folder.
  EXPECT_EQ(PreviousReportFileName(PathInFolder("D:\\r", "LMRTSWizard.xml")), "D:\\r\\LMRTSWizard.previous.xml");
}

}  // namespace
}  // namespace lmr
