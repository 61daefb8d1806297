/*
 * Parses JSON text into JsonValue trees by recursive descent. A Parser moves one cursor through
 * the text: each production advances it past what it took and returns false at the first thing
 * that does not fit. Document then requires that only blanks follow the value. Nesting depth is
 * counted so that deeply nested arrays and objects fail rather than recursing without limit. Every
 * string is passed through ValidUtf8 before it is stored.
 */
#include "findings/json_reader.h"

#include <charconv>

#include "common/text/text1251.h"
#include "findings/utf8_text.h"

namespace lmr {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    SkipBlanks();
    // Text after the value, as in "{} {}", makes the whole text unreadable.
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool Value(JsonValue& out, int depth) {
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    // The first character picks the kind, and anything else is tried as a number, so "x" fails in
    // Number. A null keeps the default kind Null, and "nul" fails in Word.
    switch (text_[at_]) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"': out.kind = JsonValue::Kind::String; return String(out.text);
      case 't':
        out.kind = JsonValue::Kind::Bool;
        out.boolean = true;
        return Word("true");
      // false keeps the default boolean value of false.
      case 'f': out.kind = JsonValue::Kind::Bool; return Word("false");
      case 'n': return Word("null");
      default: out.kind = JsonValue::Kind::Number; return Number(out.number);
    }
  }

  bool Object(JsonValue& out, int depth) {
    // depth counts the open arrays and objects: the outermost is 1, so the 65th nested level
    // fails.
    if (depth > kJsonMaxDepth) return false;
    out.kind = JsonValue::Kind::Object;
    ++at_;
    SkipBlanks();
    if (Take('}')) return true;
    for (;;) {
      SkipBlanks();
      std::string name;
      // Member names must be strings, so a bare word, or a trailing comma before "}", fails here.
      if (at_ >= text_.size() || text_[at_] != '"' || !String(name)) return false;
      SkipBlanks();
      if (!Take(':')) return false;
      JsonValue member;
      if (!Value(member, depth)) return false;
      // Duplicate names are all kept in file order, and Member finds the first.
      out.members.emplace_back(std::move(name), std::move(member));
      SkipBlanks();
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }

  bool Array(JsonValue& out, int depth) {
    if (depth > kJsonMaxDepth) return false;
    out.kind = JsonValue::Kind::Array;
    ++at_;
    SkipBlanks();
    // An empty array closes at once; after an item only "]" or "," may follow, so "[1,]" fails
    // when Value meets "]".
    if (Take(']')) return true;
    for (;;) {
      JsonValue item;
      if (!Value(item, depth)) return false;
      out.items.push_back(std::move(item));
      SkipBlanks();
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }

  bool String(std::string& out) {
    ++at_;  // the opening quote
    std::string raw;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') {
        out = ValidUtf8(raw);
        return true;
      }
      // JSON requires control characters inside strings to be escaped, so a raw one fails the
      // string.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        raw += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': raw += '"'; break;
        case '\\': raw += '\\'; break;
        case '/': raw += '/'; break;
        case 'b': raw += '\b'; break;
        case 'f': raw += '\f'; break;
        case 'n': raw += '\n'; break;
        case 'r': raw += '\r'; break;
        case 't': raw += '\t'; break;
        case 'u': {
          char32_t unit = 0;
          if (!Hex4(unit)) return false;
          char32_t code = unit;
          if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const std::size_t back = at_;
            at_ += 2;
            char32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else {
              at_ = back;  // a lone high half; the next escape stands alone
            }
          }
          // A lone surrogate half has no UTF-8 form.
          AppendUtf8(raw, code >= 0xD800 && code <= 0xDFFF ? char32_t{0xFFFD} : code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool Hex4(char32_t& out) {
    // Four characters must remain. The digits are shifted into out, so each caller starts it at
    // zero.
    if (text_.size() - at_ < 4) return false;
    for (int n = 0; n < 4; ++n) {
      const char c = text_[at_++];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // JSON's own number grammar, stricter than the conversion below.
  bool Number(double& out) {
    const std::size_t start = at_;
    Take('-');
    // A leading zero is taken alone, so "012" stops after the 0, and the "12" then fails as a
    // missing separator or as trailing text.
    if (!Take('0') && !Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    const auto result = std::from_chars(text_.data() + start, text_.data() + at_, out);
    // Out of range still counts as a number; from_chars leaves out unchanged in that case, so
    // 1e999 reads as the default 0.
    return result.ec == std::errc() || result.ec == std::errc::result_out_of_range;
  }

  bool Digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// A linear search in file order. On anything but an object, members is empty and the result is
// null.
const JsonValue* JsonValue::Member(std::string_view name) const {
  for (const auto& m : members) {
    if (m.first == name) return &m.second;
  }
  return nullptr;
}

std::optional<std::string> JsonValue::StringMember(std::string_view name) const {
  const JsonValue* m = Member(name);
  // A member that is a number, a bool or null gives empty, not a text.
  if (!m || m->kind != Kind::String) return std::nullopt;
  return m->text;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace lmr
