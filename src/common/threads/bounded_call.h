#pragma once
// Waiting on the outside world under the wizard's own deadline. The call runs
// on a worker thread; the calling thread waits until it returns or the bound
// passes, and on Windows keeps processing its window messages meanwhile, so
// the window answers. The result, or the exception (rethrown here, its
// captured lines handed to this thread's exception capture), comes back only
// when the call ended in time; otherwise BoundExceeded. A call left running
// owns what it uses, so give it copies or shared_ptrs, never references to
// the caller's objects; whatever it gives later is dropped.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace lmr {

class BoundExceeded : public std::runtime_error {
 public:
  // "no answer from <peer> within <bound>"
  BoundExceeded(const std::string& peer, std::uint32_t boundMs);
};

// "15 s", or "300 ms" for a bound of no whole seconds.
std::string BoundText(std::uint32_t ms);

// Calls left running past their bound that have not ended yet.
std::size_t AbandonedCallsRunning();

// At the program's end, with the window gone: lets the calls still running
// (a connection's end, normally done in a moment) finish, at most ms, so the
// exit does not cut a driver off inside its call. True when none is left.
bool AbandonedCallsEndWithin(std::uint32_t ms);

// Starts `call` on its own thread and does not wait for it at all: it counts
// among AbandonedCallsRunning() until it ends, so the program's exit does not
// wait for it either. What it throws is dropped.
void StartUnwaited(std::function<void()> call);

namespace detail {

class EndSignal;  // the platform's: set once by the worker, waited on by the caller

struct Job {
  explicit Job(std::function<void()> call);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  std::function<void()> call;  // released on the worker once it returned
  std::exception_ptr error;
  std::vector<std::string> captured;
  std::atomic<int> state;
  std::unique_ptr<EndSignal> ended;
};

// Platform: runs RunJob on a new thread that shares the job.
void StartWorker(const std::shared_ptr<Job>& job);
// Platform: returns when every job has ended or `ms` passed.
void WaitForJobs(const std::vector<Job*>& jobs, std::uint32_t ms);
// The worker's part: the call with its throws recorded into the job, then
// the end marked (before the platform signals it).
void RunJob(Job& job);
// The caller's part after the wait: an ended job hands over its captured
// lines and rethrows its error; one still running is left running (counted
// as abandoned) and BoundExceeded is thrown.
void FinishJob(Job& job, const std::string& peer, std::uint32_t boundMs);

}  // namespace detail

// One call, started on its own thread at once.
template <class T>
class BoundedCall {
 public:
  BoundedCall(std::string peer, std::uint32_t boundMs, std::function<T()> call)
      : peer_(std::move(peer)), bound_(boundMs), result_(std::make_shared<std::optional<T>>()) {
    job_ = std::make_shared<detail::Job>([result = result_, call = std::move(call)] { result->emplace(call()); });
    detail::StartWorker(job_);
  }

  // Waits for this call alone, then Take().
  T Get() {
    detail::WaitForJobs({job_.get()}, bound_);
    return Take();
  }
  // After the wait (WaitForAll): the result, the call's exception or BoundExceeded.
  T Take() {
    detail::FinishJob(*job_, peer_, bound_);
    return std::move(**result_);
  }
  detail::Job* job() const { return job_.get(); }

 private:
  std::string peer_;
  std::uint32_t bound_;
  std::shared_ptr<std::optional<T>> result_;
  std::shared_ptr<detail::Job> job_;
};

// Waits for calls started side by side, all under one deadline.
template <class T>
void WaitForAll(const std::vector<BoundedCall<T>>& calls, std::uint32_t ms) {
  std::vector<detail::Job*> jobs;
  for (const BoundedCall<T>& call : calls) jobs.push_back(call.job());
  detail::WaitForJobs(jobs, ms);
}

// The call's result as if it were made here, within `boundMs`.
template <class F>
auto CallWithin(const std::string& peer, std::uint32_t boundMs, F call) -> decltype(call()) {
  using T = decltype(call());
  if constexpr (std::is_void_v<T>) {
    BoundedCall<bool>(peer, boundMs, [call = std::move(call)]() mutable {
      call();
      return true;
    }).Get();
  } else {
    return BoundedCall<T>(peer, boundMs, std::move(call)).Get();
  }
}

}  // namespace lmr
