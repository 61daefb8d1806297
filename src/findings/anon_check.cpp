/*
 * Checks an anonymized copy and reads the report's shape. WalkTags scans the XML once, from left
 * to right, and hands each tag to a callback; XmlElementOrder and ClosedReport are both built on
 * it. XmlElementOrder requires a single root whose tags nest, and ClosedReport adds end tags for
 * any elements still open. FindLeak decodes every value of the three files in each of the six byte
 * and escape forms and searches each one for every map entry's needle.
 */
#include "findings/anon_check.h"

#include <cctype>
#include <functional>

#include "findings/anon_text.h"

namespace lmr {
namespace {

// Every form a value may take in any of the three files.
const TextForm kEveryForm[] = {
    {ByteEncoding::Cp1251, Escapes::None},   {ByteEncoding::Cp1251, Escapes::Entities},
    {ByteEncoding::Cp1251, Escapes::Json},   {ByteEncoding::Utf8, Escapes::None},
    {ByteEncoding::Utf8, Escapes::Entities}, {ByteEncoding::Utf8, Escapes::Json},
};

// Bytes of 0x80 and above count as name characters, so a windows-1251 or UTF-8 element name passes
// without being decoded.
bool NameStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c >= 0x80; }
bool NameChar(unsigned char c) { return NameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }

// Only the five predefined entities and numeric references pass: "#x1F" and "#65" pass, while "#x"
// and "nbsp" fail.
bool ValidReference(std::string_view ref) {
  for (const char* named : {"lt", "gt", "amp", "quot", "apos"}) {
    if (ref == named) return true;
  }
  if (ref.size() < 2 || ref[0] != '#') return false;
  const bool hex = ref[1] == 'x';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (hex ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

struct Tag {
  enum Kind { Start, End, Empty, Other } kind;
  std::string name;
};

// Walks the document's tags in order; false when a tag or a text is not
// well-formed (the walk then stops).
bool WalkTags(std::string_view xml, const std::function<void(const Tag&)>& onTag) {
  std::size_t i = 0;
  while (i < xml.size()) {
    // An ampersand in text must begin a valid reference that ends at the next ';'. Ampersands
    // inside a tag are skipped along with the rest of that tag.
    if (xml[i] == '&') {
      const std::size_t semi = xml.find(';', i);
      if (semi == std::string_view::npos || !ValidReference(xml.substr(i + 1, semi - i - 1))) return false;
      i = semi + 1;
      continue;
    }
    if (xml[i] != '<') {
      ++i;
      continue;
    }
    // Declarations and comments are reported as Other and skipped whole. Any other "<!" form fails
    // the name check below, because '!' cannot start a name.
    if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 4, "<!--") == 0) {
      const bool pi = xml[i + 1] == '?';
      const std::size_t close = xml.find(pi ? "?>" : "-->", i);
      if (close == std::string_view::npos) return false;
      onTag({Tag::Other, ""});
      i = close + (pi ? 2 : 3);
      continue;
    }
    const bool end = i + 1 < xml.size() && xml[i + 1] == '/';
    std::size_t k = i + (end ? 2 : 1);
    const std::size_t nameBegin = k;
    if (k >= xml.size() || !NameStart(static_cast<unsigned char>(xml[k]))) return false;
    while (k < xml.size() && NameChar(static_cast<unsigned char>(xml[k]))) ++k;
    const std::string name(xml.substr(nameBegin, k - nameBegin));
    const std::size_t close = xml.find('>', k);
    // A '<' before the tag's '>' means the tag never closed.
    if (close == std::string_view::npos || xml.substr(k, close - k).find('<') != std::string_view::npos) return false;
    // For "<a/>" the byte before '>' is '/'. For "<a>", close equals k, so the tag is not empty.
    const bool empty = !end && close > k && xml[close - 1] == '/';
    onTag({end ? Tag::End : empty ? Tag::Empty : Tag::Start, name});
    i = close + 1;
  }
  return true;
}

}  // namespace

// The kind returned comes from the first hit in scan order: file, then form, then value, then map
// entry.
std::optional<AnonKind> FindLeak(const AnonSources& copy, const PseudonymMap& map) {
  const struct {
    const std::string& bytes;
    FileShape shape;
  } files[] = {{copy.xml, FileShape::Xml}, {copy.json, FileShape::Json}, {copy.html, FileShape::Html}};
  std::vector<std::u32string> needles;
  for (const AnonEntry& entry : map.Entries()) needles.push_back(Needle(entry.value));
  for (const auto& file : files) {
    for (const TextForm& form : kEveryForm) {
      for (const std::vector<DecodedChar>& value : DecodeValues(file.bytes, file.shape, form)) {
        for (std::size_t n = 0; n < needles.size(); ++n) {
          if (!FindWord(value, needles[n]).empty()) return map.Entries()[n].kind;
        }
      }
    }
  }
  return std::nullopt;
}

// A start or empty tag met while nothing is open counts as a root. An end tag that is not the
// innermost open name clears nested: in "<a><b></a></b>" the "</a>" does.
std::optional<std::vector<std::string>> XmlElementOrder(std::string_view xml) {
  std::vector<std::string> order;
  std::vector<std::string> open;
  int roots = 0;
  bool nested = true;
  const bool walked = WalkTags(xml, [&](const Tag& tag) {
    if (tag.kind == Tag::Other) return;
    if (tag.kind == Tag::End) {
      if (open.empty() || open.back() != tag.name) nested = false;
      if (!open.empty()) open.pop_back();
      return;
    }
    if (open.empty()) ++roots;
    order.push_back(tag.name);
    if (tag.kind == Tag::Start) open.push_back(tag.name);
  });
  if (!walked || !nested || roots != 1 || !open.empty()) return std::nullopt;
  // Nothing but blanks outside the root.
  const std::size_t first = xml.find('<' + order.front());
  const std::size_t last = xml.rfind('>');
  // The walk has already checked that "?>" exists after "<?xml".
  const std::size_t declaration = xml.compare(0, 5, "<?xml") == 0 ? xml.find("?>") + 2 : 0;
  for (std::size_t i = declaration; i < first; ++i) {
    if (!std::isspace(static_cast<unsigned char>(xml[i]))) return std::nullopt;
  }
  for (std::size_t i = last + 1; i < xml.size(); ++i) {
    if (!std::isspace(static_cast<unsigned char>(xml[i]))) return std::nullopt;
  }
  return order;
}

// The walk's result is ignored, and end tags are popped without matching names. "<a><b>x" becomes
// "<a><b>x</b></a>". On a malformed tag the walk stops, so only the elements opened before it are
// closed.
std::string ClosedReport(std::string_view xml) {
  std::vector<std::string> open;
  WalkTags(xml, [&](const Tag& tag) {
    if (tag.kind == Tag::Start) open.push_back(tag.name);
    if (tag.kind == Tag::End && !open.empty()) open.pop_back();
  });
  std::string closed(xml);
  for (auto name = open.rbegin(); name != open.rend(); ++name) closed += "</" + *name + ">";
  return closed;
}

}  // namespace lmr
