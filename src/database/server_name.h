#pragma once
// A database server's name read as the SQL Server client libraries read it:
// "HOST", "HOST\INSTANCE", "HOST,PORT", "HOST\INSTANCE,PORT", "(local)" or
// "." for this machine, an optional "tcp:" prefix; and a client alias's
// entry (the ConnectTo values of the SQL Server client's registry key).
#include <cstdint>
#include <optional>
#include <string>

namespace lmr {

struct ServerName {
  std::string host;        // as written; "(local)" and "." stay so
  std::string instance;    // empty: the default instance
  std::uint16_t port = 0;  // 0: none given
  bool local = false;      // "(local)", "." or "localhost"
  std::string protocol;    // a prefix other than "tcp:" ("np", "lpc", "admin"), lower case
};

// "1".."65535", digits only; nothing otherwise.
std::optional<std::uint16_t> PortNumber(const std::string& text);

// The name, or nothing with `why` set ("names no server", "the port "x" is
// not a number from 1 to 65535", ...).
std::optional<ServerName> ParseServerName(const std::string& text, std::string& why);

// The name a lookup of `name` asks for: "localhost" for this machine.
std::string LookupName(const ServerName& name);

// The SQL Server client's aliases: HKEY_LOCAL_MACHINE, this key, one string
// value per alias name.
inline constexpr char kClientAliasKey[] = "SOFTWARE\\Microsoft\\MSSQLServer\\Client\\ConnectTo";

// The client's own default port for names without one (the Client Network
// Utility's TCP/IP setting): this key, the integer value "DefaultPort".
inline constexpr char kClientTcpKey[] = "SOFTWARE\\Microsoft\\MSSQLServer\\Client\\SuperSocketNetLib\\Tcp";
inline constexpr char kClientDefaultPortValue[] = "DefaultPort";

// An alias entry: "DBMSSOCN,HOST[\INSTANCE][,PORT]" goes over TCP/IP;
// another library ("DBNMPNTW,\\HOST\pipe\sql\query") does not.
struct AliasTarget {
  std::string library;  // "DBMSSOCN", "DBNMPNTW", ...
  std::string server;   // what follows it, read with ParseServerName for TCP/IP
  bool tcp = false;
};
AliasTarget ParseAliasEntry(const std::string& entry);

}  // namespace lmr
