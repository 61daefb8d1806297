// The engine on this machine as its registry describes it: server names,
// ports, the firewall's entries and rules, and the .reg fixtures of an MSDE
// without TCP/IP and a firewall without an exception turned into findings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "database/database_stage.h"
#include "database/engine_network.h"
#include "findings/rules.h"

namespace lmr {
namespace {

// Key of a SQL Server 2000 default instance's network libraries; ProtocolList is read here and
// TcpPort under its Tcp subkey.
const char kNetLib2000[] = "SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\\SuperSocketNetLib";
// Ends in a backslash so a profile or list name appends directly.
const char kPolicy[] = "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\";
const char kProgram[] = "C:\\Program Files\\Microsoft SQL Server\\MSSQL\\Binn\\sqlservr.exe";

// ParseServerName trims spaces, drops a tcp: or np: prefix in any case, and splits host from
// instance at the backslash and from the port at the comma. The instance defaults to MSSQLSERVER,
// and a port that is not a number gives none, as "SERVER,port" shows.
TEST(ServerName, HostInstanceAndPort) {
  struct Case {
    const char* text;
    const char* host;
    const char* instance;
    // Compared against port.value_or(0), so 0 stands for no port.
    int port;  // 0: none
  } cases[] = {
      {"MYPC", "MYPC", "MSSQLSERVER", 0},
      {"(local)", "(local)", "MSSQLSERVER", 0},
      {" .\\SQLEXPRESS ", ".", "SQLEXPRESS", 0},
      {"tcp:SCHOOL-PC\\LUMARO,1500", "SCHOOL-PC", "LUMARO", 1500},
      {"TCP:10.0.0.5,1433", "10.0.0.5", "MSSQLSERVER", 1433},
      {"np:SERVER", "SERVER", "MSSQLSERVER", 0},
      {"SERVER,port", "SERVER", "MSSQLSERVER", 0},
  };
  for (const Case& c : cases) {
    const SqlServerName n = ParseServerName(c.text);
    EXPECT_EQ(n.host, c.host) << c.text;
    EXPECT_EQ(n.instance, c.instance) << c.text;
    EXPECT_EQ(n.port.value_or(0), c.port) << c.text;
  }
}

TEST(ServerName, ThisComputerByAliasOrName) {
  for (const char* host : {"", ".", "(LOCAL)", "localhost", "127.0.0.1", "school-pc", "SCHOOL-PC.school.local"}) {
    EXPECT_TRUE(NamesThisComputer(host, "SCHOOL-PC")) << host;
  }
  for (const char* host : {"DBHOST", "SCHOOL-PC2", "10.0.0.5", "SCHOOL"}) {
    EXPECT_FALSE(NamesThisComputer(host, "SCHOOL-PC")) << host;
  }
}

TEST(RegistryTexts, PortsAndFirewallEntries) {
  // Only the first comma-separated item counts, after leading spaces: " 1433,1500" gives 1433.
  EXPECT_EQ(ParsePort("1433"), std::optional<std::uint16_t>(1433));
  EXPECT_EQ(ParsePort(" 1433,1500"), std::optional<std::uint16_t>(1433));
  // 0 and values past 65535 are out of range, and any non-digit rejects the whole text.
  for (const char* bad : {"", "0", "65536", "14x3", "-1", "123456"}) EXPECT_FALSE(ParsePort(bad)) << bad;

  // The fields are port, protocol, scope, Enabled or Disabled, and a name.
  const std::optional<OpenPortEntry> open = ParseOpenPortEntry("1433:TCP:*:Enabled:SQL Server");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->port, 1433);
  EXPECT_TRUE(open->tcp && open->enabled);
  EXPECT_FALSE(ParseOpenPortEntry("1433:TCP:LocalSubNet:Disabled:SQL")->enabled);
  EXPECT_FALSE(ParseOpenPortEntry("1434:UDP:*:Enabled:Browser")->tcp);
  // An entry with only port and protocol gives no value.
  EXPECT_FALSE(ParseOpenPortEntry("1433:TCP"));

