#pragma once
// Registry fixtures of the Windows tests. They are written where the shipped
// 32-bit exe reads, the registry's 32-bit view (Wow6432Node on 64-bit
// Windows), also when the tests run as the 64-bit build.
#include <windows.h>
#include <shlwapi.h>

#include <string>

namespace lmr::test {

constexpr REGSAM kFixtureView = KEY_WOW64_32KEY;

// RegCreateKeyEx under HKEY_LOCAL_MACHINE in the given view.
inline LONG CreateMachineKey(const std::wstring& path, HKEY& key, DWORD* disposition = nullptr,
                             REGSAM view = kFixtureView) {
  return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                         disposition);
}

// Deletes a key without subkeys in the given view: through its parent opened
// in that view, since RegDeleteKey names no view and RegDeleteKeyEx is not on XP.
inline LONG DeleteMachineKey(const std::wstring& path, REGSAM view = kFixtureView) {
  const std::wstring::size_type cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) return ERROR_INVALID_PARAMETER;
  HKEY parent = nullptr;
  LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | view, &parent);
  if (result != ERROR_SUCCESS) return result;
  result = RegDeleteKeyW(parent, path.substr(cut + 1).c_str());
  RegCloseKey(parent);
  return result;
}

// Deletes a key with everything below it in the given view (SHDeleteKey, like
// RegDeleteKey, names no view of its own).
inline LONG DeleteMachineTree(const std::wstring& path, REGSAM view = kFixtureView) {
  const std::wstring::size_type cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) return ERROR_INVALID_PARAMETER;
  HKEY parent = nullptr;
  LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | view, &parent);
  if (result != ERROR_SUCCESS) return result;
  result = SHDeleteKeyW(parent, path.substr(cut + 1).c_str());
  RegCloseKey(parent);
  return result;
}

}  // namespace lmr::test
