#pragma once
// One thread for the files beside the window: the report's pieces, the
// findings files and start-up's moves run on it in the order posted, so the
// window's thread never waits on a folder that stalls (a share, a USB stick).
// Each job reaches the system as soon as the thread gets to it: a killed run
// keeps everything written before it.
#include <cstdint>
#include <functional>
#include <memory>

namespace lmr {

class WriterThread {
 public:
  WriterThread();
  // The thread ends once its queue is done; nobody waits for it here (Drain
  // first). Jobs still queued keep what they captured alive.
  ~WriterThread();
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  // Queues a job and returns at once. A job's exception is dropped: a job
  // that must report a failure records it itself.
  void Post(std::function<void()> job);

  // Waits until every job posted so far has run, at most ms; on Windows the
  // window keeps processing its messages meanwhile. True when all have run.
  bool Drain(std::uint32_t ms);

  // How long the job now running has been running; 0 when none runs.
  std::uint32_t BusyForMs() const;

  // For a run ending on a crash: lets the queue finish, at most ms (on the
  // writer's own thread, the rest of the queue runs here). True when
  // nothing is left running, so a last write will follow everything queued.
  bool SettleForCrash(std::uint32_t ms) noexcept;

  struct State;  // the platform's, shared with the thread

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lmr
