/*
 * Builds one RunFacts in which all five stages are Done and every fact is one the rules accept.
 * The exit, summary and page tests copy it and change a single field to reach one particular
 * verdict.
 */
#pragma once
// A run on a machine where everything is in order, for tests to spoil one fact at a time.
#include "findings/facts.h"

namespace lmr {

inline RunFacts HealthyRun() {
  RunFacts r;
  r.system.state = StageState::Done;
  SystemFacts& s = r.system.facts;
  s.time = "12.12 2026 23:40:05:120";
  s.computer = "SCHOOL-PC";
  s.user = "admin";
  s.versionText = "Windows NT 10.0 ";
  // Given by position: product name, edition, release, major and minor version, build and the
  // 64-bit flag, in the same order the display-name test reads them.
  s.windows = WindowsFacts{"Windows 10 Pro", "Professional", "22H2", 10, 0, 19045, true};
  s.cpu = "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz";
  s.totalPhysBytes = 8ull * 1024 * 1024 * 1024;
  s.drives = std::vector<DriveFacts>{{"C:\\", 100000, 50000, true}, {"D:\\", 200000, 150000, true}};

  r.engine.state = StageState::Done;
  // Positional engine facts. The tests flip autoStart, running and state by name, and these values
  // are the ones that raise no finding.
  r.engine.facts = {
      true, true, std::string("Running"), true, std::string("Mixed"), true, std::string("Cyrillic_General_CI_AS")};

  r.installation.state = StageState::Done;
  InstallFacts& i = r.installation.facts;
  i.server = FolderFacts{"C:\\Lumaro\\Server", true};
  i.client = FolderFacts{"C:\\Lumaro\\Client", true};
  i.configFound = true;
  i.dbName1 = "LumaroTav";
  i.dbName5 = "LumaroSchool";
  i.dbName4 = "LumaroSearch";
  i.tavContent = ContentFacts{"D:\\Content", true, 50ull * 1024 * 1024 * 1024};
  i.schoolContent = ContentFacts{"E:\\School", true, 20ull * 1024 * 1024 * 1024};
  i.mediaControl = MediaControlState::Registered;
  i.mediaControlPath = "C:\\Lumaro\\Client\\axTavMedia.ocx";

  r.database.state = StageState::Done;
  DatabaseFacts& d = r.database.facts;
  d.master = CheckOutcome{true, ""};
  // One slot per database name set in the installation facts above, keyed by the same slot
  // numbers, each marked as existing. The page test turns slot 0's exists flag off to produce a
  // missing-database finding.
  for (const auto& [slot, name] : {std::pair{"1", "LumaroTav"}, {"5", "LumaroSchool"}, {"4", "LumaroSearch"}}) {
    d.slots.push_back({slot, name, true, CheckOutcome{true, ""}, true});
  }
  for (const char* kind : {"Func", "Proc", "Table"}) {
    // All three object lists are Compared. The page tests switch the first one to NoReferenceList
    // to get a not-checked finding.
    d.objects.push_back({kind, ObjectListState::Compared, "", 0, {}});
  }
  d.version = QueryAnswer<ServerVersionFacts>{ServerVersionFacts{"8.00.2039", "SP4", "Desktop Engine"}, ""};
  // The health rows follow the same three names in order, and the page tests reach them as
  // health[1] and health[2].
  for (const char* name : {"LumaroTav", "LumaroSchool", "LumaroSearch"}) {
    DatabaseHealthFacts h;
    h.name = name;
    h.status = QueryAnswer<DatabaseStatusFacts>{DatabaseStatusFacts{"ONLINE", "SIMPLE"}, ""};
    h.files = QueryAnswer<DatabaseFilesFacts>{DatabaseFilesFacts{64000, 2000}, ""};  // 500 MiB, log 15 MiB
    h.backups = QueryAnswer<BackupFacts>{BackupFacts{20, "2026-12-12 03:00", std::nullopt, ""}, ""};
    d.health.push_back(h);
  }
  d.server = "SCHOOL-PC";
  EngineNetworkFacts network;
  network.instance = "MSSQLSERVER";
  network.registered = true;
  network.protocols = {"tcp", "np"};
  network.tcpEnabled = true;
  network.tcpPort = 1433;
  network.program = "C:\\Program Files\\Microsoft SQL Server\\MSSQL\\Binn\\sqlservr.exe";
  d.engineNetwork = network;
  FirewallFacts firewall;
  firewall.found = true;
  firewall.onProfiles = {FirewallProfileFacts{"StandardProfile", true, true, false}};
  d.firewall = firewall;

  r.network.state = StageState::Done;
  NetworkFacts& n = r.network.facts;
  // One open port and one closed. The summary test expects net.ports from this sample to come out
  // as info.
  n.ports = std::vector<PortFacts>{{42424, true}, {42425, false}};
  n.admin = true;
  n.elevated = true;
  n.networkPresent = true;
  n.internet = true;
  n.internetKind = "LAN";
  // No proxy in use and the online service reachable. The exit test spoils the online state, and
  // its engine-not-running case resets both.
  n.proxy = ProxyFacts{false, "", 0, "", false, "http://online.lumaro.example/ol/"};
  n.online = OnlineFacts{OnlineState::Reachable, "http://online.lumaro.example/ol/", ""};
  return r;
}

}  // namespace lmr
