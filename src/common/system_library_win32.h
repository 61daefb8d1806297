#pragma once
// System libraries loaded on the first call into them rather than as the
// program starts: Windows loads an imported library, with what it imports in
// turn, before the window can show, and most runs need these only on a later
// page, if at all. Every Windows has them; where one or its function cannot
// be had, the caller does what a refused call would.
#include <windows.h>

namespace lmr {

// The library from the system folder, whatever the search path holds; null
// where it cannot be loaded. It stays loaded for the program's life, as an
// imported one would.
HMODULE SystemLibrary(const wchar_t* name);

// The function as the header declares it (decltype(&Name)) or as F names
// it, from the module; null where either is missing.
template <class F>
F ModuleFunction(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// ... from a library every process has loaded already (kernel32, ntdll), for
// a call that an older Windows lacks.
template <class F>
F LoadedFunction(const wchar_t* module, const char* name) {
  return ModuleFunction<F>(GetModuleHandleW(module), name);
}

// ... from a system library, loaded by this first call.
template <class F>
F SystemFunction(const wchar_t* library, const char* name) {
  return ModuleFunction<F>(SystemLibrary(library), name);
}

}  // namespace lmr
