#include <windows.h>

#include <deque>
#include <stdexcept>

#include "common/threads/message_wait_win32.h"
#include "common/threads/wait_pumping.h"
#include "common/threads/writer_thread.h"

namespace lmr {

struct WriterThread::State {
  State() : work(CreateEventW(nullptr, FALSE, FALSE, nullptr)), idle(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    InitializeCriticalSection(&lock);
    if (!work || !idle) throw std::runtime_error("Cannot create the events of the file writer thread");
  }
  ~State() {
    CloseHandle(work);
    CloseHandle(idle);
    DeleteCriticalSection(&lock);
  }
  // Takes the next job, or marks the queue idle and returns false.
  bool Next(std::function<void()>& job) {
    EnterCriticalSection(&lock);
    const bool any = !queue.empty();
    if (any) {
      job = std::move(queue.front());
      queue.pop_front();
      InterlockedExchange(&busySince, static_cast<LONG>(TickMark(GetTickCount())));
    } else {
      InterlockedExchange(&busySince, 0);
      SetEvent(idle);
    }
    LeaveCriticalSection(&lock);
    return any;
  }
  void RunQueue() {
    std::function<void()> job;
    while (Next(job)) {
      try {
        job();
      } catch (...) {
        // The job records its own failure; the queue goes on.
      }
      job = nullptr;
    }
  }

  CRITICAL_SECTION lock;
  HANDLE work;  // auto-reset: a job was queued, or the owner left
  HANDLE idle;  // manual-reset: set while nothing is queued or running
  std::deque<std::function<void()>> queue;
  bool leaving = false;
  volatile LONG busySince = 0;  // TickMark of the running job's start, 0 when idle
  DWORD threadId = 0;
};

namespace {

DWORD WINAPI WriterMain(void* parameter) {
  std::unique_ptr<std::shared_ptr<WriterThread::State>> share(
      static_cast<std::shared_ptr<WriterThread::State>*>(parameter));
  WriterThread::State& s = **share;
  for (;;) {
    WaitForSingleObject(s.work, INFINITE);
    s.RunQueue();
    EnterCriticalSection(&s.lock);
    const bool done = s.leaving && s.queue.empty();
    LeaveCriticalSection(&s.lock);
    if (done) return 0;
  }
}

}  // namespace

WriterThread::WriterThread() : state_(std::make_shared<State>()) {
  auto share = std::make_unique<std::shared_ptr<State>>(state_);
  HANDLE thread = CreateThread(nullptr, 0, &WriterMain, share.get(), 0, &state_->threadId);
  if (!thread) throw std::runtime_error("Cannot start the file writer thread");
  share.release();
  CloseHandle(thread);
}

WriterThread::~WriterThread() {
  EnterCriticalSection(&state_->lock);
  state_->leaving = true;
  SetEvent(state_->work);
  LeaveCriticalSection(&state_->lock);
}

void WriterThread::Post(std::function<void()> job) {
  EnterCriticalSection(&state_->lock);
  state_->queue.push_back(std::move(job));
  ResetEvent(state_->idle);
  SetEvent(state_->work);
  LeaveCriticalSection(&state_->lock);
}

bool WriterThread::Drain(std::uint32_t ms) {
  const std::uint32_t start = GetTickCount();
  bool pumping = true;  // after a quit message the window is gone: wait without processing messages
  for (;;) {
    if (WaitForSingleObject(state_->idle, 0) == WAIT_OBJECT_0) return true;
    if (pumping) pumping = ProcessPendingMessages();
    const std::uint32_t left = TicksRemaining(start, ms, GetTickCount());
    if (left == 0) return WaitForSingleObject(state_->idle, 0) == WAIT_OBJECT_0;
    WaitForMessageOrHandles({state_->idle}, left, pumping);
  }
}

std::uint32_t WriterThread::BusyForMs() const {
  return TicksSinceMark(static_cast<DWORD>(InterlockedCompareExchange(&state_->busySince, 0, 0)), GetTickCount());
}

bool WriterThread::SettleForCrash(std::uint32_t ms) noexcept {
  if (GetCurrentThreadId() == state_->threadId) {
    // The crash is in a job: what was queued after it is still written.
    state_->RunQueue();
    return true;
  }
  return WaitForSingleObject(state_->idle, ms) == WAIT_OBJECT_0;
}

}  // namespace lmr
