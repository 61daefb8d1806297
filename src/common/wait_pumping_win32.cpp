/*
 * Keeps a thread's window messages flowing while it waits. ProcessPendingMessages empties the
 * queue once and stops at a quit, which it posts again; WaitPumping alternates that with sleeping
 * until input arrives or the time is up.
 */
#include <windows.h>

#include "common/wait_pumping.h"

namespace lmr {

bool ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit for the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void WaitPumping(std::uint32_t ms) {
  const std::uint32_t start = GetTickCount();
  for (;;) {
    std::uint32_t left = TicksRemaining(start, ms, GetTickCount());
    if (left == 0) return;
    if (!ProcessPendingMessages()) return;
    // Counted again because dispatching may have used up the rest of the wait.
    left = TicksRemaining(start, ms, GetTickCount());
    if (left == 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
  }
}

}  // namespace lmr
