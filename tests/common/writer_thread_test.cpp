/*
 * Exercises WriterThread, which runs posted jobs one at a time on a thread of its own. Post
 * returns at once. Drain and SettleForCrash wait up to a bound for the queue to empty and report
 * whether it did, and BusyForMs gives how long the current job has been running. A Gate job holds
 * the writer until the test opens it, which lets each test check what waits and what goes on while
 * the writer is stuck.
 */
#include "common/threads/writer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace lmr {
namespace {

// A job that holds the writer, as a folder that stops answering does, until released.
struct Gate {
  // Set by the test to release Hold; atomic because the writer thread polls it.
  std::atomic<bool> open{false};
  // Set once the held job is running, so the test knows the writer is busy before it posts more.
  std::atomic<bool> entered{false};
  void Hold() {
    entered = true;
    while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void WaitEntered() {
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(WriterThread, RunsJobsInOrderOffTheCallerAndDrains) {
  WriterThread writer;
  std::string done;
  std::thread::id ranOn;
  const std::thread::id caller = std::this_thread::get_id();
  for (char c : std::string("abcdef"))
    writer.Post([&, c] {
      done += c;
      ranOn = std::this_thread::get_id();
    });
  // The throwing job is absorbed: the job after it still runs and Drain succeeds.
  writer.Post([] { throw std::runtime_error("a job's failure does not stop the queue"); });
  writer.Post([&] { done += '!'; });
  ASSERT_TRUE(writer.Drain(10000));
  EXPECT_EQ(done, "abcdef!");
  EXPECT_NE(ranOn, caller);
  // With no job running, the busy time reads 0.
  EXPECT_EQ(writer.BusyForMs(), 0u);
}

TEST(WriterThread, AHeldJobNeitherHoldsThePosterNorDrainsAndShowsHowLongItRuns) {
  auto gate = std::make_shared<Gate>();
  WriterThread writer;
  std::atomic<int> after{0};
  writer.Post([gate] { gate->Hold(); });
  gate->WaitEntered();
  for (int n = 0; n < 100; ++n) writer.Post([&after] { ++after; });  // returns at once, however long the hold
  // The hold lasts through the 50 ms Drain, so Drain gives false and the running job reports at
  // least 40 ms.
  EXPECT_FALSE(writer.Drain(50));
  EXPECT_GE(writer.BusyForMs(), 40u);
  EXPECT_EQ(after.load(), 0);
  gate->open = true;
  ASSERT_TRUE(writer.Drain(10000));
  EXPECT_EQ(after.load(), 100);
}

TEST(WriterThread, SettlingForACrashWaitsForTheQueueOrGivesUpAtItsBound) {
  auto gate = std::make_shared<Gate>();
  WriterThread writer;
  writer.Post([gate] { gate->Hold(); });
  gate->WaitEntered();
  EXPECT_FALSE(writer.SettleForCrash(30));  // still held: no end may be written behind it
  std::string done;
  // The job posted after the failed settle waits its turn and runs once the gate opens.
  writer.Post([&done] { done = "written"; });
  gate->open = true;
  EXPECT_TRUE(writer.SettleForCrash(10000));
  EXPECT_EQ(done, "written");
}

TEST(WriterThread, ACrashInAJobStillWritesWhatWasQueuedAfterIt) {
  WriterThread writer;
  auto done = std::make_shared<std::string>();
  auto settled = std::make_shared<std::atomic<int>>(-1);
  // Called from a job on the writer's own thread, SettleForCrash runs the rest of the queue right
  // there instead of waiting on itself, so the later job is done by the time it returns.
  writer.Post([&writer, done, settled] {
    // What the crash path does on the writer's own thread: the rest of the queue runs here.
    const bool ok = writer.SettleForCrash(0);
    *settled = ok && *done == "later" ? 1 : 0;
  });
  writer.Post([done] { *done += "later"; });
  // The test polls for up to about 10 s for the job to report its result.
  for (int n = 0; n < 10000 && *settled < 0; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(settled->load(), 1);
  EXPECT_TRUE(writer.Drain(10000));
}

TEST(WriterThread, JobsQueuedWhenItsOwnerGoesStillRun) {
  auto gate = std::make_shared<Gate>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    // The writer goes out of scope while its first job is still held; captured state lives in
    // shared_ptrs because the jobs outlive this block.
    WriterThread writer;
    writer.Post([gate] { gate->Hold(); });
    writer.Post([done] { *done = true; });
  }  // the owner does not wait
  gate->open = true;
  // Both queued jobs still run after the writer object is gone.
  for (int n = 0; n < 10000 && !*done; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(*done);
}

}  // namespace
}  // namespace lmr
