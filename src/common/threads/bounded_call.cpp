/*
 * Tracks each bounded call's job through three states, which start at kRunning. The worker moves a
 * job to kEnded, and the caller or StartUnwaited moves it to kAbandoned. An atomic exchange on one
 * side and a compare-exchange on the other decide which side came last. The Abandoned counter
 * holds the jobs that nobody waits for and whose worker has not yet ended, and only the side that
 * sees the other's mark takes a job off it.
 */
#include "common/threads/bounded_call.h"

#include "common/exception_capture.h"

#include <chrono>
#include <thread>

namespace lmr {
namespace {

enum JobState : int { kRunning, kEnded, kAbandoned };

std::atomic<std::size_t>& Abandoned() {
  static std::atomic<std::size_t> count{0};
  return count;
}

}  // namespace

BoundExceeded::BoundExceeded(const std::string& peer, std::uint32_t boundMs)
    : std::runtime_error("no answer from " + peer + " within " + BoundText(boundMs)) {}

std::string BoundText(std::uint32_t ms) {
  // 15000 gives "15 s", 1500 gives "1500 ms", and 0 gives "0 s".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

std::size_t AbandonedCallsRunning() { return Abandoned().load(); }

bool AbandonedCallsEndWithin(std::uint32_t ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Polls every 5 ms until no abandoned call is left or the deadline passes.
  while (Abandoned().load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void StartUnwaited(std::function<void()> call) {
  auto job = std::make_shared<detail::Job>(std::move(call));
  // Abandoned from its start: nobody takes its end.
  job->state = kAbandoned;
  // The count goes up before the thread starts, so the worker's decrement can never come first. It
  // is undone if the thread cannot start.
  ++Abandoned();
  try {
    detail::StartWorker(job);
  } catch (...) {
    --Abandoned();
    throw;
  }
}

namespace detail {

void RunJob(Job& job) {
  {
    // Lines recorded while the call runs go into job.captured, for FinishJob to hand to the
    // caller's thread.
    ExceptionSink sink(&job.captured);
    try {
      job.call();
    } catch (...) {
      job.error = std::current_exception();
    }
    // What the call holds goes with it, here, even when nobody waits any more.
    job.call = nullptr;
  }
  // Finding kAbandoned means the caller already gave up and counted the job, so the worker takes
  // it off the count. Otherwise the caller sees kEnded.
  if (job.state.exchange(kEnded) == kAbandoned) --Abandoned();
}

void FinishJob(Job& job, const std::string& peer, std::uint32_t boundMs) {
  // Counting before the compare-exchange keeps the total from ever dropping below zero. The worker
  // may end, and decrement, at any moment after the job is marked abandoned.
  ++Abandoned();
  int expected = kRunning;
  if (job.state.compare_exchange_strong(expected, kAbandoned)) throw BoundExceeded(peer, boundMs);
  // The job had already ended or was already abandoned, so this increment is not needed.
  --Abandoned();
  // A second FinishJob on a job still running throws again, and the job stays counted only once.
  if (expected == kAbandoned) throw BoundExceeded(peer, boundMs);  // taken a second time
  RecordCapturedLines(job.captured);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace detail
}  // namespace lmr
