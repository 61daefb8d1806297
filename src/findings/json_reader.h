#pragma once
// A small JSON reader for the wizard's own findings files. Whatever the file
// holds (a cut write, garbage, another program's JSON, a hostile nesting),
// the answer is a value or nothing, never a crash.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lmr {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's UTF-8
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in the file's order

  // The first member of that name, or null when there is none or this is no object.
  const JsonValue* Member(std::string_view name) const;
  // A string member's text, or empty when it is missing or not a string.
  std::optional<std::string> StringMember(std::string_view name) const;
};

// Arrays and objects nested deeper than this make the text unreadable.
inline constexpr int kJsonMaxDepth = 64;

// The one value the text holds (blanks around it allowed); empty when the
// text is not exactly one JSON value.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace lmr
