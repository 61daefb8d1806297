// The busy guard on real windows under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include "shell/control_tree_win32.h"
#include "test_window_win32.h"

namespace lmr {
namespace {

using test::MakeWindow;

TEST(BusyGuardWin32, RealWindowsKeepTheirEarlierState) {
  // A top window of its own class with the default window procedure, plus a static control as its
  // child panel.
  HWND top = MakeWindow(L"LmrGuardTop", nullptr, &DefWindowProcW);
  HWND panel = MakeWindow(L"STATIC", top, nullptr);
  HWND a = CreateWindowExW(0, L"BUTTON", L"a", WS_CHILD, 0, 0, 5, 5, panel, nullptr, nullptr, nullptr);
  // b starts disabled and is a direct child of the top window.
  HWND b = CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_DISABLED, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  WindowControl root(top);
  DisableControlTree(root);
  // Disabling reaches a, a grandchild, through the panel.
  for (HWND h : {top, panel, a, b}) EXPECT_FALSE(IsWindowEnabled(h));
  RestoreControlTree(root);
  for (HWND h : {top, panel, a}) EXPECT_TRUE(IsWindowEnabled(h));
  // b was disabled before the guard, so restoring leaves it so.
  EXPECT_FALSE(IsWindowEnabled(b));
  // Destroying the top window also destroys its children.
  DestroyWindow(top);
}

}  // namespace
}  // namespace lmr
