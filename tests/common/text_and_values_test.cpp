/*
 * Checks four small helpers, each on its own: the windows-1251 converters to and from UTF-8 and
 * UTF-16, the text of a local time, the conversion of a database variant to int, and the tick
 * arithmetic of waits. The tick cases give start, length and the current count as raw 32-bit
 * numbers, so the wrap past 0xFFFFFFFF is tested without waiting for it. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "common/db_value.h"
#include "common/local_time.h"
#include "common/text/text1251.h"
#include "common/threads/wait_pumping.h"

namespace lmr {
namespace {

TEST(Text1251, RoundTripsEveryAssignedByte) {
  std::string all;
  // Every byte from 1 to 255, except the one skipped, goes into one string that must survive both
  // round trips unchanged.
  for (int b = 1; b < 256; ++b) {
    if (b != 0x98) all += static_cast<char>(b);
  }
  EXPECT_EQ(Utf8To1251(Cp1251ToUtf8(all)), all);
  EXPECT_EQ(Utf16To1251(Cp1251ToUtf16(all)), all);
  EXPECT_EQ(Utf8To1251("Начать"), "\xCD\xE0\xF7\xE0\xF2\xFC");
  EXPECT_EQ(Utf8To1251("®Ёё№"), "\xAE\xA8\xB8\xB9");
  // A character that 1251 cannot hold and a broken UTF-8 byte each become one question mark.
  EXPECT_EQ(Utf8To1251("中\xFF"), "??");  // not in 1251; broken UTF-8
}

TEST(LocalTimeText, FormatsPlainDecimalsInOrder) {
  // An empty format gives day.month, the year with its letter, then four colon-separated fields,
  // each printed without leading zeros.
  EXPECT_EQ(FormatLocalTime("", {1, 3, 2027, 14, 5, 7, 31}), Utf8To1251("1.3 2027г 14:5:7:31"));
  EXPECT_EQ(FormatLocalTime("", {9, 12, 2026, 1, 5, 7, 31}), Utf8To1251("9.12 2026г 1:5:7:31"));
  EXPECT_EQ(FormatLocalTime("%d/%d %d%%", {9, 12, 2026, 0, 0, 0, 0}), "9/12 2026%");
  const std::string now = LocalTimeText("");
  EXPECT_NE(now.find("\xE3 "), std::string::npos) << now;  // the "г" byte
}

TEST(VariantToIntOrDefault, FollowsTheVariantRules) {
  EXPECT_EQ(VariantToIntOrDefault(DbNull{}, 8080), 8080);
  // Only null takes the default; unassigned gives 0.
  EXPECT_EQ(VariantToIntOrDefault(DbUnassigned{}, 8080), 0);
  EXPECT_EQ(VariantToIntOrDefault(std::int64_t{3128}, 8080), 3128);
  // Surrounding spaces are accepted; trailing letters, an empty string and a value needing more
  // than 32 bits raise.
  EXPECT_EQ(VariantToIntOrDefault(std::string(" -42 "), 1), -42);
  EXPECT_THROW(VariantToIntOrDefault(std::string("80a"), 1), std::runtime_error);
  EXPECT_THROW(VariantToIntOrDefault(std::string(""), 1), std::runtime_error);
  EXPECT_THROW(VariantToIntOrDefault(std::int64_t{1} << 40, 1), std::runtime_error);
}

TEST(WaitPumping, TimeLeftIsRightAcrossTheTickCountWrap) {
  struct Case {
    const char* what;
    std::uint32_t start, ms, now, left;
  };
  // With a start of 0xFFFFFF00 and a length of 1000, the end passes the wrap to 0x2E8. At a count
  // of 0x10, 0x110 ticks have gone, so 1000 - 0x110 are left. For 0xFFFFFC00 plus 0x3F0, the end
  // is 0xFFFFFFF0: at 0x10 it is past, and at 0xFFFFFFE0 0x10 ticks are left.
  const Case cases[] = {
      {"just begun", 500, 1000, 500, 1000},
      {"one tick left", 500, 1000, 1499, 1},
      {"over", 500, 1000, 1500, 0},
      {"long over", 500, 1000, 90000, 0},
      {"end beyond the wrap, just begun", 0xFFFFFF00u, 1000, 0xFFFFFF00u, 1000},
      {"end beyond the wrap, count wrapped", 0xFFFFFF00u, 1000, 0x10, 1000 - 0x110},
      {"end just before the wrap, count wrapped past it", 0xFFFFFC00u, 0x3F0, 0x10, 0},
      {"end just before the wrap, count not yet there", 0xFFFFFC00u, 0x3F0, 0xFFFFFFE0u, 0x10},
      {"no wait", 1234, 0, 1234, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TicksRemaining(c.start, c.ms, c.now), c.left) << c.what;
}

TEST(WaitPumping, TimeSinceAMarkIsNeverNegativeAndAtMostATickLong) {
  struct Case {
    const char* what;
    std::uint32_t markedAt, now, since;
  };
  const Case cases[] = {
      {"even count, looked at in the same tick", 1000, 1000, 0},
      {"odd count, looked at in the same tick", 1001, 1001, 1},
      {"even count, later", 1000, 11000, 10000},
      {"odd count, later", 1001, 11001, 10001},
      {"across the wrap", 0xFFFFFFFEu, 0x10, 0x12},
      {"marked at tick 0", 0, 5, 5},
  };
  // A mark read in its own tick gives 0 at an even count and 1 at an odd one, and the odd case
  // adds one tick later too. From 0xFFFFFFFE to 0x10 is 2 + 0x10 = 0x12.
  for (const Case& c : cases) EXPECT_EQ(TicksSinceMark(TickMark(c.markedAt), c.now), c.since) << c.what;
  // A mark at tick 0 still counts, but the mark value 0 is read as no mark and gives 0.
  EXPECT_EQ(TicksSinceMark(0, 12345), 0u) << "no mark";
}

}  // namespace
}  // namespace lmr
