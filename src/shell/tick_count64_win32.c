/* The static runtime's thread library (winpthreads) calls GetTickCount64,
 * which Windows XP and Server 2003 lack: importing it would make the loader
 * refuse the whole program there. This file, linked into the exe itself,
 * supplies the import's slot, so the linker takes it instead of kernel32's;
 * the first call looks the function up at run time and otherwise counts on
 * from GetTickCount, carrying its 49.7-day wrap into the high half. */
#include <windows.h>

typedef ULONGLONG(WINAPI* TickCount64Fn)(void);

static ULONGLONG WINAPI TickCount64FromTickCount(void) {
  static volatile LONG busy = 0;
  static DWORD last = 0;
  static ULONGLONG high = 0;
  ULONGLONG result;
  DWORD now;
  while (InterlockedExchange(&busy, 1) != 0) Sleep(0);
  now = GetTickCount();
  if (now < last) high += 0x100000000ULL;
  last = now;
  result = high | now;
  InterlockedExchange(&busy, 0);
  return result;
}

static ULONGLONG WINAPI ResolveTickCount64(void);

#if defined(_WIN64)
TickCount64Fn lmr_tick_count64_slot __asm__("__imp_GetTickCount64") = ResolveTickCount64;
#else
TickCount64Fn lmr_tick_count64_slot __asm__("__imp__GetTickCount64@0") = ResolveTickCount64;
#endif

static ULONGLONG WINAPI ResolveTickCount64(void) {
  TickCount64Fn found =
      (TickCount64Fn)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64");
  lmr_tick_count64_slot = found != NULL ? found : TickCount64FromTickCount;
  return lmr_tick_count64_slot();
}
