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

// A tick count kept where 0 means "not running": the low bit is set, so the
// mark may be one tick ahead of the count it came from. TicksSinceMark takes
// that bit off again, so it reads at most one tick long and never negative:
// now - (now + 1) within the same tick would read as 49 days.
inline std::uint32_t TickMark(std::uint32_t now) { return now | 1u; }
inline std::uint32_t TicksSinceMark(std::uint32_t mark, std::uint32_t now) {
  return mark == 0 ? 0 : now - (mark & ~1u);
}

// Keeps the window processing its messages until ms have passed. It sleeps
// until a message arrives or the time is up, instead of spinning a core.
// A wait of 0 returns at once without processing messages.
void WaitPumping(std::uint32_t ms);

// Processes the thread's pending window messages once. Returns false when a
// quit message arrived (it is posted again for the main loop).
bool ProcessPendingMessages();

}  // namespace lmr
