#pragma once
// Texts reach the findings from drivers, registries and files; the files
// written from them must stay valid UTF-8 whatever those held.
#include <string>
#include <string_view>

namespace lmr {

// The text with each invalid UTF-8 sequence (a stray byte, a cut or overlong
// sequence, a surrogate, a code point past U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace lmr
