/*
 * Folds windows-1251 text to small letters one byte at a time, using a 256-entry table that is
 * built once. Each byte is turned into its code point, lowered, and then turned back into the byte
 * that holds the lowered code point. The same table drives folding whole strings and comparing two
 * texts without regard to case.
 */
#include "common/text/case_fold.h"

#include <array>

#include "common/text/text1251.h"

namespace lmr {

// Adding 32 lowers both the Latin and the main Cyrillic capitals, e.g. U+0410 to U+0430. Adding 80
// moves U+0400..U+040F onto U+0450..U+045F, e.g. U+0401 to U+0451.
char32_t LowerCodePoint(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0x0410 && cp <= 0x042F) return cp + 32;  // А..Я
  if (cp >= 0x0400 && cp <= 0x040F) return cp + 80;  // Ё, Ђ ... Џ
  if (cp == 0x0490) return 0x0491;                   // Ґ
  return cp;
}

namespace {

// Each byte's small letter, found by its code point; built once.
std::array<char, 256> MakeTable() {
  // Each byte maps to itself unless the search finds a byte that holds its lowered code point. For
  // example, 0xC0 is U+0410, which lowers to U+0430, which is byte 0xE0.
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<char>(b);
    const char32_t lower = LowerCodePoint(Cp1251CodePoint(static_cast<unsigned char>(b)));
    for (int c = 0; c < 256; ++c) {
      // Excluding 0xFFFD keeps the unassigned 0x98 mapped to itself, so no other byte can match
      // it.
      if (Cp1251CodePoint(static_cast<unsigned char>(c)) == lower && lower != 0xFFFD) {
        table[b] = static_cast<char>(c);
        break;
      }
    }
  }
  return table;
}

const std::array<char, 256>& Table() {
  // Built on the first call, as a function-local static whose initialisation runs once, even when
  // several threads make that first call.
  static const std::array<char, 256> table = MakeTable();
  return table;
}

}  // namespace

char LowerCase1251(char byte) { return Table()[static_cast<unsigned char>(byte)]; }

std::string LowerCase1251(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = LowerCase1251(c);
  return folded;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  // Different lengths never match, because folding never changes the length. Two empty texts
  // match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerCase1251(a[i]) != LowerCase1251(b[i])) return false;
  }
  return true;
}

}  // namespace lmr
