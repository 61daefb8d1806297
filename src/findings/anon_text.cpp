/*
 * Reads the bytes of the report, findings and page as characters, each tied to the byte span it
 * came from. This lets values be matched whatever encoding or escaping hides them and then
 * replaced in the original bytes. ValueRegions picks the spans where values can stand.
 * DecodeRegion reads one span, trying escapes first and falling back to raw bytes. Needle folds a
 * search value the same way, and FindWord matches needles only on word boundaries. ReplaceValues
 * ties these together and splices pseudonyms over the matched bytes, while DecodeValues and
 * PlainText hand the decoded regions to other readers.
 */
#include "findings/anon_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/text/case_fold.h"
#include "common/text/text1251.h"

namespace lmr {
namespace {

// Stands for a byte that does not begin a complete UTF-8 sequence; IsWordChar treats it as a word
// boundary.
constexpr char32_t kInvalid = 0xFFFD;

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
// Only ever given a character already known to be a digit or a hex digit: 'B' gives 11.
int DigitValue(char c) { return IsDigit(c) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10; }

// One UTF-8 sequence at i; an invalid byte reads as U+FFFD alone.
char32_t ReadUtf8(std::string_view s, std::size_t i, std::size_t end, std::size_t& next) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx
  // two, 11110xxx three, and anything else is invalid.
  int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  next = i + 1;
  if (more == 0) return b;
  // A sequence that would run past the region's end is invalid. next stays at i + 1, so only the
  // lead byte is consumed and reading resumes at the following byte.
  if (more < 0 || i + more >= end) return kInvalid;
  // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuations, and each continuation
  // adds six more. For example, D0 94 gives 0x10 << 6 | 0x14 = 0x414.
  char32_t cp = b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (c & 0x3F);
  }
  next = i + 1 + more;
  return cp;
}

// A character reference at i ("&#1234;", "&#x4D2;", "&lt;" ...); 0 when there is none.
char32_t ReadEntity(std::string_view s, std::size_t i, std::size_t end, std::size_t& next) {
  const std::size_t semi = s.find(';', i);
  // The ';' must lie within ten bytes of '&'. That leaves room for at most seven hex or eight
  // decimal digits, so cp cannot overflow.
  if (semi == std::string_view::npos || semi >= end || semi - i > 10) return 0;
  const std::string_view body = s.substr(i + 1, semi - i - 1);
  char32_t cp = 0;
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    for (char c : digits) {
      if (hex ? !IsHex(c) : !IsDigit(c)) return 0;
      // &#x4D2; reads as 4·256 + 13·16 + 2 = 1234, the same character as &#1234;.
      cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(DigitValue(c));
    }
  } else {
    static const struct {
      const char* name;
      char32_t cp;
    } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : kNamed) {
      if (body == n.name) cp = n.cp;
    }
  }
  // Zero doubles as "no reference", so &#0; and names outside the five listed are read by the
  // caller as plain bytes. next moves past ';' only on success.
  if (cp == 0 || cp > 0x10FFFF) return 0;
  next = semi + 1;
  return cp;
}

int HexValue(std::string_view four) {
  int v = 0;
  for (char c : four) {
    if (!IsHex(c)) return -1;
    v = v * 16 + DigitValue(c);
  }
  return v;
}

