#pragma once
// A bare window for the Windows tests: a top-level one, or a child of parent;
// with proc its class is registered first.
#include <windows.h>

namespace lmr::test {

inline HWND MakeWindow(const wchar_t* cls, HWND parent, WNDPROC proc) {
  if (proc) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
  }
  return CreateWindowExW(0, cls, L"", parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 10, 10, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace lmr::test
