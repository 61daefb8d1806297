/*
 * Implements the platform part of bounded calls with a manual-reset event for each job and a raw
 * CreateThread worker. The worker receives its own heap-allocated copy of the job's shared_ptr, so
 * an abandoned job outlives its caller. WaitForJobs loops: it gathers the events not yet set,
 * processes window messages until a quit arrives, and waits for a message or an event for the time
 * that is left.
 */
#include <windows.h>

#include <stdexcept>

#include "common/threads/bounded_call.h"
#include "common/threads/message_wait_win32.h"
#include "common/threads/wait_pumping.h"

namespace lmr::detail {

class EndSignal {
 public:
  // Manual reset, and unset at first: once set, the event stays signalled, so IsSet and every
  // later wait see it.
  EndSignal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_) throw std::runtime_error("Cannot create the end event of a bounded call");
  }
  ~EndSignal() { CloseHandle(event_); }
  EndSignal(const EndSignal&) = delete;
  EndSignal& operator=(const EndSignal&) = delete;
  void Set() { SetEvent(event_); }
  // A zero timeout makes this a test that never blocks.
  bool IsSet() const { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }
  HANDLE Handle() const { return event_; }

 private:
  HANDLE event_;
};

Job::Job(std::function<void()> c) : call(std::move(c)), state(0), ended(std::make_unique<EndSignal>()) {}

Job::~Job() = default;

namespace {

DWORD WINAPI Worker(void* parameter) {
  // The thread's own share of the job, so an abandoned job outlives its caller.
  std::unique_ptr<std::shared_ptr<Job>> job(static_cast<std::shared_ptr<Job>*>(parameter));
  RunJob(**job);
  (*job)->ended->Set();
  return 0;
}

}  // namespace

void StartWorker(const std::shared_ptr<Job>& job) {
  // The copy is handed to the thread only after CreateThread succeeds. On failure the unique_ptr
  // frees it and the error is thrown.
  auto share = std::make_unique<std::shared_ptr<Job>>(job);
  HANDLE thread = CreateThread(nullptr, 0, &Worker, share.get(), 0, nullptr);
  if (!thread) throw std::runtime_error("Cannot start the worker thread of a bounded call");
  share.release();
  // The thread runs on its own, and its handle is not needed for anything.
  CloseHandle(thread);
}

void WaitForJobs(const std::vector<Job*>& jobs, std::uint32_t ms) {
  const std::uint32_t start = GetTickCount();
  // After a quit message the window is gone: wait without processing messages.
  bool pumping = true;
  for (;;) {
    // Rebuilt each round, because one wait returns on any single event or message.
    std::vector<HANDLE> pending;
    for (Job* job : jobs) {
      if (!job->ended->IsSet()) pending.push_back(job->ended->Handle());
    }
    if (pending.empty()) return;
    // Once a quit message has arrived, this stays false for the rest of the wait.
    if (pumping) pumping = ProcessPendingMessages();
    const std::uint32_t left = TicksRemaining(start, ms, GetTickCount());
    // Time is up while some jobs still run, and FinishJob then reports them as exceeded.
    if (left == 0) return;
    WaitForMessageOrHandles(pending, left, pumping);
  }
}

}  // namespace lmr::detail
