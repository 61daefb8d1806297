#pragma once
// Reading the three files of a run as characters, wherever their writers
// escape them, so that a value is found (and replaced) whatever form it took:
// windows-1251 or UTF-8 bytes, XML and HTML character references, JSON
// escapes; letter case and runs of blanks (which the report folds to one) do
// not matter. Only where values stand is read: the text between tags (XML,
// HTML), HTML attribute values, JSON strings other than member names; the
// report's element names and the files' own words around values are kept.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lmr {

enum class FileShape { Xml, Json, Html };
enum class ByteEncoding { Cp1251, Utf8 };
enum class Escapes { None, Entities, Json };

// How a file's own writer encodes it: the report windows-1251 with
// character references, the findings UTF-8 with JSON escapes, the page UTF-8
// with character references.
struct TextForm {
  ByteEncoding encoding;
  Escapes escapes;
};
TextForm WrittenForm(FileShape shape);

// One character and the bytes it was read from.
struct DecodedChar {
  char32_t cp;
  std::size_t begin;
  std::size_t end;
};

struct ByteSpan {
  std::size_t begin;
  std::size_t end;
};

// Where values stand in the file (see above).
std::vector<ByteSpan> ValueRegions(std::string_view bytes, FileShape shape);

// The characters of one region; a run of blanks is one character.
std::vector<DecodedChar> DecodeRegion(std::string_view bytes, ByteSpan region, TextForm form);

// A Latin letter or a digit; the C library's classes are not used, since
// the oldest Windows runtime the wizard runs on lacks some of them.
bool IsAsciiLetter(char32_t cp);
bool IsAsciiLetterOrDigit(char32_t cp);

// A value (UTF-8) as it is looked for: small letters, runs of blanks as one.
std::u32string Needle(std::string_view utf8);

// Where the needle stands in chars as a whole word: neither neighbour is a
// letter, digit, '_' or '-', so "admin" is not found in "Administrators" nor
// "10.0.0.1" in "10.0.0.12". Indexes of the first character of each match.
std::vector<std::size_t> FindWord(const std::vector<DecodedChar>& chars, const std::u32string& needle);

// The file's values read in the given form, a region each.
std::vector<std::vector<DecodedChar>> DecodeValues(std::string_view bytes, FileShape shape, TextForm form);

// The file's values, read in its written form, as UTF-8, one region a line.
std::string PlainText(std::string_view bytes, FileShape shape);

struct TextReplacement {
  std::string value;      // UTF-8
  std::string pseudonym;  // ASCII letters, digits, '-' and '.', the same in every form
};
// The file with every whole-word occurrence of each value, read in the
// file's written form, replaced by its pseudonym; longer values first, so a
// host's full name goes before the domain inside it.
std::string ReplaceValues(std::string_view bytes, FileShape shape, const std::vector<TextReplacement>& replacements);

}  // namespace lmr
