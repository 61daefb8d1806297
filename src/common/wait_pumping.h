#pragma once
#include <cstdint>

namespace lmr {

// Milliseconds left of a wait of ms that began at tick count start. The time
// passed, now - start in unsigned 32-bit arithmetic, is right across the
// wrap of GetTickCount; comparing against a deadline is not.
inline std::uint32_t TicksRemaining(std::uint32_t start, std::uint32_t ms, std::uint32_t now) {
  const std::uint32_t elapsed = now - start;
  return elapsed < ms ? ms - elapsed : 0;
}

// Keeps the window processing its messages until ms have passed. It sleeps
// until a message arrives or the time is up, instead of spinning a core.
// A wait of 0 returns at once without processing messages.
void WaitPumping(std::uint32_t ms);

// Processes the thread's pending window messages once. Returns false when a
// quit message arrived (it is posted again for the main loop).
bool ProcessPendingMessages();

}  // namespace lmr
