#pragma once
// Whether a database server can be reached, asked step by step after a
// connection to it failed, so that a finding can name the exact cause: the
// name as the drivers read it, a client alias, the name's addresses, an
// instance's port from the SQL Server Browser (UDP 1434), a TCP connect and
// a PRELOGIN without a login. Each step runs on a worker under its own bound
// (common/bounds.h); the first that fails ends the probe.
#include <cstdint>
#include <string>

#include "common/bounds.h"
#include "common/registry/registry.h"
#include "database/server_wire.h"
#include "findings/facts.h"

namespace lmr {

struct ReachOptions {
  std::uint32_t resolveMs = kNameResolutionBoundMs;
  std::uint32_t browserMs = kSqlBrowserAnswerBoundMs;
  std::uint32_t connectMs = kSqlServerConnectBoundMs;
  std::uint32_t preloginMs = kSqlPreloginAnswerBoundMs;
  std::uint16_t browserPort = kSqlBrowserPort;  // tests point it at a responder of their own
};

// `server` is the slot's text (windows-1251); the facts are UTF-8.
ReachFacts ProbeServer(const std::string& server, TRegistry& registry, const ReachOptions& options = {});

}  // namespace lmr
