#pragma once
// Report text as the report writer writes it, for the sections stage tests
// expect.
#include <string>

namespace lmr::test {

// One value element and its line end; the writer writes a backslash as a
// character reference.
inline std::string Value(const std::string& name, const std::string& value) {
  std::string escaped;
  for (char ch : value) escaped += ch == '\\' ? std::string("&#0092;") : std::string(1, ch);
  return "<" + name + ">" + escaped + "</" + name + ">\r\n";
}

}  // namespace lmr::test
