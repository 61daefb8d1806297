#include "shell/skin_win32.h"

#include <stdexcept>

#include "common/text/wide_win32.h"
#include "common/win32_handle.h"

namespace lmr {
namespace {

std::string ReadResource(HMODULE module, const wchar_t* name, const std::string& path) {
  HRSRC res = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  if (!data) throw std::runtime_error("Resource " + Narrow(name) + " not found in " + path);
  return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, res));
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return ProgramFolderOf(std::wstring(path));
}

TdtmdlLMRSkinData::TdtmdlLMRSkinData(const std::wstring& programFolder) {
  const std::wstring path = programFolder + L"lmrSysLSR.dll";
  // Data only: nothing of the library runs, and it is needed just for this moment.
  std::string picture, settings;
  {
    const UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return;
    picture = ReadResource(module.get(), L"SkinData", Narrow(path));
    settings = ReadResource(module.get(), L"SkinIni", Narrow(path));
  }
  // A damaged picture is read no further, and the skin is ignored as if the
  // library were missing: what else it holds cannot be trusted either.
  const std::optional<TSkinPicture> layout = CheckSkinPicture(picture);
  if (!layout) return;
  colors_ = ParseSkinIni(settings);
  loaded_ = true;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(picture.data() + 14);
  HDC screen = GetDC(nullptr);
  faces_ =
      CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, picture.data() + layout->pixelOffset, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  faceWidth_ = layout->width / 3;
  faceHeight_ = layout->height < 0 ? -layout->height : layout->height;
}

TdtmdlLMRSkinData::~TdtmdlLMRSkinData() {
  if (faces_) DeleteObject(faces_);
}

bool TdtmdlLMRSkinData::DrawButtonFace(HDC dc, const RECT& r, int state) const {
  if (!faces_) return false;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, faces_);
  // The face's one-pixel rim stays one pixel: only the inside is stretched.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, state * faceWidth_, 0, faceWidth_, faceHeight_,
             SRCCOPY);
  StretchBlt(dc, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, mem, state * faceWidth_ + 1, 1,
             faceWidth_ - 2, faceHeight_ - 2, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  return true;
}

}  // namespace lmr
