#pragma once
// Every wait on the peer and every amount taken from it is bounded here, so a
// server or proxy that stalls or floods cannot hang or exhaust the wizard.

#include <cstddef>
#include <cstdint>

#include "common/bounds.h"

namespace online {

struct THttpBounds {
  std::uint32_t ExchangeMs = lmr::kHttpExchangeBoundMs; // one check as a whole, resolution to answer
  int ConnectTimeoutMs = 10000;              // TCP connect, name resolution excluded
  int ReadTimeoutMs = 30000;                 // each wait for more bytes
  int WriteTimeoutMs = 30000;                // each wait for the peer to take bytes
  std::size_t MaxLineLength = 8192;          // status, header, chunk-size line
  std::size_t MaxHeaderCount = 100;          // header lines of one answer (and trailer)
  std::size_t MaxBodySize = 4 * 1024 * 1024; // body held in memory; the service's answers are small
};

} // namespace online
