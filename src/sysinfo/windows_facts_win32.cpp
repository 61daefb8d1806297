#include <windows.h>

#include "common/system_library_win32.h"
#include "sysinfo/windows_facts.h"

namespace lmr {

namespace {

struct NtVersionInfo {  // RTL_OSVERSIONINFOW
  ULONG size;
  ULONG major;
  ULONG minor;
  ULONG build;
  ULONG platform;
  WCHAR csd[128];
};

using RtlGetVersionFn = LONG(WINAPI*)(NtVersionInfo*);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);

bool WindowsIs64Bit() {
#ifdef _WIN64
  return true;
#else
  // A 32-bit process on 64-bit Windows runs under WOW64; the call is looked
  // up, not imported, as the first XP releases lack it.
  const auto isWow64 = LoadedFunction<IsWow64ProcessFn>(L"kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace

std::optional<RealVersion> QueryRealVersion() {
  RealVersion v;
  NtVersionInfo info = {};
  info.size = sizeof info;
  const auto rtlGetVersion = LoadedFunction<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  if (rtlGetVersion && rtlGetVersion(&info) == 0) {
    v.major = info.major;
    v.minor = info.minor;
    v.build = info.build;
  } else {
    OSVERSIONINFOA plain = {};
    plain.dwOSVersionInfoSize = sizeof plain;
    if (!GetVersionExA(&plain)) return std::nullopt;
    v.major = plain.dwMajorVersion;
    v.minor = plain.dwMinorVersion;
    v.build = plain.dwBuildNumber & 0xFFFF;
  }
  v.is64Bit = WindowsIs64Bit();
  return v;
}

}  // namespace lmr
