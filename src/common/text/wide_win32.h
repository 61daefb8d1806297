#pragma once
// Windows-only: the program's byte strings to and from the W APIs' UTF-16.
// Texts are windows-1251 (Wide, Narrow); file-system names are UTF-8
// (WidePath, PathFromWide), so a name 1251 cannot hold reaches the system whole.
#include <string>

namespace lmr {

std::wstring Wide(const std::string& cp1251);
std::string Narrow(const wchar_t* text);
std::string Narrow(const std::wstring& text);

std::wstring WidePath(const std::string& utf8);
std::string PathFromWide(const wchar_t* text);
std::string PathFromWide(const std::wstring& text);

}  // namespace lmr
