#pragma once
// Every wait on the peer and every amount taken from it is bounded, so a
// server or proxy that stalls or floods cannot hang or exhaust the wizard.
// The values are the wizard's bounds (common/bounds.h); tests lower them.

#include <cstddef>
#include <cstdint>

#include "common/bounds.h"

namespace lmr {

struct THttpBounds {
  std::uint32_t ExchangeMs = kHttpExchangeBoundMs;
  int ConnectTimeoutMs = static_cast<int>(kHttpConnectBoundMs);
  int ReadTimeoutMs = static_cast<int>(kHttpReadBoundMs);
  int WriteTimeoutMs = static_cast<int>(kHttpWriteBoundMs);
  std::size_t MaxLineLength = kHttpMaxLineBytes;
  std::size_t MaxHeaderCount = kHttpMaxHeaders;
  std::size_t MaxBodySize = kHttpMaxBodyBytes;
};

}  // namespace lmr
