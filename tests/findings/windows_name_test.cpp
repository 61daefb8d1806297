/*
 * Checks the one-line Windows name built from the version facts. The release and build are added
 * when known, the bitness always ends the line, and blank or missing parts leave no stray commas
 * or spaces. A build of 22000 or higher whose product name still says Windows 10 is named Windows
 * 11. Names that need no change are left as they are.
 */
#include <gtest/gtest.h>

#include "findings/windows_name.h"

namespace lmr {
namespace {

struct NameCase {
  const char* what;
  // Given by position: product name, edition, release, major and minor version, build number and
  // the 64-bit flag.
  WindowsFacts facts;
  const char* expected;
};

TEST(WindowsDisplayName, NamesWhatIsKnownWithoutEmptyParts) {
  // The build decides Windows 11: 22631 and 22000 rename a Windows 10 product name, while 19045
  // does not, and Windows 100 must not match as Windows 10. The edition is used only when the
  // product name is missing, and build 0 is left out.
  const NameCase cases[] = {
      {"Windows 11 keeps \"Windows 10\" in ProductName",
       {"Windows 10 Pro", "Professional", "23H2", 10, 0, 22631, true},
       "Windows 11 Pro 23H2, build 22631, 64-bit"},
      {"Windows 10 stays Windows 10",
       {"Windows 10 Pro", "Professional", "22H2", 10, 0, 19045, true},
       "Windows 10 Pro 22H2, build 19045, 64-bit"},
      {"first Windows 11 build",
       {"Windows 10 Home", "Core", "21H2", 10, 0, 22000, false},
       "Windows 11 Home 21H2, build 22000, 32-bit"},
      {"a name that already says 11",
       {"Windows 11 Pro", "", "24H2", 10, 0, 26100, true},
       "Windows 11 Pro 24H2, build 26100, 64-bit"},
      {"server names are left alone",
       {"Windows Server 2025 Datacenter", "", "24H2", 10, 0, 26100, true},
       "Windows Server 2025 Datacenter 24H2, build 26100, 64-bit"},
      {"XP has no display version, the service pack stands in",
       {"Microsoft Windows XP", "", "Service Pack 2", 5, 1, 2600, false},
       "Windows XP Service Pack 2, build 2600, 32-bit"},
      {"Wine: vendor prefix and no release",
       {"Microsoft Windows 7", "", "", 6, 1, 7601, true},
       "Windows 7, build 7601, 64-bit"},
      {"blank fields are absent fields",
       {"  Windows 8.1 Pro ", " ", " ", 6, 3, 9600, true},
       "Windows 8.1 Pro, build 9600, 64-bit"},
      {"no product name: the version numbers and the edition",
       {"", "Professional", "", 6, 1, 0, false},
       "Windows NT 6.1 Professional, 32-bit"},
      {"nothing known at all", {}, "Windows, 32-bit"},
      {"\"Windows 100\" is no Windows 10",
       {"Windows 100 Lab", "", "", 10, 0, 23000, true},
       "Windows 100 Lab, build 23000, 64-bit"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(WindowsDisplayName(c.facts), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace lmr
