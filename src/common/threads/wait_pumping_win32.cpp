/*
 * Keeps a thread's window answering while it waits. WaitForMessageOrHandles is the single blocking
 * wait. ProcessPendingMessages empties the queue and hands WM_QUIT back to the main loop.
 * WaitPumping alternates the two until its time runs out.
 */
#include <windows.h>

#include <algorithm>

#include "common/threads/message_wait_win32.h"
#include "common/threads/wait_pumping.h"

namespace lmr {

namespace {

constexpr DWORD kRefusedWaitPauseMs = 10;

}  // namespace

void WaitForMessageOrHandles(const std::vector<HANDLE>& handles, DWORD ms, bool messages) {
  // A message wait takes one handle fewer: the thread's queue is the last.
  const std::size_t limit = messages ? MAXIMUM_WAIT_OBJECTS - 1 : MAXIMUM_WAIT_OBJECTS;
  const DWORD count = static_cast<DWORD>(std::min(handles.size(), limit));
  // FALSE makes the wait return on any one handle. QS_ALLINPUT lets a message of any kind wake it.
  const DWORD result = messages ? MsgWaitForMultipleObjects(count, handles.data(), FALSE, ms, QS_ALLINPUT)
                                : WaitForMultipleObjects(count, handles.data(), FALSE, ms);
  // The pause is capped at ms, so a short wait is not stretched by it.
  if (result == WAIT_FAILED) Sleep(std::min(ms, kRefusedWaitPauseMs));
}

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
    // The time left is taken again because dispatching messages may itself take a while.
    left = TicksRemaining(start, ms, GetTickCount());
    if (left == 0) return;
    // With no handles, the wait returns only on a message or at the timeout.
    WaitForMessageOrHandles({}, left, true);
  }
}

}  // namespace lmr
