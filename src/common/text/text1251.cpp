/*
 * Converts between windows-1251 bytes, UTF-8 and UTF-16 by way of code points. Cp1251CodePoint
 * maps a byte: ASCII stays as it is, 0xC0..0xFF are found by arithmetic, and 0x80..0xBF are looked
 * up in kHigh. ToByte is the reverse, and '?' stands for anything 1251 cannot hold. The UTF-8
 * functions decode and encode sequences around these two, so the system's code page never takes
 * part.
 */
#include "common/text/text1251.h"

namespace lmr {
namespace {

// 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kHigh[64] = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
                                0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
                                0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
                                0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
                                0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// ASCII maps straight across, and А..я are found by offset: U+0430 becomes 0xC0 + 0x20 = 0xE0.
// Everything else needs a linear search of the 64 table entries.
char ToByte(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
  for (int i = 0; i < 64; ++i) {
    // Skipping 0xFFFD stops a replacement character from turning into the unassigned byte 0x98.
    if (kHigh[i] == cp && cp != 0xFFFD) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

// The code point's size picks 1 to 4 bytes, and each continuation byte carries 6 bits. For
// example, U+0410 becomes 0xC0|0x10 followed by 0x80|0x10, that is D0 90.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t Cp1251CodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHigh[byte - 0x80];
}

std::string Utf8To1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits give the count of continuation bytes: 110xxxxx gives 1, 1110xxxx
    // gives 2 and 11110xxx gives 3. A stray continuation byte, or a byte of 0xF8 or above, gives
    // -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The last byte the sequence needs would lie at i + extra. If that index reaches past the end,
    // the lead becomes '?' alone.
    if (extra < 0 || i + extra >= utf8.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For D0 90, 0xD0 & 0x1F = 0x10,
    // and (0x10 << 6) | 0x10 = U+0410, which ToByte makes 0xC0.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Only the lead is skipped, so the byte that broke the sequence is read again as a possible
      // lead.
      ++i;
      continue;
    }
    out += ToByte(cp);
    i += extra + 1;
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Cyrillic letters take two UTF-8 bytes each, so twice the input size is only a starting guess.
  // Some characters take three, and the string grows past the reservation as needed.
  out.reserve(bytes.size() * 2);
  for (char b : bytes) AppendUtf8(out, Cp1251CodePoint(static_cast<unsigned char>(b)));
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // Every 1251 code point lies below U+10000, so each one fits a single UTF-16 unit.
  for (char b : bytes) out += static_cast<char16_t>(Cp1251CodePoint(static_cast<unsigned char>(b)));
  return out;
}

std::string Utf16To1251(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) out += ToByte(u);
  return out;
}

}  // namespace lmr
