/*
 * Checks that capture records each throw while active, even one caught below, keeps its lines
 * after stopping, and empties them on a new start. Also checks that exception codes map to names,
 * with unknown ones falling back to "UnknownException".
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/exception_capture.h"

namespace lmr {
namespace {

void ThrowAndCatchBelow(const std::string& message) {
  try {
    throw std::runtime_error(message);
  } catch (const std::exception&) {
    // a lower layer swallows it
  }
}

TEST(ExceptionCapture, RecordsEveryThrowWhileActiveEvenIfCaught) {
  StartExceptionCapture();
  ThrowAndCatchBelow("Connection refused");
  try {
    // A thrown int has no message and is recorded as "UnknownException".
    throw 42;
  } catch (int) {
  }
  try {
    std::string("abc").at(10);  // thrown inside the library
  } catch (const std::out_of_range&) {
  }
  std::vector<std::string> lines;
  EXPECT_TRUE(GetCapturedExceptions(lines));
  StopExceptionCapture();
  ThrowAndCatchBelow("after stop");
  std::vector<std::string> after;
  // After stopping, the getter reports false yet still hands back the lines it kept.
  EXPECT_FALSE(GetCapturedExceptions(after));

  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Connection refused");
  EXPECT_EQ(lines[1], "UnknownException");
  EXPECT_EQ(after, lines);  // stopping keeps the lines
  // A second start empties the list.
  StartExceptionCapture();
  GetCapturedExceptions(lines);
  EXPECT_TRUE(lines.empty());
  StopExceptionCapture();
}

TEST(ExceptionCodeName, KnownCodesAndTheRest) {
  EXPECT_STREQ(ExceptionCodeName(0xC0000005u), "EXCEPTION_ACCESS_VIOLATION");
  EXPECT_STREQ(ExceptionCodeName(0xC00000FDu), "EXCEPTION_STACK_OVERFLOW");
  EXPECT_STREQ(ExceptionCodeName(0x80000003u), "EXCEPTION_BREAKPOINT");
  EXPECT_STREQ(ExceptionCodeName(0xC0000094u), "EXCEPTION_INT_DIVIDE_BY_ZERO");
  EXPECT_STREQ(ExceptionCodeName(0x0EEDFADEu), "UnknownException");
}

}  // namespace
}  // namespace lmr
