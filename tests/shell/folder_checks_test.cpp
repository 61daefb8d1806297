#include "shell/folder_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lmr {
namespace {

using Starts = std::vector<FolderChecks::Start>;

// The one check of the list, which must hold exactly one, for that slot and path.
std::uint32_t OnlyStart(const Starts& starts, FolderChecks::Slot slot, const std::string& path) {
  EXPECT_EQ(starts.size(), 1u);
  if (starts.size() != 1) return 0;
  EXPECT_EQ(starts[0].slot, slot);
  EXPECT_EQ(starts[0].path, path);
  return starts[0].id;
}

TEST(FolderChecks, TheRuleByWhatEachFolderAnswered) {
  // How each edit stands: empty, answered existing, answered missing, or
  // its check still running.
  enum Stand { kEmpty, kExists, kMissing, kPending };
  struct Case {
    Stand server, client;
    std::optional<bool> enabled;
  };
  const Case cases[] = {
      {kEmpty, kEmpty, false},          {kExists, kEmpty, true},
      {kEmpty, kExists, true},          {kMissing, kMissing, false},
      {kMissing, kEmpty, false},        {kExists, kMissing, true},
      {kPending, kExists, true},        {kExists, kPending, true},
      {kPending, kEmpty, std::nullopt}, {kPending, kMissing, std::nullopt},
      {kEmpty, kPending, std::nullopt}, {kPending, kPending, std::nullopt},
  };
  for (const Case& c : cases) {
    FolderChecks checks;
    const std::string server = c.server == kEmpty ? "" : "C:\\Server";
    const std::string client = c.client == kEmpty ? "" : "C:\\Client";
    const Starts starts = checks.Want(server, client);
    ASSERT_EQ(starts.size(), static_cast<std::size_t>((c.server != kEmpty) + (c.client != kEmpty)));
    for (const FolderChecks::Start& s : starts) {
      const Stand stand = s.slot == FolderChecks::kServer ? c.server : c.client;
      if (stand != kPending) EXPECT_TRUE(checks.Answered(s.id, stand == kExists).empty());
    }
    EXPECT_EQ(checks.Enabled(), c.enabled) << "server " << c.server << ", client " << c.client;
  }
}

TEST(FolderChecks, AnAnswerForTextsNoLongerTypedIsDropped) {
  FolderChecks checks;
  const std::uint32_t first = OnlyStart(checks.Want("C:\\W", ""), FolderChecks::kServer, "C:\\W");
  // Typed on while the first check runs: no second check yet.
  EXPECT_TRUE(checks.Want("C:\\Wi", "").empty());
  EXPECT_TRUE(checks.Want("C:\\Win", "").empty());
  // "C:\W" exists, but the edit no longer says so: dropped, and the latest
  // text is asked about, skipping the one in between.
  const std::uint32_t latest = OnlyStart(checks.Answered(first, true), FolderChecks::kServer, "C:\\Win");
  EXPECT_EQ(checks.Enabled(), std::nullopt);
  EXPECT_TRUE(checks.Answered(latest, false).empty());
  EXPECT_EQ(checks.Enabled(), false);
  // Back to a text answered before its check ended counts again.
  const std::uint32_t again = OnlyStart(checks.Want("C:\\W", ""), FolderChecks::kServer, "C:\\W");
  EXPECT_TRUE(checks.Want("C:\\Wx", "").empty());
  EXPECT_TRUE(checks.Want("C:\\W", "").empty());
  EXPECT_TRUE(checks.Answered(again, true).empty());
  EXPECT_EQ(checks.Enabled(), true);
  // An id nobody started changes nothing.
  EXPECT_TRUE(checks.Answered(again + 100, false).empty());
  EXPECT_EQ(checks.Enabled(), true);
}

TEST(FolderChecks, APendingCheckKeepsTheButtonAsItIs) {
  FolderChecks checks;
  const std::uint32_t server = OnlyStart(checks.Want("C:\\Windows", ""), FolderChecks::kServer, "C:\\Windows");
  checks.Answered(server, true);
  ASSERT_EQ(checks.Enabled(), true);
  // A letter more: until its answer, nothing is known to change.
  const std::uint32_t typed = OnlyStart(checks.Want("C:\\WindowsX", ""), FolderChecks::kServer, "C:\\WindowsX");
  EXPECT_EQ(checks.Enabled(), std::nullopt);
  checks.Answered(typed, false);
  EXPECT_EQ(checks.Enabled(), false);
  // The same texts again ask nothing new.
  EXPECT_TRUE(checks.Want("C:\\WindowsX", "").empty());
}

TEST(FolderChecks, EverySlotRunsAtMostOneCheckHoweverManyKeystrokes) {
  FolderChecks checks;
  std::string typed = "x:\\";
  std::size_t started = checks.Want(typed, "").size();
  const std::uint32_t first = *checks.Running(FolderChecks::kServer);
  for (char c : std::string("Lumaro\\Server\\with a long name")) {
    typed += c;
    started += checks.Want(typed, "").size();
  }
  EXPECT_EQ(started, 1u);
  EXPECT_EQ(checks.Running(FolderChecks::kServer), first);
  // The client's edit has its own check beside it.
  const std::uint32_t client = OnlyStart(checks.Want(typed, "C:\\Client"), FolderChecks::kClient, "C:\\Client");
  EXPECT_NE(client, first);
  EXPECT_EQ(checks.Running(FolderChecks::kServer), first);
  EXPECT_TRUE(checks.Answered(client, true).empty());
  EXPECT_EQ(checks.Enabled(), true);  // whatever the server's stuck check does
}

TEST(FolderChecks, ACheckPastItsBoundCountsAsMissingAndIsLeftBehind) {
  FolderChecks checks;
  const std::uint32_t stuck = OnlyStart(checks.Want("x:\\L", ""), FolderChecks::kServer, "x:\\L");
  EXPECT_TRUE(checks.Want("x:\\Lu", "").empty());
  // Its bound passes: the latest text starts at once beside it.
  const std::uint32_t next = OnlyStart(checks.BoundPassed(stuck), FolderChecks::kServer, "x:\\Lu");
  EXPECT_EQ(checks.Stuck(FolderChecks::kServer), 1u);
  EXPECT_EQ(checks.Running(FolderChecks::kServer), next);
  // This one checked the text the edit holds: past its bound it is missing.
  EXPECT_TRUE(checks.BoundPassed(next).empty());
  EXPECT_EQ(checks.Enabled(), false);
  EXPECT_EQ(checks.Stuck(FolderChecks::kServer), 2u);
  EXPECT_EQ(checks.Running(FolderChecks::kServer), std::nullopt);
  // A bound reported for a check no longer running changes nothing.
  EXPECT_TRUE(checks.BoundPassed(next).empty());
  // A stuck check that ends at last tells the truth about the text still typed.
  EXPECT_TRUE(checks.Answered(next, true).empty());
  EXPECT_EQ(checks.Enabled(), true);
  EXPECT_EQ(checks.Stuck(FolderChecks::kServer), 1u);
  // The other one's late answer is about a text no longer typed.
  EXPECT_TRUE(checks.Answered(stuck, false).empty());
  EXPECT_EQ(checks.Enabled(), true);
  EXPECT_EQ(checks.Stuck(FolderChecks::kServer), 0u);
}

TEST(FolderChecks, AFolderMissingOnlyByItsBoundIsAskedAgainAtTheNextChange) {
  FolderChecks checks;
  const std::uint32_t stuck = OnlyStart(checks.Want("x:\\Lumaro", ""), FolderChecks::kServer, "x:\\Lumaro");
  checks.BoundPassed(stuck);
  ASSERT_EQ(checks.Enabled(), false);
  // The client's edit changes: the server's folder is asked about again.
  const Starts starts = checks.Want("x:\\Lumaro", "C:\\nothing");
  ASSERT_EQ(starts.size(), 2u);
  std::uint32_t again = 0;
  for (const FolderChecks::Start& s : starts) {
    if (s.slot == FolderChecks::kServer) again = s.id;
  }
  ASSERT_NE(again, 0u);
  EXPECT_EQ(checks.Enabled(), std::nullopt);
  checks.Answered(again, true);
  EXPECT_EQ(checks.Enabled(), true);
  // A late answer of the stuck one does not undo the newer answer.
  checks.Answered(stuck, false);
  EXPECT_EQ(checks.Enabled(), true);
}

TEST(FolderChecks, StuckChecksAreLimitedPerSlot) {
  FolderChecks checks;
  std::string typed = "x:\\";
  std::uint32_t running = OnlyStart(checks.Want(typed, ""), FolderChecks::kServer, typed);
  std::vector<std::uint32_t> stuck;
  for (std::size_t n = 0; n < FolderChecks::kStuckChecksMax; ++n) {
    typed += 'a';
    checks.Want(typed, "");
    const Starts next = checks.BoundPassed(running);
    stuck.push_back(running);
    if (n + 1 < FolderChecks::kStuckChecksMax) {
      running = OnlyStart(next, FolderChecks::kServer, typed);
    } else {
      // The limit: the typed text waits, however long the typing goes on.
      EXPECT_TRUE(next.empty());
    }
  }
  EXPECT_EQ(checks.Stuck(FolderChecks::kServer), FolderChecks::kStuckChecksMax);
  typed += 'b';
  EXPECT_TRUE(checks.Want(typed, "").empty());
  EXPECT_EQ(checks.Running(FolderChecks::kServer), std::nullopt);
  EXPECT_EQ(checks.Enabled(), std::nullopt);
  // The client's edit is not held up by the server's.
  EXPECT_EQ(checks.Want(typed, "C:\\Client").size(), 1u);
  // One stuck check ends: the latest text is asked about.
  OnlyStart(checks.Answered(stuck.front(), false), FolderChecks::kServer, typed);
  EXPECT_EQ(checks.Stuck(FolderChecks::kServer), FolderChecks::kStuckChecksMax - 1);
}

}  // namespace
}  // namespace lmr
