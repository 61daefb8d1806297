/*
 * Implements typed reads of registry keys and an in-memory registry filled by setters or by
 * importing .reg text. TMemoryRegistry files keys and value names under their LowerCase1251 form
 * so lookups ignore case, and it remembers the last spelling stored for each name. OpenKey copies
 * a key's values into a TMemoryKey. TRegistryReader opens its key once and turns a missing or
 * mistyped value into std::runtime_error.
 */
#include "common/registry/registry.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "common/text/case_fold.h"
#include "common/text/text1251.h"

namespace lmr {

namespace {

const char kRootName[] = "HKEY_LOCAL_MACHINE";

class TMemoryKey : public TRegistryKey {
 public:
  TMemoryKey(std::map<std::string, TRegistryValue> values, std::vector<std::string> names)
      : values_(std::move(values)), names_(std::move(names)) {}
  std::optional<TRegistryValue> Value(const std::string& name) const override {
    // The name is folded the same way Set folded it when storing, so "PATH" finds a value stored
    // as "Path".
    auto it = values_.find(LowerCase1251(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> ValueNames() const override { return names_; }

 private:
  std::map<std::string, TRegistryValue> values_;
  std::vector<std::string> names_;
};

// The text of a quoted .reg string starting after its opening quote; `end`
// is left after the closing quote.
std::string Unquote(const std::string& line, size_t start, size_t& end) {
  std::string text;
  for (size_t i = start; i < line.size(); ++i) {
    if (line[i] == '"') {
      end = i + 1;
      return text;
    }
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    text += line[i];
  }
  throw std::runtime_error("Unterminated string in registry text: " + line);
}

// The strings of a hex(7): value's bytes, each ending with a zero, the list
// with another. The text is read as bytes, not UTF-16, so they are
// windows-1251 characters, as Wine's reg import reads such a file.
std::vector<std::string> MultiStrings(const std::vector<unsigned char>& bytes) {
  std::vector<std::string> items;
  std::string item;
  for (unsigned char byte : bytes) {
    if (byte != 0) {
      item += static_cast<char>(byte);
      continue;
    }
    // An empty item ends the list and any bytes after it are ignored. Bytes a,0,0,b,0 give only
    // {"a"}.
    if (item.empty()) break;
    items.push_back(item);
    item.clear();
  }
  // A last item with no terminating zero is still kept.
  if (!item.empty()) items.push_back(item);
  return items;
}

// "41,00,\" continued lines: the bytes of a hex value.
std::vector<unsigned char> HexBytes(const std::string& text, const std::string& line) {
  std::vector<unsigned char> bytes;
  std::string digits;
  for (char c : text + ",") {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c == ',') {
      if (digits.empty()) continue;
      // A field of three or more digits cannot be a single byte, so it is rejected.
      if (digits.size() > 2) throw std::runtime_error("Unreadable registry text line: " + line);
      bytes.push_back(static_cast<unsigned char>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    } else if (c != ' ' && c != '\\') {
      throw std::runtime_error("Unreadable registry text line: " + line);
    }
  }
  return bytes;
}

}  // namespace

// path_ is declared before key_, so it is already set when OpenKey uses it. A null key_ makes
// HasValue false and makes every read throw.
TRegistryReader::TRegistryReader(TRegistry& registry, std::string path)
    : path_(std::move(path)), key_(registry.OpenKey(path_, kKeyRead)) {}

bool TRegistryReader::HasValue(const std::string& name) const { return key_ && key_->Value(name).has_value(); }

TRegistryValue TRegistryReader::Read(const std::string& name, TRegistryType type, const char* kind) const {
  std::optional<TRegistryValue> value = key_ ? key_->Value(name) : std::nullopt;
  // A missing value and a value of another type raise the same error, which names the key as
  // HKEY_LOCAL_MACHINE\path.
  if (!value || value->type != type) {
    throw std::runtime_error(std::string("Registry value \"") + name + "\" of key \"" + kRootName + "\\" + path_ +
                             "\" is not " + kind);
  }
  return *value;
}

std::string TRegistryReader::ReadString(const std::string& name) const {
  return Read(name, TRegistryType::String, "a string").text;
}

std::string TRegistryReader::ReadPath(const std::string& name) const {
  return Read(name, TRegistryType::String, "a string").path;
}

std::int32_t TRegistryReader::ReadInteger(const std::string& name) const {
  // The stored number is unsigned and is converted to a signed 32-bit value, so 0xFFFFFFFF reads
  // as -1.
  return static_cast<std::int32_t>(Read(name, TRegistryType::Integer, "a 4-byte integer").number);
}

std::vector<std::string> TRegistryReader::ReadStrings(const std::string& name) const {
  return Read(name, TRegistryType::MultiString, "a list of strings").items;
}

// operator[] creates a missing key with full rights, so any setter also creates its key.
TMemoryRegistry::Key& TMemoryRegistry::Ensure(const std::string& path) { return keys_[LowerCase1251(path)]; }

void TMemoryRegistry::AddKey(const std::string& path, std::uint32_t grantedAccess) {
  // On an existing key, only the granted rights change; its values stay.
  Ensure(path).granted = grantedAccess;
}

void TMemoryRegistry::SetString(const std::string& path, const std::string& name, const std::string& text) {
  // The windows-1251 text goes through UTF-8, so value.path gets the UTF-8 form and value.text
  // gets it converted back.
  SetUtf8String(path, name, Cp1251ToUtf8(text));
}

void TMemoryRegistry::SetUtf8String(const std::string& path, const std::string& name, const std::string& utf8) {
  TRegistryValue value;
  value.type = TRegistryType::String;
  value.text = Utf8To1251(utf8);
  value.path = utf8;
  Set(path, name, value);
}

void TMemoryRegistry::Set(const std::string& path, const std::string& name, TRegistryValue value) {
  Key& key = Ensure(path);
  // A name that differs only in case replaces both the value and the stored spelling: setting
  // "Path" and then "PATH" leaves one value listed as "PATH".
  key.values[LowerCase1251(name)] = std::move(value);
  key.names[LowerCase1251(name)] = name;
}

void TMemoryRegistry::SetInteger(const std::string& path, const std::string& name, std::uint32_t number) {
  TRegistryValue value;
  value.type = TRegistryType::Integer;
  value.number = number;
  Set(path, name, value);
}

// A default TRegistryValue has type Other and empty fields.
void TMemoryRegistry::SetOther(const std::string& path, const std::string& name) { Set(path, name, TRegistryValue{}); }

void TMemoryRegistry::SetStrings(const std::string& path, const std::string& name,
                                 const std::vector<std::string>& items) {
  TRegistryValue value;
  value.type = TRegistryType::MultiString;
  value.items = items;
  Set(path, name, value);
}

void TMemoryRegistry::Import(const std::string& regText) {
  const std::string prefix = std::string("[") + kRootName + "\\";
  std::istringstream in(regText);
  std::string line;
  std::string key;
  while (std::getline(in, line)) {
    // Strips the CR of CR LF endings, so text saved with Windows line breaks still matches the
    // header and value forms.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00") {
      continue;
    }
    if (line[0] == '[') {
      // Accepts only headers under HKEY_LOCAL_MACHINE\. "[HKEY_LOCAL_MACHINE\Software\X]" gives
      // the key path "Software\X", and AddKey keeps any values the key already holds.
      if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != ']') {
        throw std::runtime_error("Registry text names no key under " + std::string(kRootName) + ": " + line);
      }
      key = line.substr(prefix.size(), line.size() - prefix.size() - 1);
      AddKey(key);
      continue;
    }
    // A value line that comes before any key header is rejected.
    if (key.empty() || line[0] != '"') throw std::runtime_error("Unreadable registry text line: " + line);
    size_t end = 0;
    const std::string name = Unquote(line, 1, end);
    if (end >= line.size() || line[end] != '=') throw std::runtime_error("Unreadable registry text line: " + line);
    const std::string data = line.substr(end + 1);
    if (!data.empty() && data[0] == '"') {
      SetString(key, name, Unquote(data, 1, end));
    } else if (data.compare(0, 6, "dword:") == 0 && data.size() == 14) {
      SetInteger(key, name, static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16)));
    } else if (data.compare(0, 3, "hex") == 0) {
      std::string hex = data;
      std::string rest = data;
      // rest starts as the first line, so a value ending in a backslash pulls in following lines
      // until one does not end in a backslash.
      while (!rest.empty() && rest.back() == '\\' && std::getline(in, rest)) {
        if (!rest.empty() && rest.back() == '\r') rest.pop_back();
        hex += rest;
      }
      // Only hex(7) is decoded. Every other hex form is stored as type Other, and its bytes are
      // not checked.
      if (data.compare(0, 7, "hex(7):") == 0) {
        SetStrings(key, name, MultiStrings(HexBytes(hex.substr(7), line)));
      } else {
        SetOther(key, name);
      }
    } else {
      throw std::runtime_error("Unreadable registry text line: " + line);
    }
  }
}

std::unique_ptr<TRegistryKey> TMemoryRegistry::OpenKey(const std::string& path, std::uint32_t access) {
  auto it = keys_.find(LowerCase1251(path));
  // The key opens only when every requested right is among the granted ones. A key granted exactly
  // kKeyRead opens for kKeyRead, but not for kKeyRead | 0x2.
  if (it == keys_.end() || (access & ~it->second.granted) != 0) return nullptr;
  std::vector<std::string> names;
  // Names come out in the std::map order of their folded form, not in the order they were set.
  for (const auto& entry : it->second.names) names.push_back(entry.second);
  // The values are copied, so a key opened earlier does not see later Set calls.
  return std::make_unique<TMemoryKey>(it->second.values, std::move(names));
}

}  // namespace lmr
