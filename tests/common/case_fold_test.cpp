// The one letter-case rule for windows-1251 text, over every byte.
#include "common/text/case_fold.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "common/text/text1251.h"

namespace lmr {
namespace {

// Turns a single UTF-8 letter into its one windows-1251 byte; at(0) throws if the conversion
// yields nothing.
unsigned char Byte(const char* utf8) { return static_cast<unsigned char>(Utf8To1251(utf8).at(0)); }

TEST(CaseFold, EveryByteOfTheCodePage) {
  // The capitals of the code page and their small letters, listed by hand.
  std::map<unsigned char, unsigned char> capitals;
  // Latin capitals are 32 below their small letters, so 'A' (65) maps to 'a' (97).
  for (int c = 'A'; c <= 'Z'; ++c) capitals[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0xC0; c <= 0xDF; ++c) capitals[c] = static_cast<unsigned char>(c + 32);  // А..Я
  const std::pair<const char*, const char*> others[] = {{"Ђ", "ђ"}, {"Ѓ", "ѓ"}, {"Љ", "љ"}, {"Њ", "њ"}, {"Ќ", "ќ"},
                                                        {"Ћ", "ћ"}, {"Џ", "џ"}, {"Ў", "ў"}, {"Ј", "ј"}, {"Ґ", "ґ"},
                                                        {"Ё", "ё"}, {"Є", "є"}, {"Ї", "ї"}, {"І", "і"}, {"Ѕ", "ѕ"}};
  for (const auto& [capital, small] : others) capitals[Byte(capital)] = Byte(small);
  // There are 73 distinct capitals; a hand-listed pair landing on a byte already filled would
  // shrink the map and fail here.
  ASSERT_EQ(capitals.size(), 26u + 32u + 15u);
  for (int b = 0; b < 256; ++b) {
    const auto found = capitals.find(static_cast<unsigned char>(b));
    // Any byte not in the table, digits and small letters included, must come back unchanged.
    const unsigned char expected = found == capitals.end() ? static_cast<unsigned char>(b) : found->second;
    EXPECT_EQ(static_cast<unsigned char>(LowerCase1251(static_cast<char>(b))), expected) << "byte " << b;
  }
}

TEST(CaseFold, TextsAndTheirKeys) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"АБВГДЕЁЖЯ abc", "абвгдеёжя ABC", true}, {"ЎЄЇІҐЂЉ", "ўєїіґђљ", true}, {"Е", "Ё", false}, {"ab", "abc", false},
      {"sp_Lumaro", "SP_LUMARO", true},
  };
  // Е and Ё are distinct letters here and do not fold together, and a prefix is no match. Lowering
  // both sides must agree with SameTextIgnoringCase on each row.
  for (const auto& r : rows) {
    const std::string a = Utf8To1251(r.a), b = Utf8To1251(r.b);
    EXPECT_EQ(SameTextIgnoringCase(a, b), r.same) << r.a << " / " << r.b;
    EXPECT_EQ(LowerCase1251(a) == LowerCase1251(b), r.same) << r.a << " / " << r.b;
  }
}

}  // namespace
}  // namespace lmr
