// The file and time calls the findings files are written with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <string>

#include "common/files/file_system.h"
#include "common/local_time.h"
#include "scratch_folder.h"
#include "test_support.h"

namespace lmr {
namespace {

using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// The writes go from short to large to empty, so each one must replace the file whole. The final
// folder listing shows that no temporary file is left behind.
TEST(ReplaceFileContents, WritesANewFileAndReplacesAnOldOneWhole) {
  ScratchFolder folder("findings");
  // Cyrillic, Greek and Japanese: the last two are outside windows-1251.
  const std::string path = folder.Path("Отчёт Ελληνικά 日本.json");
  // The name mixes three scripts, so this passes only if the path reaches the file system intact.
  ReplaceFileContents(path, "first, and longer than the second");
  EXPECT_EQ(ReadAll(path), "first, and longer than the second");
  const std::string big(3 * 1024 * 1024 + 7, 'x');
  ReplaceFileContents(path, big);
  EXPECT_EQ(ReadAll(path), big);
  // Writing an empty text after longer ones shows that no old bytes stay at the tail.
  ReplaceFileContents(path, "");
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"Отчёт Ελληνικά 日本.json"});
}

TEST(ReplaceFileContents, ThrowsNamingThePathAndLeavesNoTemporaryFile) {
  ScratchFolder folder("findings");
  const std::string path = folder.Path("no such folder/LMRTSWizard.html");
  // A missing parent folder must throw a runtime_error whose message holds the full path.
  try {
    ReplaceFileContents(path, "text");
    FAIL() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // A folder where the file should be: the temporary file is written, the rename fails.
  const std::string blocked = folder.Path("taken");
  std::filesystem::create_directory(std::filesystem::u8path(blocked));
  // The file inside keeps the folder non-empty, so a rename onto it cannot succeed.
  WriteAll(folder.Path("taken/inside"), "keeps the folder from being replaced");
  EXPECT_THROW(ReplaceFileContents(blocked, "text"), std::runtime_error);
  // Only the folder remains, so the temporary file written before the failed rename was removed.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken"});
}

TEST(MoveFileReplacing, RenamesOverAnExistingFile) {
  ScratchFolder folder("findings");
  WriteAll(folder.Path("new"), "new");
  WriteAll(folder.Path("old"), "old");
  EXPECT_TRUE(MoveFileReplacing(folder.Path("new"), folder.Path("old")));
  EXPECT_EQ(ReadAll(folder.Path("old")), "new");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old"});
  // The source is gone after the first move, so a second move returns false and leaves the target
  // as it was.
  EXPECT_FALSE(MoveFileReplacing(folder.Path("new"), folder.Path("old")));
  EXPECT_EQ(ReadAll(folder.Path("old")), "new");
}

TEST(FormatIso8601, WritesTheOffsetWithItsSign) {
  const struct {
    LocalTimeParts time;
    int offset;
    const char* text;
  } cases[] = {
      {{12, 12, 2026, 23, 40, 5, 999}, 180, "2026-12-12T23:40:05+03:00"},
      {{1, 2, 2027, 4, 5, 6, 0}, 0, "2027-02-01T04:05:06+00:00"},
      {{1, 2, 2027, 4, 5, 6, 0}, -300, "2027-02-01T04:05:06-05:00"},
      {{1, 2, 2027, 4, 5, 6, 0}, 330, "2027-02-01T04:05:06+05:30"},
      {{1, 2, 2027, 4, 5, 6, 0}, -570, "2027-02-01T04:05:06-09:30"},
      {{1, 2, 2027, 4, 5, 6, 0}, 765, "2027-02-01T04:05:06+12:45"},
  };
  // Offsets are minutes east of UTC: 330 gives +05:30 and -570 gives -09:30. The parts run day,
  // month, year, hour, minute, second, so {1, 2, 2027, ...} reads as 1 February. The seventh
  // value, 999 in the first case, does not appear in the text.
  for (const auto& c : cases) EXPECT_EQ(FormatIso8601(c.time, c.offset), c.text);
}

#ifndef _WIN32
TEST(LocalTimeIso8601, CarriesTheZoneInForce) {
  const char* was = std::getenv("TZ");
  // The pointer from getenv may not survive setenv, so the old value is copied first.
  const std::string saved = was ? was : "";
  const struct {
    const char* zone;
    const char* suffix;
  } cases[] = {{"MSK-3", "+03:00"}, {"EST5", "-05:00"}, {"UTC0", "+00:00"}, {"IST-5:30", "+05:30"}};
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    // tzset makes the C library reread TZ; without it, local time could keep the old zone.
    tzset();
    const std::string text = LocalTimeIso8601();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << text;
    // The first 19 characters are the date and time, so the rest is the offset.
    EXPECT_EQ(text.substr(19), c.suffix) << c.zone;
  }
  // Restores the zone so that later tests see the process's own TZ.
  if (was) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
#endif

}  // namespace
}  // namespace lmr