  // An authorized application counts only when the entry starts with the same program path and its
  // state is Enabled.
  EXPECT_TRUE(AuthorizedApplicationEnabled(kProgram, std::string(kProgram) + ":*:Enabled:SQL Server"));
  EXPECT_FALSE(AuthorizedApplicationEnabled(kProgram, std::string(kProgram) + ":*:Disabled:SQL Server"));
  EXPECT_FALSE(AuthorizedApplicationEnabled(kProgram, "C:\\other.exe:*:Enabled:x"));
  EXPECT_FALSE(AuthorizedApplicationEnabled("", ""));
}

// A rule counts only when it is an active, inbound Allow rule whose Profile, if it has one, is the
// one asked. It opens the port when it is TCP (protocol 6) and any LPort, single or range, covers
// 1433. It allows the program when its App is the engine's path, in any case or through
// %ProgramFiles%. A rule tied to another App does neither, even with LPort 1433.
TEST(RegistryTexts, VistaRulesLetTheEngineInByPortOrProgram) {
  struct Case {
    const char* rule;
    const char* profile;
    bool port;
    bool program;
  } cases[] = {
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=1433|Name=SQL|", "Private", true, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=1400-1500|Name=SQL|", "Domain", true, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=80|LPort=1433|Profile=Public|", "Public", true, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=1433|Profile=Domain|", "Private", false, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|App=C:\\Program Files\\Microsoft SQL Server\\MSSQL\\Binn\\SQLSERVR.EXE|",
       "Private", false, true},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|App=%ProgramFiles%\\Microsoft SQL Server\\MSSQL\\Binn\\sqlservr.exe|",
       "Public", false, true},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|App=C:\\other.exe|LPort=1433|", "Private", false, false},
      {"v2.10|Action=Allow|Active=FALSE|Dir=In|Protocol=6|LPort=1433|", "Private", false, false},
      {"v2.10|Action=Block|Active=TRUE|Dir=In|Protocol=6|LPort=1433|", "Private", false, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=Out|Protocol=6|LPort=1433|", "Private", false, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=17|LPort=1433|", "Private", false, false},
      {"v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=3389|", "Private", false, false},
  };
  for (const Case& c : cases) {
    // Each rule is judged for port 1433, kProgram and the case's profile.
    const RuleEffect e = RuleLetsEngineIn(ParseFirewallRule(c.rule), 1433, kProgram, c.profile);
    EXPECT_EQ(e.opensPort, c.port) << c.rule;
    EXPECT_EQ(e.allowsProgram, c.program) << c.rule;
  }
}

