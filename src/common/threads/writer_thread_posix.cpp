/*
 * Runs posted jobs in order on a single detached std::thread. That thread and the WriterThread
 * share State through a shared_ptr, so the thread can outlive the object. Post queues a job under
 * the lock and notifies. The thread sleeps until a job arrives or leaving is set, then works
 * through the queue. Next clears running and notifies when the queue empties, which is what Drain
 * waits for.
 */
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/threads/writer_thread.h"

namespace lmr {

using Clock = std::chrono::steady_clock;

struct WriterThread::State {
  // Popping the job, setting running and stamping busySince happen under the same lock. Idle and
  // BusyForMs therefore never see a taken job as not running.
  bool Next(std::function<void()>& job) {
    std::lock_guard<std::mutex> guard(lock);
    if (queue.empty()) {
      running = false;
      changed.notify_all();
      return false;
    }
    job = std::move(queue.front());
    queue.pop_front();
    running = true;
    busySince = Clock::now();
    return true;
  }
  void RunQueue() {
    std::function<void()> job;
    while (Next(job)) {
      try {
        // The job runs outside the lock, so Post never waits on a slow write.
        job();
      } catch (...) {
        // The job records its own failure; the queue goes on.
      }
      // Frees what the job captured before the thread waits for the next one.
      job = nullptr;
    }
  }
  bool Idle() const { return queue.empty() && !running; }

  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> queue;
  bool running = false;
  bool leaving = false;
  Clock::time_point busySince;
  std::thread::id thread;
};

WriterThread::WriterThread() : state_(std::make_shared<State>()) {
  // Holding the lock until the thread's id is stored makes that id visible before any job runs,
  // including a job that calls SettleForCrash.
  std::lock_guard<std::mutex> guard(state_->lock);
  std::thread worker([s = state_] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(s->lock);
        s->changed.wait(lock, [&] { return !s->queue.empty() || s->leaving; });
        // The thread ends only when leaving is set and the queue is empty. Jobs still queued at
        // that point run first.
        if (s->queue.empty()) return;
      }
      s->RunQueue();
    }
  });
  state_->thread = worker.get_id();
  worker.detach();
}

WriterThread::~WriterThread() {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->leaving = true;
  state_->changed.notify_all();
}

void WriterThread::Post(std::function<void()> job) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->queue.push_back(std::move(job));
  state_->changed.notify_all();
}

bool WriterThread::Drain(std::uint32_t ms) {
  std::unique_lock<std::mutex> lock(state_->lock);
  // With a predicate, wait_for returns Idle() at the deadline, so false means jobs remain.
  return state_->changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_->Idle(); });
}

std::uint32_t WriterThread::BusyForMs() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (!state_->running) return 0;
  // A job running since 1.2 s ago reads as 1200.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state_->busySince).count());
}

bool WriterThread::SettleForCrash(std::uint32_t ms) noexcept {
  // On the writer's own thread, Drain could never see the queue finish, so the rest of the queue
  // runs here instead.
  if (std::this_thread::get_id() == state_->thread) {
    state_->RunQueue();
    return true;
  }
  return Drain(ms);
}

}  // namespace lmr
