/*
 * Implements the platform part of bounded calls with std::thread and a mutex and condition
 * variable for each job. Each worker holds a copy of the job's shared_ptr, runs RunJob and then
 * sets the job's EndSignal. A caller waits on the signals in turn against a single deadline.
 * Nothing here processes window messages.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/threads/bounded_call.h"

namespace lmr::detail {

class EndSignal {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers both spurious wakeups and a signal that was set before the wait began.
    changed_.wait_until(lock, deadline, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

Job::Job(std::function<void()> c) : call(std::move(c)), state(0), ended(std::make_unique<EndSignal>()) {}

Job::~Job() = default;

void StartWorker(const std::shared_ptr<Job>& job) {
  std::thread([job] {
    RunJob(*job);
    job->ended->Set();
  }).detach();
}

void WaitForJobs(const std::vector<Job*>& jobs, std::uint32_t ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Because all the waits share one deadline, the whole wait lasts at most ms, however many jobs
  // there are.
  for (Job* job : jobs) job->ended->WaitUntil(deadline);
}

}  // namespace lmr::detail
