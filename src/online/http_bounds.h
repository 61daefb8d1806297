#pragma once
// Every wait on the peer and every amount taken from it is bounded, so a
// server or proxy that stalls or floods cannot hang or exhaust the wizard.
// The values are the wizard's bounds (common/bounds.h); tests lower them.

#include <cstddef>
#include <cstdint>

#include "common/bounds.h"

namespace online {

struct THttpBounds {
  std::uint32_t ExchangeMs = lmr::kHttpExchangeBoundMs;
  int ConnectTimeoutMs = static_cast<int>(lmr::kHttpConnectBoundMs);
  int ReadTimeoutMs = static_cast<int>(lmr::kHttpReadBoundMs);
  int WriteTimeoutMs = static_cast<int>(lmr::kHttpWriteBoundMs);
  std::size_t MaxLineLength = lmr::kHttpMaxLineBytes;
  std::size_t MaxHeaderCount = lmr::kHttpMaxHeaders;
  std::size_t MaxBodySize = lmr::kHttpMaxBodyBytes;
};

} // namespace online
