/*
 * Bridges the program's byte strings to the UTF-16 that the W APIs use. Texts pass through the
 * 1251 converters unit by unit, with wchar_t read as char16_t, which the static_assert keeps
 * sound. Paths pass through the system's UTF-8 conversion, which asks for the needed length first
 * and then fills a buffer of that length. A null pointer gives an empty string.
 */
#include "common/text/wide_win32.h"

#include <windows.h>

#include "common/text/text1251.h"

namespace lmr {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wchar_t is UTF-16");

std::wstring Wide(const std::string& cp1251) {
  std::u16string u = Cp1251ToUtf16(cp1251);
  return std::wstring(u.begin(), u.end());
}

std::string Narrow(const wchar_t* text) {
  // The view built from a bare pointer runs up to the terminating zero.
  return text ? Utf16To1251(reinterpret_cast<const char16_t*>(text)) : std::string();
}

std::string Narrow(const std::wstring& text) {
  return Utf16To1251(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring WidePath(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  // A null buffer makes this call return only the length needed. Passing an explicit size keeps
  // the terminator out of n.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  // An n of 0 means the conversion failed, and the result is then an empty string.
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], n);
  return wide;
}

std::string PathFromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &utf8[0], n, nullptr, nullptr);
  return utf8;
}

std::string PathFromWide(const wchar_t* text) { return text ? PathFromWide(std::wstring(text)) : std::string(); }

}  // namespace lmr
