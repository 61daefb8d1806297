#pragma once
// The true Windows name for the findings: the registry's CurrentVersion
// values with the version call that does not lie for compatibility (a
// program without the newest manifest is told Windows 8 on Windows 11).
#include <cstdint>
#include <optional>

#include "common/registry/registry.h"
#include "findings/facts.h"

namespace lmr {

extern const char kCurrentVersionKey[];  // SOFTWARE\Microsoft\Windows NT\CurrentVersion

struct RealVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  bool is64Bit = false;
};

// Names from the registry, figures from the real version call; a value of the
// wrong type or an absent key leaves its field empty.
WindowsFacts ReadWindowsFacts(TRegistry& registry, const RealVersion& version);

// The platform's real version; none where there is no Windows to ask.
std::optional<RealVersion> QueryRealVersion();

}  // namespace lmr
