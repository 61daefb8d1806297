#pragma once
// Windows-only: owners for the system's handles, so each is closed on every
// way out, a callback's exception included. Only valid handles are owned:
// callers check for NULL or INVALID_HANDLE_VALUE, as each call has its own.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace lmr {

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FindCloser {
  void operator()(HANDLE h) const { FindClose(h); }
};
struct ModuleFreer {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};

using UniqueHandle = std::unique_ptr<void, HandleCloser>;
using UniqueFindHandle = std::unique_ptr<void, FindCloser>;
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

}  // namespace lmr
