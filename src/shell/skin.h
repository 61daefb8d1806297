#pragma once
// The skin's settings: colours per skin element, read from the "SkinIni"
// text of the skin library ("[element]" sections, "key=RRGGBB" lines, ';'
// comments). Without a skin the window keeps its own frame colours.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lmr {

// Colours as 0xRRGGBB.
struct TSkinColors {
  std::uint32_t caption = 0x2A639E, captionText = 0xE2EDF1;
  std::uint32_t panel = 0xE2ECF1, frame = 0x2A639E;
  std::uint32_t tab = 0xC4D8E6, tabText = 0x1F3F66;
  std::uint32_t listbox = 0xFFFFFF, listboxText = 0x000000;
  std::uint32_t edit = 0xFFFFFF, editText = 0x000000;
  std::uint32_t buttonText = 0x000000, buttonDisabledText = 0x808080;
  std::uint32_t gauge = 0x2A639E;
};

// Applies the settings text over the given colours; unknown keys and
// malformed lines are ignored, so a damaged skin never stops the wizard.
TSkinColors ParseSkinIni(const std::string& text, TSkinColors colors = TSkinColors());

// Where the pixels of a "SkinData" picture lie: a bitmap file, 24 bits per
// pixel, uncompressed, at least three faces wide. The info header starts at
// byte 14 of the file.
struct TSkinPicture {
  std::size_t pixelOffset = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative for a picture stored top-down
};

// The picture's layout when its headers hold together and the data holds
// every pixel they promise; none for a damaged picture, which must not be
// read at all.
std::optional<TSkinPicture> CheckSkinPicture(std::string_view data);

// The running program's folder with a trailing backslash: the path cut after
// its last backslash, or after the colon of a drive letter if that is later.
// For any string type: on Windows the path stays UTF-16 all the way to the
// system, since a folder's name need not fit windows-1251.
template <class String>
String ProgramFolderOf(const String& programPath) {
  using Char = typename String::value_type;
  const Char delimiters[] = {Char('\\'), Char(':'), Char(0)};
  const auto cut = programPath.find_last_of(delimiters);
  String folder = cut == String::npos ? String() : programPath.substr(0, cut + 1);
  if (folder.empty() || folder.back() != Char('\\')) folder += Char('\\');
  return folder;
}

}  // namespace lmr
