/*
 * Turns the raw translation bytes into the hex key of a StringFileInfo path, then takes the
 * FileVersion text behind that path from the supplied lookup.
 */
#include "install/file_version.h"

#include <cstdio>

namespace lmr {

std::string TranslationKey(std::optional<std::string_view> translation) {
  if (!translation || translation->size() < 4) return std::string();
  const auto word = [&](size_t at) {
    // Each 16-bit word is little-endian: bytes 19 04 give 0x0419.
    return static_cast<unsigned>(static_cast<unsigned char>((*translation)[at]) |
                                 (static_cast<unsigned char>((*translation)[at + 1]) << 8));
  };
  char key[9];
  // Eight hex digits plus the terminator fill the nine-char buffer.
  std::snprintf(key, sizeof key, "%04X%04X", word(0), word(2));
  return key;
}

std::string ChooseFileVersion(std::optional<std::string_view> translation,
                              const std::function<std::optional<std::string>(const std::string& subBlock)>& queryText) {
  std::optional<std::string> text = queryText("\\StringFileInfo\\" + TranslationKey(translation) + "\\FileVersion");
  // A failed lookup, including one made with an empty key, gives kNoFileVersion.
  if (!text) return kNoFileVersion;
  // Without a zero byte, find returns npos and the whole text is kept.
  return text->substr(0, text->find('\0'));
}

}  // namespace lmr
