// The registry adapter reads the 32-bit view, whatever the bitness of the
// process: a decoy with other values in the 64-bit view must not be seen.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/registry/registry.h"
#include "registry_view_win32.h"

namespace lmr {
namespace {

// This key is written in both registry views, and each ViewValue removes it and its parent from
// its own view afterwards.
const wchar_t kViewKey[] = L"SOFTWARE\\LMRTSWizardTests\\View";

bool SystemHasTwoViews() {
  // A 64-bit process always has both views. A 32-bit one has them only under WOW64, which
  // IsWow64Process reports. That function is looked up at run time, so a kernel32 without it
  // counts as a single view.
  if (sizeof(void*) == 8) return true;
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64 != nullptr && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

// On construction it writes the value Which under kViewKey in one view; on destruction it deletes
// that key and its parent in the same view. Copying is deleted so each view is cleaned up once.
class ViewValue {
 public:
  ViewValue(REGSAM view, const std::wstring& text) : view_(view) {
    HKEY key = nullptr;
    EXPECT_EQ(test::CreateMachineKey(kViewKey, key, nullptr, view), ERROR_SUCCESS);
    // The byte count includes the terminating wide null, as REG_SZ data expects.
    EXPECT_EQ(RegSetValueExW(key, L"Which", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~ViewValue() {
    test::DeleteMachineKey(kViewKey, view_);
    test::DeleteMachineKey(L"SOFTWARE\\LMRTSWizardTests", view_);
  }
  ViewValue(const ViewValue&) = delete;
  ViewValue& operator=(const ViewValue&) = delete;

 private:
  REGSAM view_;
};

TEST(RegistryView, ReadsThe32BitViewPastADecoyInThe64BitView) {
  if (!SystemHasTwoViews()) GTEST_SKIP() << "a 32-bit system has one registry view only";
  // The decoy is written first, in the 64-bit view; MachineRegistry must still return the 32-bit
  // text.
  ViewValue decoy(KEY_WOW64_64KEY, L"64-bit view");
  ViewValue real(KEY_WOW64_32KEY, L"32-bit view");
  std::unique_ptr<TRegistryKey> key = MachineRegistry().OpenKey("SOFTWARE\\LMRTSWizardTests\\View", kKeyRead);
  ASSERT_NE(key, nullptr);
  std::optional<TRegistryValue> value = key->Value("Which");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->text, "32-bit view");
}

}  // namespace
}  // namespace lmr
