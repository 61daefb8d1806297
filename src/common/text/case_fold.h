#pragma once
// Letter case of windows-1251 text, as the system's locale rules fold it:
// Latin A-Z and every Cyrillic capital of the code page (А-Я, Ё, Ђ, Ѓ, Є,
// Ѕ, І, Ї, Ј, Љ, Њ, Ћ, Ќ, Ў, Џ, Ґ) to its small letter; other bytes stay.
#include <string>
#include <string_view>

namespace lmr {

// The small letter of a Latin or Cyrillic capital; any other code point as it is.
char32_t LowerCodePoint(char32_t cp);
char LowerCase1251(char byte);
// The text with every byte folded; two texts have equal folds exactly when
// SameTextIgnoringCase holds for them, so the fold serves as a lookup key.
std::string LowerCase1251(std::string_view text);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace lmr
