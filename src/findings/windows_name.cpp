/*
 * Builds a one-line description of Windows from the WindowsFacts. The product name loses its
 * "Microsoft " prefix or, when it is missing, is assembled from the version numbers and the
 * edition. From build 22000 on it is renamed to Windows 11, and the release, build and width
 * follow.
 */
#include "findings/windows_name.h"

#include <cctype>
#include <cstdint>

namespace lmr {
namespace {

// Windows 11 kept "Windows 10" in ProductName; its builds start here.
constexpr std::uint32_t kFirstWindows11Build = 22000;

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  // An all-blank text becomes empty; only spaces and tabs count as blanks.
  if (begin == std::string::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Replaces the word "Windows 10" (not "Windows 100") with "Windows 11".
std::string AsWindows11(std::string name) {
  const std::string old = "Windows 10";
  const std::size_t at = name.find(old);
  if (at == std::string::npos) return name;
  const std::size_t after = at + old.size();
  if (after < name.size() && std::isdigit(static_cast<unsigned char>(name[after]))) return name;
  return name.replace(at, old.size(), "Windows 11");
}

std::string ProductName(const WindowsFacts& w) {
  std::string name = Trimmed(w.productName);
  const std::string vendor = "Microsoft ";
  // The prefix check is case-sensitive, and the rest is trimmed again.
  if (name.compare(0, vendor.size(), vendor) == 0) name = Trimmed(name.substr(vendor.size()));
  if (name.empty()) {
    name = "Windows";
    // Example: major 10, minor 0 and edition Pro give "Windows NT 10.0 Pro", which holds no
    // "Windows 10" for the rename below to change.
    if (w.major != 0) name += " NT " + std::to_string(w.major) + "." + std::to_string(w.minor);
    const std::string edition = Trimmed(w.editionId);
    if (!edition.empty()) name += " " + edition;
  }
  if (w.build >= kFirstWindows11Build) name = AsWindows11(name);
  return name;
}

}  // namespace

std::string WindowsDisplayName(const WindowsFacts& windows) {
  std::string text = ProductName(windows);
  const std::string release = Trimmed(windows.displayVersion);
  if (!release.empty()) text += " " + release;
  // A zero build is left out, while the width is always written.
  if (windows.build != 0) text += ", build " + std::to_string(windows.build);
  text += windows.is64Bit ? ", 64-bit" : ", 32-bit";
  return text;
}

}  // namespace lmr
