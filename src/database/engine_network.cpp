/*
 * Reads, without writing anything, how an engine instance is set up to accept TCP connections and
 * how Windows Firewall treats its port and program. ReadEngineNetwork picks the registry layout:
 * an id under Instance Names\SQL means the 2005-and-later keys, its absence the 2000 keys. Either
 * way it fills the port and the sqlservr.exe path that a caller can then pass to ReadFirewall.
 * ReadFirewall chooses between the XP/2003 per-profile lists and the Vista rule set by whether a
 * FirewallRules key exists, and lists only profiles whose firewall is on. The parsers are exposed
 * on their own and take registry text as it stands.
 */
#include "database/engine_network.h"

#include <cctype>

#include "common/text/case_fold.h"

namespace lmr {
namespace {

const char kServersKey[] = "SOFTWARE\\Microsoft\\Microsoft SQL Server\\";
const char kDefault2000Key[] = "SOFTWARE\\Microsoft\\MSSQLServer\\";
const char kDefaultInstance[] = "MSSQLSERVER";
const char kFirewallPolicyKey[] = "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\";
const char kProgram[] = "sqlservr.exe";
// The IP protocol number of TCP, as a Vista rule's Protocol= value gives it.
constexpr int kTcp = 6;

// Trims spaces and tabs only; all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Always returns at least one part, so callers may index [0]: "" gives one empty part and "a,,b"
// gives three parts, the middle one empty.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A value of the expected type; none when absent or stored otherwise (what
// these checks read decides no report element, so a stray type is no error).
std::string StringOf(const TRegistryKey* key, const char* name) {
  if (!key) return "";
  const std::optional<TRegistryValue> v = key->Value(name);
  return v && v->type == TRegistryType::String ? v->text : "";
}

// Only a registry integer counts; a missing key or value gives none, so a comparison such as == 1u
// is then false.
std::optional<std::uint32_t> IntegerOf(const TRegistryKey* key, const char* name) {
  if (!key) return std::nullopt;
  const std::optional<TRegistryValue> v = key->Value(name);
  if (!v || v->type != TRegistryType::Integer) return std::nullopt;
  return v->number;
}

std::unique_ptr<TRegistryKey> Open(TRegistry& registry, const std::string& path) {
  return registry.OpenKey(path, kKeyRead);
}

// An empty folder gives an empty path rather than a bare file name, so a missing setup value
// leaves the program unknown and the program checks are skipped.
std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return "";
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A rule's program names the engine: the same path, or, for a path written
// with a variable (%ProgramFiles%), the same file name.
bool SameProgram(const std::string& app, const std::string& program) {
  if (program.empty()) return false;
  if (SameTextIgnoringCase(app, program)) return true;
  // Example: App=%ProgramFiles%\...\sqlservr.exe matches C:\Program Files\...\sqlservr.exe by file
  // name alone; a path without % must match whole.
  return app.find('%') != std::string::npos && SameTextIgnoringCase(FileName(app), FileName(program));
}

bool PortInEntry(const std::string& entry, std::uint16_t port) {
  // Example with port 1434: "1433-1434" gives low 1433 and high 1434 and matches; "1433" uses one
  // value for both; "1-2-3" has three pieces and never matches, nor does a piece ParsePort
  // rejects.
  const std::vector<std::string> range = Split(entry, '-');
  const std::optional<std::uint16_t> low = ParsePort(range[0]);
  const std::optional<std::uint16_t> high = range.size() == 2 ? ParsePort(range[1]) : low;
  return low && high && range.size() <= 2 && *low <= port && port <= *high;
}

void Read2005(TRegistry& registry, const std::string& id, EngineNetworkFacts& facts) {
  // The Tcp key alone marks the instance as registered; TCP counts as enabled only when Enabled is
  // exactly 1.
  facts.sql2000 = false;
  const std::string base = kServersKey + id + "\\";
  const auto tcp = Open(registry, base + "MSSQLServer\\SuperSocketNetLib\\Tcp");
  facts.registered = tcp != nullptr;
  facts.tcpEnabled = IntegerOf(tcp.get(), "Enabled") == 1u;
  const auto all = Open(registry, base + "MSSQLServer\\SuperSocketNetLib\\Tcp\\IPAll");
  // A fixed port in IPAll wins; the dynamic port is read only when no fixed one is set.
  facts.tcpPort = ParsePort(StringOf(all.get(), "TcpPort"));
  if (!facts.tcpPort) facts.tcpPort = ParsePort(StringOf(all.get(), "TcpDynamicPorts"));
  const auto setup = Open(registry, base + "Setup");
  facts.program = InFolder(StringOf(setup.get(), "SQLBinRoot"), kProgram);
}

void Read2000(TRegistry& registry, const std::string& instance, EngineNetworkFacts& facts) {
  // The default instance of 2000 lives under its own key, a named one under the instance's name.
  const std::string base =
      SameTextIgnoringCase(instance, kDefaultInstance) ? kDefault2000Key : kServersKey + instance + "\\";
  const std::string netLib = base + "MSSQLServer\\SuperSocketNetLib";
  const auto key = Open(registry, netLib);
  facts.registered = key != nullptr;
  if (key) {
    const std::optional<TRegistryValue> list = key->Value("ProtocolList");
    // ProtocolList is read as a multi-string, or as one non-empty string naming a single protocol;
    // any other type leaves the list as it was.
    if (list && list->type == TRegistryType::MultiString) facts.protocols = list->items;
    if (list && list->type == TRegistryType::String && !list->text.empty()) facts.protocols = {list->text};
  }
  // TCP counts as enabled when any listed protocol is "tcp", letter case ignored.
  for (const std::string& p : facts.protocols) facts.tcpEnabled = facts.tcpEnabled || SameTextIgnoringCase(p, "tcp");
  const auto tcp = Open(registry, netLib + "\\Tcp");
  facts.tcpPort = ParsePort(StringOf(tcp.get(), "TcpPort"));
  if (!facts.tcpPort) facts.tcpPort = ParsePort(StringOf(tcp.get(), "TcpDynamicPorts"));
  const auto setup = Open(registry, base + "Setup");
  // The nested InFolder calls make an empty SQLPath give an empty program rather than
  // "Binn\sqlservr.exe".
  facts.program = InFolder(InFolder(StringOf(setup.get(), "SQLPath"), "Binn"), kProgram);
}

struct Profile {
  const char* key;
  const char* ruleName;  // as a Vista rule's Profile= names it
};
// Each pair joins the registry key of an XP/2003 profile with the name a Vista rule uses for it;
// StandardProfile is the one called Private.
const Profile kProfiles[] = {{"DomainProfile", "Domain"}, {"StandardProfile", "Private"}, {"PublicProfile", "Public"}};

// XP/2003: the port's and the program's entries in the profile's lists.
void ReadXpLists(TRegistry& registry, const std::string& profileKey, std::optional<std::uint16_t> port,
                 const std::string& program, FirewallProfileFacts& profile) {
  // An unknown port or program leaves that flag at the profile's default; the list's value is
  // named "<port>:TCP", for example "1433:TCP".
  if (port) {
    const auto ports = Open(registry, profileKey + "\\GloballyOpenPorts\\List");
    const std::optional<OpenPortEntry> entry =
        ParseOpenPortEntry(StringOf(ports.get(), (std::to_string(*port) + ":TCP").c_str()));
    // The entry must also be enabled, for TCP, and repeat the same port.
    profile.portOpen = entry && entry->enabled && entry->tcp && entry->port == *port;
  }
  if (!program.empty()) {
    const auto apps = Open(registry, profileKey + "\\AuthorizedApplications\\List");
    profile.programAllowed = AuthorizedApplicationEnabled(program, StringOf(apps.get(), program.c_str()));
  }
}

}  // namespace

SqlServerName ParseServerName(const std::string& server) {
  SqlServerName name;
  std::string rest = Trimmed(server);
  // Each prefix is stripped at most once, in this order, letter case ignored.
  for (const char* prefix : {"tcp:", "np:", "lpc:"}) {
    const std::string p = prefix;
    if (rest.size() >= p.size() && SameTextIgnoringCase(rest.substr(0, p.size()), p)) rest = rest.substr(p.size());
  }
  // The last comma splits off the port; an unreadable port is dropped but still cut away. Example:
  // "tcp:HOST\SQLEXPRESS,1500" gives host HOST, instance SQLEXPRESS and port 1500.
  const std::size_t comma = rest.rfind(',');
  if (comma != std::string::npos) {
    name.port = ParsePort(rest.substr(comma + 1));
    rest = rest.substr(0, comma);
  }
  const std::size_t slash = rest.find('\\');
  name.host = Trimmed(rest.substr(0, slash));
  name.instance = slash == std::string::npos ? "" : Trimmed(rest.substr(slash + 1));
  // No backslash, or nothing after it, means the default instance.
  if (name.instance.empty()) name.instance = kDefaultInstance;
  return name;
}

bool NamesThisComputer(const std::string& host, const std::string& computer) {
  // An empty host counts as this computer, as do the local aliases listed.
  for (const char* local : {"", ".", "(local)", "localhost", "127.0.0.1", "::1"}) {
    if (SameTextIgnoringCase(host, local)) return true;
  }
  if (computer.empty()) return false;
  if (SameTextIgnoringCase(host, computer)) return true;
  // Example with computer PC1: "pc1.corp.local" matches, "PC10" does not, since the character
  // right after the name must be a dot.
  return host.size() > computer.size() && host[computer.size()] == '.' &&
         SameTextIgnoringCase(host.substr(0, computer.size()), computer);
}

std::optional<std::uint16_t> ParsePort(const std::string& text) {
  // Only the first comma-separated piece counts: " 1433 , 1500" gives 1433.
  const std::string first = Trimmed(Split(text, ',')[0]);
  // At most five digits keeps stoul from overflowing; "70000" passes this check and is refused by
  // the range test below, as is "0".
  if (first.empty() || first.size() > 5) return std::nullopt;
  for (char c : first) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const unsigned long n = std::stoul(first);
  if (n == 0 || n > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

EngineNetworkFacts ReadEngineNetwork(TRegistry& registry, const std::string& instance) {
  EngineNetworkFacts facts;
  facts.instance = instance;
  // 2005 and later keep each instance's keys under an id ("MSSQL.1", "MSSQL10_50.SQLEXPRESS").
  const auto names = Open(registry, std::string(kServersKey) + "Instance Names\\SQL");
  // An empty id, from a missing key or value, falls back to the 2000 layout.
  const std::string id = StringOf(names.get(), instance.c_str());
  if (!id.empty()) {
    Read2005(registry, id, facts);
  } else {
    Read2000(registry, instance, facts);
  }
  return facts;
}

std::optional<OpenPortEntry> ParseOpenPortEntry(const std::string& entry) {
  const std::vector<std::string> fields = Split(entry, ':');
  // Fields are port, protocol, scope and state; fewer than four fields, or an unreadable port,
  // give none.
  if (fields.size() < 4) return std::nullopt;
  const std::optional<std::uint16_t> port = ParsePort(fields[0]);
  if (!port) return std::nullopt;
  return OpenPortEntry{*port, SameTextIgnoringCase(fields[1], "TCP"), SameTextIgnoringCase(fields[3], "Enabled")};
}

bool AuthorizedApplicationEnabled(const std::string& program, const std::string& entry) {
  // The entry repeats the path, whose drive has a colon of its own: the
  // fields are what follows it.
  if (program.empty() || entry.size() <= program.size() ||
      !SameTextIgnoringCase(entry.substr(0, program.size()), program) || entry[program.size()] != ':') {
    return false;
  }
  // Example: "C:\x\sqlservr.exe:*:Enabled:SQL" splits, after the path and its colon, into "*",
  // "Enabled" and "SQL"; the second field must be Enabled.
  const std::vector<std::string> fields = Split(entry.substr(program.size() + 1), ':');
  return fields.size() >= 2 && SameTextIgnoringCase(fields[1], "Enabled");
}

FirewallRule ParseFirewallRule(const std::string& text) {
  FirewallRule rule;
  for (const std::string& part : Split(text, '|')) {
    const std::size_t eq = part.find('=');
    // Parts without '=', such as the leading version, are skipped; a repeated single-valued key
    // keeps its last value, while LPort and Profile collect every value.
    if (eq == std::string::npos) continue;
    const std::string key = part.substr(0, eq);
    const std::string value = part.substr(eq + 1);
    if (SameTextIgnoringCase(key, "Action")) rule.allow = SameTextIgnoringCase(value, "Allow");
    if (SameTextIgnoringCase(key, "Active")) rule.active = SameTextIgnoringCase(value, "TRUE");
    if (SameTextIgnoringCase(key, "Dir")) rule.inbound = SameTextIgnoringCase(value, "In");
    if (SameTextIgnoringCase(key, "Protocol")) {
      const std::optional<std::uint16_t> n = ParsePort(value);
      // An unreadable protocol becomes -1 rather than none, so the TCP test in RuleLetsEngineIn
      // rejects the rule instead of treating it as any protocol.
      rule.protocol = n ? static_cast<int>(*n) : -1;
    }
    if (SameTextIgnoringCase(key, "LPort")) rule.ports.push_back(value);
    if (SameTextIgnoringCase(key, "App")) rule.app = value;
    if (SameTextIgnoringCase(key, "Profile")) rule.profiles.push_back(value);
  }
  return rule;
}

RuleEffect RuleLetsEngineIn(const FirewallRule& rule, std::optional<std::uint16_t> port, const std::string& program,
                            const std::string& profile) {
  // A rule that blocks, is inactive or is outbound never lets the engine in.
  if (!rule.allow || !rule.active || !rule.inbound) return {};
  if (rule.protocol && *rule.protocol != kTcp) return {};
  // A rule naming no profile applies to every profile.
  bool inProfile = rule.profiles.empty();
  for (const std::string& p : rule.profiles) inProfile = inProfile || SameTextIgnoringCase(p, profile);
  if (!inProfile) return {};
  // A rule naming a program must name the engine's; with the program unknown SameProgram is false
  // and such a rule is skipped.
  if (!rule.app.empty() && !SameProgram(rule.app, program)) return {};
  // Example: App=...\sqlservr.exe with no LPort passes and yields allowsProgram only; LPort=1433
  // with no App yields opensPort only.
  bool portMatches = rule.ports.empty();
  // With the port unknown, a rule that names ports cannot match.
  for (const std::string& entry : rule.ports) portMatches = portMatches || (port && PortInEntry(entry, *port));
  if (!portMatches) return {};
  // A rule naming neither program nor port lets every TCP port in.
  return {!rule.ports.empty() || rule.app.empty(), !rule.app.empty()};
}

FirewallFacts ReadFirewall(TRegistry& registry, std::optional<std::uint16_t> port, const std::string& program) {
  FirewallFacts facts;
  const auto rulesKey = Open(registry, std::string(kFirewallPolicyKey) + "FirewallRules");
  // The presence of the FirewallRules key alone chooses the Vista rules over the XP/2003 lists for
  // every profile.
  facts.kind = rulesKey ? FirewallPolicyKind::Vista : FirewallPolicyKind::Xp;
  std::vector<FirewallRule> rules;
  if (rulesKey) {
    for (const std::string& name : rulesKey->ValueNames()) {
      // Every rule is parsed once and then checked against each profile; a value that is not a
      // string parses as an empty rule, which never allows anything.
      rules.push_back(ParseFirewallRule(StringOf(rulesKey.get(), name.c_str())));
    }
  }
  for (const Profile& p : kProfiles) {
    const std::string profileKey = kFirewallPolicyKey + std::string(p.key);
    const auto key = Open(registry, profileKey);
    if (!key) continue;
    // found becomes true once any profile key exists, even when that profile's firewall is off.
    facts.found = true;
    // A profile whose EnableFirewall is missing or not 1 is left out of onProfiles.
    if (IntegerOf(key.get(), "EnableFirewall") != 1u) continue;
    FirewallProfileFacts profile;
    profile.name = p.key;
    // Exceptions count as allowed unless DoNotAllowExceptions is exactly 1.
    profile.exceptionsAllowed = IntegerOf(key.get(), "DoNotAllowExceptions") != 1u;
    if (facts.kind == FirewallPolicyKind::Xp) {
      ReadXpLists(registry, profileKey, port, program, profile);
    } else {
      for (const FirewallRule& rule : rules) {
        const RuleEffect effect = RuleLetsEngineIn(rule, port, program, p.ruleName);
        // The profile's flags are the OR over all rules, so one allowing rule is enough.
        profile.portOpen = profile.portOpen || effect.opensPort;
        profile.programAllowed = profile.programAllowed || effect.allowsProgram;
      }
    }
    facts.onProfiles.push_back(profile);
  }
  return facts;
}

}  // namespace lmr
