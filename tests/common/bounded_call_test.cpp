/*
 * Tests the bounded call, which runs work on another thread and waits at most a bound for it. A
 * call that misses its bound is abandoned rather than stopped: it keeps running, is counted until
 * it ends, and its late result and error are dropped. Errors from the worker are rethrown on the
 * caller, and a capture started by the caller also gathers the worker's throws. Several calls can
 * run side by side under one deadline, each giving its own outcome through Take. Tests that leave
 * a worker waiting end by releasing it and waiting for the count to reach zero.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/threads/bounded_call.h"
#include "common/exception_capture.h"

namespace lmr {
namespace {

using Clock = std::chrono::steady_clock;

// A gate a call waits at until the test opens it.
struct Gate {
  std::promise<void> opened;
  // The shared future lets the worker wait on its own copy while the test keeps the promise; tests
  // hold the gate by shared_ptr so an abandoned worker still has it after the test returns.
  std::shared_future<void> wait = opened.get_future().share();
  void Open() { opened.set_value(); }
};

// Lets workers left over from a time-out end, then insists none still run, so the next test's
// count of abandoned calls starts from zero.
void WaitUntilNoAbandonedCall() {
  AbandonedCallsEndWithin(5000);
  ASSERT_EQ(AbandonedCallsRunning(), 0u);
}

TEST(BoundedCall, GivesTheResultOfACallThatEndsInTime) {
  EXPECT_EQ(CallWithin("peer", 1000, [] { return std::string("answer"); }), "answer");
  int calls = 0;
  // A call with no result still runs exactly once before CallWithin returns.
  CallWithin("peer", 1000, [&calls] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(BoundedCall, RunsTheCallOnAnotherThread) {
  const auto caller = std::this_thread::get_id();
  EXPECT_NE(CallWithin("peer", 1000, [] { return std::this_thread::get_id(); }), caller);
}

TEST(BoundedCall, RethrowsTheCallsErrorAndItsCapturedLinesHere) {
  StartExceptionCapture();
  try {
    CallWithin("peer", 1000, []() -> int {
      try {
        throw std::logic_error("swallowed below");
      } catch (const std::exception&) {
      }
      throw std::invalid_argument("refused");
    });
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "refused");
  }
  std::vector<std::string> lines;
  // Capture started on this thread also gathers the worker's throws, in the order they were
  // thrown, the swallowed one included.
  GetCapturedExceptions(lines);
  StopExceptionCapture();
  // The worker's two throws, then the rethrow here (rethrow_exception does not throw anew).
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "swallowed below");
  EXPECT_EQ(lines[1], "refused");
}

TEST(BoundedCall, WithoutCaptureHereTheWorkersThrowsAreNotRecorded) {
  // Stop, start, stop clears any earlier lines and leaves capture off, so a false result and no
  // lines show the worker's throw went unrecorded.
  StopExceptionCapture();
  StartExceptionCapture();
  StopExceptionCapture();
  EXPECT_THROW(CallWithin("peer", 1000, []() -> int { throw std::runtime_error("unseen"); }), std::runtime_error);
  std::vector<std::string> lines;
  EXPECT_FALSE(GetCapturedExceptions(lines));
  EXPECT_TRUE(lines.empty());
}

TEST(BoundedCall, StopsWaitingAtTheBoundAndNamesItAndThePeer) {
  auto gate = std::make_shared<Gate>();
  const auto start = Clock::now();
  try {
    // The gate stays shut, so the call cannot end before the 300 ms bound.
    CallWithin("127.0.0.1,55685", 300, [gate] { gate->wait.wait(); });
    ADD_FAILURE() << "no time-out";
  } catch (const BoundExceeded& e) {
    EXPECT_STREQ(e.what(), "no answer from 127.0.0.1,55685 within 300 ms");
  }
  // The wait ends near the bound, not when the worker does; the worker counts as abandoned until
  // the gate opens.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(AbandonedCallsRunning(), 1u);
  gate->Open();
  WaitUntilNoAbandonedCall();
}

TEST(BoundedCall, BoundTextInSecondsOrMilliseconds) {
  // Whole seconds are written in seconds, so 15000 gives "15 s", while 1500 is not a whole second
  // and stays "1500 ms".
  EXPECT_EQ(BoundText(15000), "15 s");
  EXPECT_EQ(BoundText(1000), "1 s");
  EXPECT_EQ(BoundText(1500), "1500 ms");
  EXPECT_STREQ(BoundExceeded("\\\\host\\share", 20000).what(), "no answer from \\\\host\\share within 20 s");
}

TEST(BoundedCall, AnAbandonedCallsLateResultAndErrorAreDroppedAndNotCaptured) {
  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  StartExceptionCapture();
  EXPECT_THROW(CallWithin("slow", 200,
                          [gate, finished]() -> int {
                            gate->wait.wait();
                            finished->store(true);
                            throw std::runtime_error("late error");
                          }),
               BoundExceeded);
  gate->Open();
  WaitUntilNoAbandonedCall();
  EXPECT_TRUE(finished->load());
  // A later call's own lines are all the capture holds beside the time-out.
  CallWithin("next", 1000, [] {
    try {
      throw std::runtime_error("next error");
    } catch (const std::exception&) {
    }
  });
  std::vector<std::string> lines;
  GetCapturedExceptions(lines);
  StopExceptionCapture();
  // The time-out message itself is captured, but the "late error" thrown after the gate opened is
  // not.
  EXPECT_EQ(lines, (std::vector<std::string>{"no answer from slow within 200 ms", "next error"}));
}

TEST(BoundedCall, AnAbandonedCallOwnsWhatItHolds) {
  auto gate = std::make_shared<Gate>();
  auto held = std::make_shared<std::string>("owned");
  std::weak_ptr<std::string> watch = held;
  EXPECT_THROW(CallWithin("slow", 100,
                          [gate, held] {
                            gate->wait.wait();
                            return held->size();
                          }),
               BoundExceeded);
  // The test drops its own reference; the copy in the worker's lambda keeps the string alive.
  held.reset();
  EXPECT_FALSE(watch.expired());  // the worker still holds it
  gate->Open();
  WaitUntilNoAbandonedCall();
  EXPECT_TRUE(watch.expired());  // and let go of it when it ended
}

TEST(BoundedCall, AnUnwaitedCallRunsElsewhereCountedAsAbandonedUntilItEnds) {
  auto gate = std::make_shared<Gate>();
  auto ranOn = std::make_shared<std::promise<std::thread::id>>();
  std::future<std::thread::id> where = ranOn->get_future();
  auto held = std::make_shared<std::string>("owned");
  std::weak_ptr<std::string> watch = held;
  // StartUnwaited returns at once, without waiting for the call to end.
  StartUnwaited([gate, ranOn, held] {
    ranOn->set_value(std::this_thread::get_id());
    gate->wait.wait();
    throw std::runtime_error("dropped");
  });
  held.reset();
  // Back before the call could end: it still waits at the gate.
  EXPECT_EQ(AbandonedCallsRunning(), 1u);
  EXPECT_NE(where.get(), std::this_thread::get_id());
  EXPECT_FALSE(watch.expired());
  gate->Open();
  WaitUntilNoAbandonedCall();
  EXPECT_TRUE(watch.expired());
}

TEST(BoundedCall, TheExitLetsRunningCallsEndWithinItsBoundOnly) {
  auto gate = std::make_shared<Gate>();
  StartUnwaited([gate] { gate->wait.wait(); });
  const auto start = Clock::now();
  // With the gate shut, the exit wait gives up only after its full 100 ms and reports false.
  EXPECT_FALSE(AbandonedCallsEndWithin(100));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  StartUnwaited([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  gate->Open();
  // Both the short sleeper and the released call end well inside 5000 ms.
  EXPECT_TRUE(AbandonedCallsEndWithin(5000));
  EXPECT_EQ(AbandonedCallsRunning(), 0u);
}

TEST(BoundedCall, CallsSideBySideEndUnderOneDeadline) {
  // Each takes 300 ms: one after another they would pass the 800 ms deadline.
  std::vector<BoundedCall<int>> calls;
  for (int n = 0; n < 4; ++n) {
    calls.emplace_back("call " + std::to_string(n), 800, [n] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return n * 10;
    });
  }
  // Four 300 ms calls take 1200 ms one after another, so finishing within 800 ms needs them to run
  // side by side.
  WaitForAll(calls, 800);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(calls[static_cast<std::size_t>(n)].Take(), n * 10);
}

TEST(BoundedCall, OneStuckCallAmongQuickOnesTimesOutAlone) {
  auto gate = std::make_shared<Gate>();
  std::vector<BoundedCall<int>> calls;
  calls.emplace_back("quick", 300, [] { return 1; });
  calls.emplace_back("stuck", 300, [gate] {
    gate->wait.wait();
    return 2;
  });
  calls.emplace_back("failing", 300, []() -> int { throw std::runtime_error("refused"); });
  // Each call reports on its own: a value, BoundExceeded for the stuck one, and the failing call's
  // own error.
  WaitForAll(calls, 300);
  EXPECT_EQ(calls[0].Take(), 1);
  EXPECT_THROW(calls[1].Take(), BoundExceeded);
  EXPECT_THROW(calls[2].Take(), std::runtime_error);
  gate->Open();
  WaitUntilNoAbandonedCall();
}

}  // namespace
}  // namespace lmr