// A JSON escape at i ("\u0412", "\\", "\n" ...); 0 when there is none.
char32_t ReadJsonEscape(std::string_view s, std::size_t i, std::size_t end, std::size_t& next) {
  if (i + 1 >= end) return 0;
  const char c = s[i + 1];
  static const char kShort[] = "\"\\/bfnrt";
  static const char kMeant[] = "\"\\/\b\f\n\r\t";
  // strchr also finds the string's terminating zero, hence the c != '\0' test. The position of the
  // hit in kShort picks the character in kMeant, so 'n' yields a line feed.
  if (const char* hit = std::strchr(kShort, c); hit && c != '\0') {
    next = i + 2;
    return static_cast<unsigned char>(kMeant[hit - kShort]);
  }
  if (c != 'u' || i + 6 > end) return 0;
  const int unit = HexValue(s.substr(i + 2, 4));
  if (unit < 0) return 0;
  next = i + 6;
  if (unit >= 0xD800 && unit < 0xDC00 && i + 12 <= end && s[i + 6] == '\\' && s[i + 7] == 'u') {
    const int low = HexValue(s.substr(i + 8, 4));
    if (low >= 0xDC00 && low < 0xE000) {
      next = i + 12;
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
  }
  return static_cast<char32_t>(unit);
}

// Letters, digits, '_' and '-' join words. Beyond ASCII everything joins except U+FFFD, the signs
// A0–BF, × and ÷, and the General Punctuation block, so Cyrillic letters join a word but '.', ' '
// and '@' do not.
bool IsWordChar(char32_t cp) {
  if (cp < 0x80) return IsAsciiLetterOrDigit(cp) || cp == '_' || cp == '-';
  if (cp == kInvalid || (cp >= 0xA0 && cp <= 0xBF) || cp == 0xD7 || cp == 0xF7) return false;
  return !(cp >= 0x2000 && cp <= 0x206F);
}

// The JSON string starting at the quote at i; returns the index after its closing quote.
std::size_t JsonStringEnd(std::string_view s, std::size_t i) {
  // A backslash skips the byte after it, so \" does not end the string. An unterminated string
  // runs to the end of the text.
  for (std::size_t k = i + 1; k < s.size(); ++k) {
    if (s[k] == '\\') {
      ++k;
    } else if (s[k] == '"') {
      return k + 1;
    }
  }
  return s.size();
}

std::vector<ByteSpan> JsonRegions(std::string_view s) {
  std::vector<ByteSpan> out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '"') {
      ++i;
      continue;
    }
    const std::size_t end = JsonStringEnd(s, i);
    std::size_t after = end;
    while (after < s.size() && std::isspace(static_cast<unsigned char>(s[after]))) ++after;
    // A string followed by ':', with blanks allowed between, is a member name and gives no region.
    // The region excludes both quotes, so an empty string yields an empty region.
    const bool memberName = after < s.size() && s[after] == ':';
    if (!memberName && end - i >= 2) out.push_back({i + 1, end - 1});
    i = end;
  }
  return out;
}

// Text between tags, and for a page the quoted attribute values inside them.
std::vector<ByteSpan> MarkupRegions(std::string_view s, bool attributes) {
  std::vector<ByteSpan> out;
  std::size_t i = 0;
  // Everything from '<' to the next '>' outside quotes is read as a tag, comments and declarations
  // included. Text before the tag is a region. A quoted value is skipped whole, so a '>' inside it
  // does not end the tag.
  while (i < s.size()) {
    const std::size_t open = s.find('<', i);
    const std::size_t textEnd = open == std::string_view::npos ? s.size() : open;
    if (textEnd > i) out.push_back({i, textEnd});
    if (open == std::string_view::npos) break;
    std::size_t k = open + 1;
    while (k < s.size() && s[k] != '>') {
      if (s[k] == '"' || s[k] == '\'') {
        const std::size_t close = s.find(s[k], k + 1);
        const std::size_t valueEnd = close == std::string_view::npos ? s.size() : close;
        if (attributes && valueEnd > k + 1) out.push_back({k + 1, valueEnd});
        k = valueEnd + 1;
      } else {
        ++k;
      }
    }
    // An unclosed tag leaves k at the text's end, so i passes the end and the loop stops.
    i = k + 1;
  }
  return out;
}

}  // namespace

bool IsAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

bool IsAsciiLetterOrDigit(char32_t cp) { return IsAsciiLetter(cp) || (cp >= '0' && cp <= '9'); }

TextForm WrittenForm(FileShape shape) {
  switch (shape) {
    case FileShape::Xml: return {ByteEncoding::Cp1251, Escapes::Entities};
    case FileShape::Json: return {ByteEncoding::Utf8, Escapes::Json};
    // Html falls through to the return after the switch: UTF-8 with character references.
    case FileShape::Html: break;
  }
  return {ByteEncoding::Utf8, Escapes::Entities};
}

std::vector<ByteSpan> ValueRegions(std::string_view bytes, FileShape shape) {
  if (shape == FileShape::Json) return JsonRegions(bytes);
  return MarkupRegions(bytes, shape == FileShape::Html);
}

std::vector<DecodedChar> DecodeRegion(std::string_view s, ByteSpan region, TextForm form) {
  std::vector<DecodedChar> out;
  std::size_t i = region.begin;
  const std::size_t end = std::min(region.end, s.size());
  while (i < end) {
    std::size_t next = i + 1;
    char32_t cp = 0;
    // Escapes are tried first. When none is read, cp stays 0 and the byte is read in the form's
    // encoding: one byte for windows-1251, a whole sequence for UTF-8.
    if (form.escapes == Escapes::Entities && s[i] == '&') cp = ReadEntity(s, i, end, next);
    if (form.escapes == Escapes::Json && s[i] == '\\') cp = ReadJsonEscape(s, i, end, next);
    if (cp == 0) {
      next = i + 1;
      cp = form.encoding == ByteEncoding::Cp1251 ? Cp1251CodePoint(static_cast<unsigned char>(s[i]))
                                                 : ReadUtf8(s, i, end, next);
    }
    // Consecutive spaces, whether raw or written as &#32;, become one character whose span covers
    // them all, so "a  b" matches the needle "a b". Tabs and line breaks are not merged.
    if (cp == ' ' && !out.empty() && out.back().cp == ' ') {
      out.back().end = next;
    } else {
      out.push_back({cp, i, next});
    }
    i = next;
  }
  return out;
}

