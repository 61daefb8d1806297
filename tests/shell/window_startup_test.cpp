// The main window's start-up on Windows (under Wine in the test run) when
// its report cannot be created.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/text/wide_win32.h"
#include "shell/main_window_win32.h"

namespace lmr {
namespace {

// The report is held by another writer (a second wizard in the folder): the
// construction fails with the file's name and leaves no window behind whose
// messages would reach the freed object, and no quit message that would end
// the caller's message box at once.
TEST(TfmMainStartUp, FailureToCreateTheReportLeavesNoWindow) {
  const std::wstring report = Wide(TfmMain::ReportFileName());
  HANDLE held = CreateFileW(report.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TdtmdlLMRSkinData skin(L"no_skin_here\\");
  try {
    TfmMain window(GetModuleHandleW(nullptr), skin);
    ADD_FAILURE() << "constructed although the report is held";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + TfmMain::ReportFileName());
  }
  CloseHandle(held);
  EXPECT_EQ(FindWindowW(L"TfmMain", nullptr), nullptr) << "the window outlived its object";
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "a quit message is waiting";
}

}  // namespace
}  // namespace lmr
