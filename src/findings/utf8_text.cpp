/*
 * Copies the text byte by byte: ASCII and each complete, well-formed UTF-8 sequence pass through
 * unchanged, and anything else becomes the replacement bytes, so the result is always valid UTF-8.
 * The lead byte chooses the sequence length and the range allowed for the second byte; every later
 * byte must be a plain continuation.
 */
#include "findings/utf8_text.h"

namespace lmr {
namespace {

// The three bytes appended in place of each invalid sequence.
const char kReplacement[] = "\xEF\xBF\xBD";

bool Continuation(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range (Unicode table 3-7)
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // Lead bytes 0x80–0xC1 and 0xF5–0xFF get length 0, so each is replaced on its own.
    std::size_t valid = length == 0 ? 0 : 1;
    while (valid > 0 && valid < length && i + valid < text.size()) {
      const unsigned char byte = static_cast<unsigned char>(text[i + valid]);
      if (!(valid == 1 ? Continuation(byte, low, high) : Continuation(byte, 0x80, 0xBF))) break;
      ++valid;
    }
    if (length != 0 && valid == length) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // One replacement for the longest start of a sequence that could have been valid.
      out += kReplacement;
      // Example: E2 82 41 has two valid bytes, so one replacement covers E2 82, and 41 is copied
      // on the next pass.
      i += valid == 0 ? 1 : valid;
    }
  }
  return out;
}

}  // namespace lmr
