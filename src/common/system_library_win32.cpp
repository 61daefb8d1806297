#include "common/system_library_win32.h"

#include <string>

namespace lmr {

HMODULE SystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {0};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  // A library already loaded is only counted once more.
  return LoadLibraryW((std::wstring(folder) + L"\\" + name).c_str());
}

}  // namespace lmr