// The three layouts are a 2000 default instance under MSSQLServer and a 2000 named instance under
// Microsoft SQL Server\<name>. The third is a later one found through Instance Names\SQL, whose
// value names the key holding its settings.
TEST(EngineNetwork, EachGenerationsKeys) {
  TMemoryRegistry registry;
  registry.SetStrings(kNetLib2000, "ProtocolList", {"tcp", "np"});
  registry.SetString(std::string(kNetLib2000) + "\\Tcp", "TcpPort", "1433");
  registry.SetString("SOFTWARE\\Microsoft\\MSSQLServer\\Setup", "SQLPath", "C:\\MSSQL\\");
  // An empty ProtocolList still registers LUMARO, but with TCP/IP off.
  registry.SetStrings("SOFTWARE\\Microsoft\\Microsoft SQL Server\\LUMARO\\MSSQLServer\\SuperSocketNetLib",
                      "ProtocolList", {});
  const std::string express = "SOFTWARE\\Microsoft\\Microsoft SQL Server\\MSSQL10_50.SQLEXPRESS\\";
  registry.SetString("SOFTWARE\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL", "SQLEXPRESS",
                     "MSSQL10_50.SQLEXPRESS");
  registry.SetInteger(express + "MSSQLServer\\SuperSocketNetLib\\Tcp", "Enabled", 1);
  // With TcpPort empty, the dynamic port 49172 is the one read.
  registry.SetString(express + "MSSQLServer\\SuperSocketNetLib\\Tcp\\IPAll", "TcpPort", "");
  registry.SetString(express + "MSSQLServer\\SuperSocketNetLib\\Tcp\\IPAll", "TcpDynamicPorts", "49172");
  // SQLBinRoot has no trailing backslash and still yields C:\SQL\Binn\sqlservr.exe.
  registry.SetString(express + "Setup", "SQLBinRoot", "C:\\SQL\\Binn");

  const EngineNetworkFacts def = ReadEngineNetwork(registry, "MSSQLSERVER");
  EXPECT_TRUE(def.registered && def.sql2000 && def.tcpEnabled);
  EXPECT_EQ(def.protocols, (std::vector<std::string>{"tcp", "np"}));
  EXPECT_EQ(def.tcpPort, std::optional<std::uint16_t>(1433));
  EXPECT_EQ(def.program, "C:\\MSSQL\\Binn\\sqlservr.exe");

  const EngineNetworkFacts named = ReadEngineNetwork(registry, "LUMARO");
  EXPECT_TRUE(named.registered && named.sql2000);
  EXPECT_FALSE(named.tcpEnabled);
  EXPECT_TRUE(named.protocols.empty());

  const EngineNetworkFacts later = ReadEngineNetwork(registry, "SQLEXPRESS");
  EXPECT_TRUE(later.registered && later.tcpEnabled);
  EXPECT_FALSE(later.sql2000);
  EXPECT_EQ(later.tcpPort, std::optional<std::uint16_t>(49172));
  EXPECT_EQ(later.program, "C:\\SQL\\Binn\\sqlservr.exe");

  // An instance with none of these keys is not registered.
  EXPECT_FALSE(ReadEngineNetwork(registry, "OTHER").registered);
}

TEST(Firewall, XpListsAndVistaRulesPerProfile) {
  TMemoryRegistry xp;
  xp.SetInteger(std::string(kPolicy) + "DomainProfile", "EnableFirewall", 1);
  xp.SetInteger(std::string(kPolicy) + "StandardProfile", "EnableFirewall", 1);
  xp.SetString(std::string(kPolicy) + "DomainProfile\\GloballyOpenPorts\\List", "1433:TCP",
               "1433:TCP:*:Enabled:SQL Server");
  xp.SetString(std::string(kPolicy) + "StandardProfile\\AuthorizedApplications\\List", kProgram,
               std::string(kProgram) + ":*:Enabled:SQL Server");
  FirewallFacts f = ReadFirewall(xp, 1433, kProgram);
  EXPECT_TRUE(f.found);
  EXPECT_EQ(f.kind, FirewallPolicyKind::Xp);
  // Both XP profiles have EnableFirewall 1, so both are listed, Domain first; each takes its port
  // and program state only from its own lists.
  ASSERT_EQ(f.onProfiles.size(), 2u);
  EXPECT_TRUE(f.onProfiles[0].portOpen);
  EXPECT_FALSE(f.onProfiles[0].programAllowed);
  EXPECT_FALSE(f.onProfiles[1].portOpen);
  EXPECT_TRUE(f.onProfiles[1].programAllowed);

  TMemoryRegistry vista;
  vista.SetInteger(std::string(kPolicy) + "PublicProfile", "EnableFirewall", 1);
  // StandardProfile is off, so only PublicProfile is listed.
  vista.SetInteger(std::string(kPolicy) + "StandardProfile", "EnableFirewall", 0);
  // A rule for port 3389 with no protocol does not open 1433; the SQL rule limited to Public does.
  vista.SetString(std::string(kPolicy) + "FirewallRules", "{1}", "v2.10|Action=Allow|Active=TRUE|Dir=In|LPort=3389|");
  vista.SetString(std::string(kPolicy) + "FirewallRules", "SQL",
                  "v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=1433|Profile=Public|");
  f = ReadFirewall(vista, 1433, kProgram);
  EXPECT_EQ(f.kind, FirewallPolicyKind::Vista);
  ASSERT_EQ(f.onProfiles.size(), 1u);
  EXPECT_EQ(f.onProfiles[0].name, "PublicProfile");
  EXPECT_TRUE(f.onProfiles[0].portOpen);

  // The same rules leave port 1500 closed.
  EXPECT_FALSE(ReadFirewall(vista, 1500, kProgram).onProfiles[0].portOpen);
  TMemoryRegistry none;
  // With no firewall policy keys at all, found is false.
  EXPECT_FALSE(ReadFirewall(none, 1433, kProgram).found);
}

