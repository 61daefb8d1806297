/*
 * Reads the skin with no system calls. ParseSkinIni lays "section.key=RRGGBB" lines over the given
 * colours. CheckSkinPicture tests a bitmap's headers against its size before any pixel is read.
 * The helpers trim, lower-case ASCII, parse six hex digits and read little-endian integers.
 */
#include "shell/skin.h"

#include <climits>
#include <cstdlib>
#include <map>

#include "common/files/load_lines.h"

namespace lmr {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) {
    // Only ASCII letters change; windows-1251 letters keep their case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

bool ParseColour(const std::string& text, std::uint32_t& out) {
  // Exactly six characters, all consumed by strtoul in base 16: "2A639E" gives 0x2A639E, while
  // "2A639" or "2A639G" gives nothing.
  if (text.size() != 6) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0') return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

std::uint32_t Le(std::string_view data, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // Reads from the highest byte down, shifting left. It checks no bounds, so callers read only
  // bytes already known to exist.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

}  // namespace

std::optional<TSkinPicture> CheckSkinPicture(std::string_view data) {
  constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;
  if (data.size() < kFileHeader + kInfoHeader || data.compare(0, 2, "BM") != 0) return std::nullopt;
  const std::uint64_t pixelOffset = Le(data, 10, 4);
  const std::uint64_t infoSize = Le(data, 14, 4);
  const auto width = static_cast<std::int32_t>(Le(data, 18, 4));
  const auto height = static_cast<std::int32_t>(Le(data, 22, 4));
  // The info header must be at least 40 bytes and end before the pixels, which must start inside
  // the data.
  if (infoSize < kInfoHeader || kFileHeader + infoSize > pixelOffset || pixelOffset > data.size()) return std::nullopt;
  if (Le(data, 26, 2) != 1 || Le(data, 28, 2) != 24 || Le(data, 30, 4) != 0)
    return std::nullopt;  // planes, bits, BI_RGB
  // Three faces need a width of at least 3. INT32_MIN is refused because it has no positive
  // counterpart to negate.
  if (width < 3 || height == 0 || height == INT32_MIN) return std::nullopt;
  // Rows of 3 bytes a pixel, padded to 4 bytes; 64 bits cannot overflow here.
  const std::uint64_t row = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
  const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  // Width 10 gives rows of 32 bytes. pixelOffset was already checked against the size, so this
  // subtraction cannot wrap.
  if (row * rows > data.size() - pixelOffset) return std::nullopt;
  return TSkinPicture{static_cast<std::size_t>(pixelOffset), width, height};
}

TSkinColors ParseSkinIni(const std::string& text, TSkinColors c) {
  // The pointers point into the copy c, so matching lines change only the colours returned.
  const std::map<std::string, std::uint32_t*> keys = {
      {"caption.color", &c.caption},  {"caption.text", &c.captionText},
      {"panel.color", &c.panel},      {"panel.frame", &c.frame},
      {"tab.color", &c.tab},          {"tab.text", &c.tabText},
      {"listbox.color", &c.listbox},  {"listbox.text", &c.listboxText},
      {"edit.color", &c.edit},        {"edit.text", &c.editText},
      {"button.text", &c.buttonText}, {"button.disabledtext", &c.buttonDisabledText},
      {"gauge.color", &c.gauge}};
  LineSplitter splitter;
  splitter.Feed(text);
  std::string section;
  for (const std::string& raw : splitter.Finish()) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // A key that comes before any section header is looked up as ".key" and never matches.
    auto it = keys.find(section + "." + Lower(Trim(line.substr(0, eq))));
    std::uint32_t colour;
    if (it != keys.end() && ParseColour(Trim(line.substr(eq + 1)), colour)) *it->second = colour;
  }
  return c;
}

}  // namespace lmr
