#pragma once
// Windows only: the one wait of the loops that keep the window answering
// while they wait (WaitPumping, a bounded call's caller).
#include <windows.h>

#include <vector>

namespace lmr {

// Returns when a handle is signalled, `ms` pass or, with `messages`, a
// message arrives for the thread. Beyond the system's limit of handles only
// the first ones are waited on: the caller tests every one each round. A
// wait the system refuses pauses briefly instead of returning at once, so
// the loop around it does not spin a core.
void WaitForMessageOrHandles(const std::vector<HANDLE>& handles, DWORD ms, bool messages);

}  // namespace lmr