// Reads a whole fixture file from the LMR_REGISTRY_FIXTURES directory; a file that cannot be
// opened yields an empty string.
std::string Fixture(const char* name) {
  std::ifstream in(std::string(LMR_REGISTRY_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the first finding with the id, or null when there is none.
const Finding* Find(const std::vector<Finding>& findings, const std::string& id) {
  for (const Finding& f : findings) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// From the registry files to the findings, as the database page reads them
// for a server named by this computer's name.
TEST(LocalEngine, MsdeWithoutTcpBehindAFirewallWithoutException) {
  TMemoryRegistry registry;
  // Both .reg files go into one registry, the engine's keys beside the firewall's.
  registry.Import(Fixture("msde-tcp-off.reg"));
  registry.Import(Fixture("firewall-on-no-exception.reg"));
  RunFacts run;
  run.installation.state = StageState::Done;
  run.installation.facts.configFound = true;
  run.database.state = StageState::Done;
  InstallationResult in;
  in.ServerConfigFound = true;
  // Lowercase "school-pc" still names SCHOOL-PC, so the local registry is read.
  in.DbServer1 = "school-pc";
  ReadLocalEngine(in, registry, "SCHOOL-PC", run.database.facts);
  // engineNetwork is set only because the server names this computer.
  ASSERT_TRUE(run.database.facts.engineNetwork);
  EXPECT_EQ(run.database.facts.engineNetwork->program, kProgram);

  const std::vector<Finding> findings = EvaluateFindings(run);
  const Finding* network = Find(findings, "engine.network");
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(network->verdict, Verdict::Warning);
  // The observed text gives the instance, that TCP/IP is off, and the protocols left.
  EXPECT_EQ(network->observed, "MSSQLSERVER: TCP/IP off; protocols: np");
  EXPECT_NE(network->remedy.en.find("Server Network Utility"), std::string::npos);
  const Finding* firewall = Find(findings, "engine.firewall");
  ASSERT_NE(firewall, nullptr);
  EXPECT_EQ(firewall->verdict, Verdict::Warning);
  // Only StandardProfile is reported on, and port 1433 is closed there.
  EXPECT_EQ(firewall->observed, "on (StandardProfile); port 1433 closed");
  // The remedy offers both ways in: opening TCP port 1433 and allowing kProgram.
  EXPECT_NE(firewall->remedy.en.find("netsh firewall add portopening protocol=TCP port=1433"), std::string::npos);
  EXPECT_NE(firewall->remedy.en.find(std::string("allowedprogram program=\"") + kProgram), std::string::npos);

  DatabaseFacts elsewhere;
  // For another host with an instance, engineNetwork stays empty and otherComputer keeps only the
  // host, DBHOST.
  in.DbServer1 = "DBHOST\\LUMARO";
  ReadLocalEngine(in, registry, "SCHOOL-PC", elsewhere);
  EXPECT_FALSE(elsewhere.engineNetwork);
  EXPECT_EQ(elsewhere.otherComputer, "DBHOST");
}

}  // namespace
}  // namespace lmr
