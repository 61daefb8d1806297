// The skin module on Windows (under Wine in the test run): the shipped skin
// library, a damaged one beside the test, and none at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/text/wide_win32.h"
#include "shell/skin_win32.h"

namespace lmr {
namespace {

std::wstring FullFolder(const wchar_t* relative) {
  wchar_t full[MAX_PATH] = {0};
  GetFullPathNameW(relative, MAX_PATH, full, nullptr);
  return full;
}

bool DrawsAFace(const TdtmdlLMRSkinData& skin) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 75, 25);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT r = {0, 0, 75, 25};
  const bool drawn = skin.DrawButtonFace(dc, r, 0);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return drawn;
}

TEST(SkinLibrary, ADamagedPictureIsIgnoredLikeAMissingLibrary) {
  struct Case {
    const char* what;
    const wchar_t* folder;
    bool loaded;
  };
  const Case cases[] = {
      {"the shipped skin", L"..\\..\\src\\shell\\", true},
      {"a picture promising more pixels than it holds", L"damaged_skin\\", false},
      {"no skin library", L"no_skin_here\\", false},
  };
  const TSkinColors own;
  for (const Case& c : cases) {
    TdtmdlLMRSkinData skin(FullFolder(c.folder));
    EXPECT_EQ(skin.Loaded(), c.loaded) << c.what;
    EXPECT_EQ(DrawsAFace(skin), c.loaded) << c.what;
    if (!c.loaded) EXPECT_EQ(skin.Colors().caption, own.caption) << c.what << ": its settings were taken";
  }
}

// A program folder whose name windows-1251 cannot hold (German, Kazakh and
// Tatar letters): the skin beside the program is still found.
TEST(SkinLibrary, FoundInAFolderNamedOutsideWindows1251) {
  const std::wstring folder = FullFolder(L"Sch\u00FCler \u04D8\u0493\u04E9 \u04A3\u04AF\u04BB\\");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring skin = folder + L"lmrSysLSR.dll";
  ASSERT_TRUE(CopyFileW((FullFolder(L"..\\..\\src\\shell\\") + L"lmrSysLSR.dll").c_str(), skin.c_str(), FALSE));
  EXPECT_TRUE(TdtmdlLMRSkinData(folder).Loaded());
  DeleteFileW(skin.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace lmr
