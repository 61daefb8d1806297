#pragma once
// How other computers reach the engine on this machine, read only from the
// registry: the network libraries the engine listens with (SQL Server 2000 /
// MSDE keep them as a protocol list, 2005 and later as a switch per
// protocol) and whether Windows Firewall lets its port or its program in.
// Nothing is changed. Texts are windows-1251, as the registry gives them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/registry/registry.h"
#include "findings/facts.h"

namespace lmr {

// A server as a connection names it: "tcp:HOST\INSTANCE,PORT".
struct SqlServerName {
  std::string host;
  std::string instance;  // "MSSQLSERVER" when none is named
  std::optional<std::uint16_t> port;
};
SqlServerName ParseServerName(const std::string& server);

// "(local)", ".", "localhost", a loopback address, or the computer's own
// name (alone or followed by its domain), letter case ignored.
bool NamesThisComputer(const std::string& host, const std::string& computer);

// A port as the registry writes it ("1433"; 2000 may list "1433,1500", the
// first counts); none for an empty, zero or unreadable text.
std::optional<std::uint16_t> ParsePort(const std::string& text);

EngineNetworkFacts ReadEngineNetwork(TRegistry& registry, const std::string& instance);

// An entry of XP/2003's GloballyOpenPorts list: "1433:TCP:*:Enabled:name".
struct OpenPortEntry {
  std::uint16_t port = 0;
  bool tcp = false;
  bool enabled = false;
};
std::optional<OpenPortEntry> ParseOpenPortEntry(const std::string& entry);

// Whether an entry of XP/2003's AuthorizedApplications list, named by the
// program's path, lets it in: "C:\...\sqlservr.exe:*:Enabled:name".
bool AuthorizedApplicationEnabled(const std::string& program, const std::string& entry);

// A rule of Vista's firewall: "v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=1433|App=...|".
struct FirewallRule {
  bool allow = false;
  bool active = false;
  bool inbound = false;
  std::optional<int> protocol;        // none: any
  std::vector<std::string> ports;     // LPort entries ("1433", "1433-1434"); none: any
  std::string app;                    // none: any program
  std::vector<std::string> profiles;  // "Domain", "Private", "Public"; none: all
};
FirewallRule ParseFirewallRule(const std::string& text);

// The rule lets TCP in to the engine: by its port (`port` empty: unknown)
// when it names ports, by its program when it names one.
struct RuleEffect {
  bool opensPort = false;
  bool allowsProgram = false;
};
RuleEffect RuleLetsEngineIn(const FirewallRule& rule, std::optional<std::uint16_t> port, const std::string& program,
                            const std::string& profile);

FirewallFacts ReadFirewall(TRegistry& registry, std::optional<std::uint16_t> port, const std::string& program);

}  // namespace lmr