std::u32string Needle(std::string_view utf8) {
  std::u32string out;
  // Read as raw UTF-8 with no escapes, so '&' and '\' in a value stay literal. Each character is
  // then lowered with LowerCodePoint, the same folding FindWord applies to the file's characters.
  for (const DecodedChar& c : DecodeRegion(utf8, {0, utf8.size()}, {ByteEncoding::Utf8, Escapes::None})) {
    out += LowerCodePoint(c.cp);
  }
  return out;
}

std::vector<std::size_t> FindWord(const std::vector<DecodedChar>& chars, const std::u32string& needle) {
  std::vector<std::size_t> hits;
  if (needle.empty() || chars.size() < needle.size()) return hits;
  for (std::size_t at = 0; at + needle.size() <= chars.size(); ++at) {
    std::size_t k = 0;
    while (k < needle.size() && LowerCodePoint(chars[at + k].cp) == needle[k]) ++k;
    if (k < needle.size()) continue;
    // A neighbour blocks a match only when the needle's own edge character is a word character. So
    // a needle ending in '.' may be followed directly by a letter.
    const bool before = at > 0 && IsWordChar(chars[at - 1].cp) && IsWordChar(needle.front());
    const bool after = at + k < chars.size() && IsWordChar(chars[at + k].cp) && IsWordChar(needle.back());
    if (!before && !after) hits.push_back(at);
  }
  return hits;
}

std::vector<std::vector<DecodedChar>> DecodeValues(std::string_view bytes, FileShape shape, TextForm form) {
  std::vector<std::vector<DecodedChar>> values;
  for (const ByteSpan& region : ValueRegions(bytes, shape)) values.push_back(DecodeRegion(bytes, region, form));
  return values;
}

std::string PlainText(std::string_view bytes, FileShape shape) {
  std::string out;
  for (const ByteSpan& region : ValueRegions(bytes, shape)) {
    for (const DecodedChar& c : DecodeRegion(bytes, region, WrittenForm(shape))) AppendUtf8(out, c.cp);
    out += '\n';
  }
  return out;
}

std::string ReplaceValues(std::string_view bytes, FileShape shape, const std::vector<TextReplacement>& replacements) {
  struct Wanted {
    std::u32string needle;
    const std::string* pseudonym;
  };
  std::vector<Wanted> wanted;
  for (const TextReplacement& r : replacements) wanted.push_back({Needle(r.value), &r.pseudonym});
  // The sort is stable, so values of equal length keep the caller's order. wanted holds pointers
  // into replacements, which is only read during this call.
  std::stable_sort(wanted.begin(), wanted.end(),
                   [](const Wanted& a, const Wanted& b) { return a.needle.size() > b.needle.size(); });
  struct Cut {
    ByteSpan bytes;
    const std::string* pseudonym;
  };
  std::vector<Cut> cuts;
  for (const ByteSpan& region : ValueRegions(bytes, shape)) {
    const std::vector<DecodedChar> chars = DecodeRegion(bytes, region, WrittenForm(shape));
    // taken marks characters of this region already covered by a longer value. A shorter value
    // that overlaps any of them is skipped, so a domain inside a replaced full host name is not
    // cut a second time.
    std::vector<bool> taken(chars.size(), false);
    for (const Wanted& w : wanted) {
      const std::size_t n = w.needle.size();
      for (std::size_t at : FindWord(chars, w.needle)) {
        if (std::any_of(taken.begin() + at, taken.begin() + at + n, [](bool t) { return t; })) continue;
        std::fill(taken.begin() + at, taken.begin() + at + n, true);
        // The cut runs from the first character's first byte to the last character's last byte. An
        // escaped character such as &#1040; is therefore replaced whole, never split.
        cuts.push_back({{chars[at].begin, chars[at + n - 1].end}, w.pseudonym});
      }
    }
  }
  // Regions do not overlap and taken keeps cuts apart within a region. So once the cuts are sorted
  // by start, each one begins at or after done, and the bytes between cuts are copied unchanged.
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.bytes.begin < b.bytes.begin; });
  std::string out;
  std::size_t done = 0;
  for (const Cut& cut : cuts) {
    out.append(bytes.substr(done, cut.bytes.begin - done));
    out += *cut.pseudonym;
    done = cut.bytes.end;
  }
  out.append(bytes.substr(done));
  return out;
}

}  // namespace lmr
