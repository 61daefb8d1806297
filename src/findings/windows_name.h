#pragma once
#include <string>

#include "findings/facts.h"

namespace lmr {

// "Windows 11 Pro 23H2, build 22631, 64-bit": the product name as Windows 11
// really is (its registry still says "Windows 10"), without "Microsoft ",
// then what of the release, build and width is known.
std::string WindowsDisplayName(const WindowsFacts& windows);

}  // namespace lmr
