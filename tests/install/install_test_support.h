#pragma once
// What the installation stage's tests build their folders and expected
// sections from.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files/list_files.h"
#include "common/text/text1251.h"
#include "report_elements.h"

namespace lmr::test {

// A path as the program takes it: absolute, in UTF-8.
inline std::string PathOf(const std::filesystem::path& p) { return std::filesystem::absolute(p).u8string(); }

// The lines of a configuration file, each ending in CR LF.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// "Line" + n elements of the "INI" node.
inline std::string IniLines(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t n = 0; n < lines.size(); ++n) s += Value("Line" + std::to_string(n), lines[n]);
  return s;
}

// "File" + n elements in the order the folder lists its entries: the name in
// windows-1251 and the version `versionOf` gives for the name.
inline std::string Files(const std::string& node, const std::string& folder,
                         const std::function<std::string(const std::string& name)>& versionOf) {
  std::string s = "<" + node + ">";
  const std::vector<std::string> names = ListFiles(folder);
  for (std::size_t n = 0; n < names.size(); ++n)
    s += Value("File" + std::to_string(n), Utf8To1251(names[n]) + " Version: " + versionOf(names[n]));
  return s + "</" + node + ">";
}

}  // namespace lmr::test
