/*
 * Splits a server name into its protocol prefix, host, instance and port, checking a port's text
 * on its own, and maps this machine's spellings to a name that can be resolved. ParseAliasEntry
 * cuts an alias value into its library and the server text that ParseServerName then reads.
 */
#include "database/server_name.h"

#include "common/text/case_fold.h"

namespace lmr {
namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::uint16_t> PortNumber(const std::string& text) {
  // At most five digits keeps stoul from overflowing; leading zeros pass, so "00080" gives 80,
  // while "0" and "65536" give nothing.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const unsigned long value = std::stoul(text);
  if (value == 0 || value > 65535) return {};
  return static_cast<std::uint16_t>(value);
}

std::optional<ServerName> ParseServerName(const std::string& text, std::string& why) {
  ServerName name;
  std::string rest = Trimmed(text);
  // Only the first colon splits: "tcp:host,1433" leaves the protocol empty and rest "host,1433".
  const auto colon = rest.find(':');
  if (colon != std::string::npos) {
    name.protocol = LowerCase1251(Trimmed(rest.substr(0, colon)));
    rest = Trimmed(rest.substr(colon + 1));
    if (name.protocol == "tcp") name.protocol.clear();
  }
  if (!name.protocol.empty()) {
    // Named pipes or shared memory: the rest is that protocol's, not a host.
    name.host = rest;
    return name;
  }
  // The last comma holds the port, so "host\sql1,1500" gives port 1500 before the backslash splits
  // off the instance.
  const auto comma = rest.rfind(',');
  if (comma != std::string::npos) {
    const std::string port = Trimmed(rest.substr(comma + 1));
    const std::optional<std::uint16_t> number = PortNumber(port);
    if (!number) {
      why = "the port \"" + port + "\" is not a number from 1 to 65535";
      return std::nullopt;
    }
    name.port = *number;
    rest = Trimmed(rest.substr(0, comma));
  }
  const auto slash = rest.find('\\');
  if (slash != std::string::npos) {
    name.instance = Trimmed(rest.substr(slash + 1));
    rest = Trimmed(rest.substr(0, slash));
    if (name.instance.empty()) {
      why = "the name ends in \"\\\" without an instance";
      return std::nullopt;
    }
  }
  if (rest.empty()) {
    why = "it names no server";
    return std::nullopt;
  }
  name.host = rest;
  const std::string folded = LowerCase1251(rest);
  name.local = folded == "(local)" || folded == "." || folded == "localhost";
  return name;
}

std::string LookupName(const ServerName& name) { return name.local ? "localhost" : name.host; }

AliasTarget ParseAliasEntry(const std::string& entry) {
  AliasTarget target;
  // Without a comma the whole entry is the library and the server is empty; with several commas
  // only the first splits, so "DBMSSOCN,host,1500" leaves "host,1500" for ParseServerName.
  const auto comma = entry.find(',');
  target.library = Trimmed(entry.substr(0, comma));
  target.server = comma == std::string::npos ? "" : Trimmed(entry.substr(comma + 1));
  target.tcp = LowerCase1251(target.library) == "dbmssocn";
  return target;
}

}  // namespace lmr
