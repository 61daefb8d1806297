// The way to a database server against real peers on loopback, and what a
// failed connection's finding then says: a port with no listener, a
// listener that never answers, a name that does not resolve, SQL Server
// Browser stand-ins that answer and that stay silent, a client alias, and
// the TDS stand-in refusing logins with the server's own error numbers,
// through unixODBC + FreeTDS.
#include "database/server_reach.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/sockets/tcp_connect.h"
#include "common/text/text1251.h"
#include "database/bounded_connection.h"
#include "database/connection_string.h"
#include "database/database_stage.h"
#include "database/odbc_connection.h"
#include "database/server_name.h"
#include "findings/login_cause.h"
#include "findings/rules.h"
#include "loopback_server.h"
#include "misbehaving_peer_process.h"
#include "scripted_prompt.h"
#include "stage/fake_progress_list.h"
#include "stage/page_captions.h"
#include "tds_standin_process.h"

namespace lmr {
namespace {

using test::StandinDatabase;
using test::StandinFixture;
using test::TdsStandin;

// A SQL Server Browser stand-in (tools/browser_standin), stopped by its PID.
class BrowserStandin {
 public:
  BrowserStandin(const std::string& dir, const std::vector<std::string>& args)
      : dir_(std::filesystem::absolute(dir).string()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::vector<std::string> all = {LMR_BROWSER_STANDIN,  "--port-file", dir_ + "/port", "--lifetime", "120", "--log",
                                    dir_ + "/browser.log"};
    all.insert(all.end(), args.begin(), args.end());
    process_.Start("browser stand-in", all, dir_ + "/port");
  }
  std::uint16_t Port() const { return static_cast<std::uint16_t>(process_.Port()); }
  // The tool writes its log file here; the test checks it afterwards to see which questions were
  // heard and answered.
  std::string Log() const { return test::ReadAll(dir_ + "/browser.log"); }

 private:
  std::string dir_;
  test::ToolProcess process_;
};

// Short bounds, so that a silent peer costs the test little.
ReachOptions Short(std::uint16_t browserPort = kSqlBrowserPort) {
  // 700 ms for each bound. The same figure appears in the expected wording and in boundMs of the
  // cases that wait out a bound.
  ReachOptions o;
  o.browserMs = 700;
  o.connectMs = 700;
  o.preloginMs = 700;
  o.browserPort = browserPort;
  return o;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A free loopback UDP port nobody answers on.
std::uint16_t FreeUdpPort() {
  // The socket is bound to find a free loopback port and then closed, so nothing answers there. A
  // browser question sent to it is refused, as the "no browser at all" case expects.
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

TEST(ProbeServer, EachPeerGivesItsCauseWithinItsBound) {
  TdsStandin standin("reach_standin", StandinFixture("", {{"School", "Lumaro"}}));
  test::MisbehavingPeer silent("reach_silent", "silent");
  // The TdsStandin's server text is "host,port"; the port is what follows the comma.
  const std::string standinPort = standin.Server().substr(standin.Server().find(',') + 1);
  // The browser answers for LMR with the TdsStandin's port, and for NOTCP with no TCP port at all.
  BrowserStandin browser("reach_browser",
                         {"--mode", "answer", "--instance", "LMR=" + standinPort, "--instance", "NOTCP=-"});
  BrowserStandin quiet("reach_browser_quiet", {"--mode", "silent"});
  // A listener whose queue is full drops the next handshake: a host that does not answer.
  int fullPort = 0;
  const loopback::TSocket full = loopback::Listen(fullPort);
  std::vector<TcpConnectResult> queued;
  // Connects until one times out, at most 8. The first time-out shows the queue is full. Keeping
  // the results in `queued` keeps those connections open, so the queue stays full for every case.
  for (int n = 0; n < 8; ++n) {
    TcpConnectResult r = ConnectTcp("127.0.0.1", fullPort, 300);
    if (r.timedOut) break;
    queued.push_back(std::move(r));
  }
  TMemoryRegistry registry;
  // SCHOOLSRV is an alias over TCP to the TdsStandin's port. PIPESRV is an alias over named pipes,
  // which the probe cannot follow.
  registry.SetString(kClientAliasKey, "SCHOOLSRV", "DBMSSOCN,127.0.0.1," + standinPort);
  registry.SetString(kClientAliasKey, "PIPESRV", "DBNMPNTW,\\\\PIPESRV\\pipe\\sql\\query");
  const struct {
    const char* what;
    std::string server;
    std::uint16_t browserPort;
    ReachCause cause;
    std::uint32_t boundMs;
    std::string chainWord;
  } cases[] = {
      {"no listener", TdsStandin::Unreachable(), kSqlBrowserPort, ReachCause::TcpRefused, 0, "refused"},
      {"a listener that never answers", "127.0.0.1," + std::to_string(silent.Port()), kSqlBrowserPort,
       ReachCause::PreloginSilent, 700, "no answer to PRELOGIN within 700 ms"},
      {"a host that does not answer", "127.0.0.1," + std::to_string(fullPort), kSqlBrowserPort, ReachCause::TcpSilent,
       700, "no answer within 700 ms"},
      {"a name that does not resolve", "lmr-school-server.invalid", kSqlBrowserPort, ReachCause::NotResolved, 0,
       "does not resolve"},
      {"SQL Server 2000 SP4", standin.Server(), kSqlBrowserPort, ReachCause::Reached, 0,
       "SQL Server 8.0.2039 (SQL Server 2000)"},
      {"an instance the browser names", "127.0.0.1\\lmr", browser.Port(), ReachCause::Reached, 0,
       "TCP " + standinPort + " (from the SQL Server Browser)"},
      {"an instance without TCP/IP", "127.0.0.1\\NOTCP", browser.Port(), ReachCause::InstanceNoTcp, 0,
       "has no TCP port"},
      {"an instance the browser does not know", "127.0.0.1\\OTHER", browser.Port(), ReachCause::BrowserSilent, 700,
       "no answer from the SQL Server Browser within 700 ms"},
      {"a silent browser", "127.0.0.1\\LMR", quiet.Port(), ReachCause::BrowserSilent, 700, "UDP 1434: no answer"},
      {"no browser at all", "127.0.0.1\\LMR", FreeUdpPort(), ReachCause::BrowserRefused, 0, "refused"},
      {"a client alias", "SCHOOLSRV", kSqlBrowserPort, ReachCause::Reached, 0, "(client alias)"},
      {"an alias over named pipes", "PIPESRV", kSqlBrowserPort, ReachCause::NotTcp, 0, "DBNMPNTW"},
      {"a port that is no number", "127.0.0.1,14x3", kSqlBrowserPort, ReachCause::NoServerName, 0, "14x3"},
  };
  // Each case must finish within 5 s. boundMs is 700 for the cases that wait out a bound and 0 for
  // the rest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const ReachFacts f = ProbeServer(c.server, registry, Short(c.browserPort));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(c.cause));
    EXPECT_EQ(f.boundMs, c.boundMs);
    // A RunFacts in which only the database stage has run and holds this one probe, so the
    // findings speak of nothing else.
    RunFacts run;
    run.database.state = StageState::Done;
    run.database.facts.reach = {f};
    const std::vector<Finding> findings = EvaluateFindings(run);
    const Finding* found = nullptr;
    for (const Finding& finding : findings) {
      // rfind at position 0 is a prefix test. If several findings start with "db.reach.", the last
      // one is kept.
      if (finding.id.rfind("db.reach.", 0) == 0) found = &finding;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->verdict, c.cause == ReachCause::Reached ? Verdict::Ok : Verdict::Error);
    // The expected word may appear in either the observed text or the reason, so both are searched
    // together.
    EXPECT_NE((found->observed + found->reason).find(c.chainWord), std::string::npos)
        << found->observed << " | " << found->reason;
  }
  // Only the full listener is closed here; the queued connections close when `queued` leaves
  // scope. The log checks confirm each peer was actually contacted.
  loopback::CloseSocket(full);
  EXPECT_NE(silent.Log().find("accepted"), std::string::npos);
  EXPECT_NE(quiet.Log().find("question"), std::string::npos);
  EXPECT_NE(browser.Log().find("answered"), std::string::npos);
}

// The server's refusals through the real driver: each record once, with its
// SQLSTATE and number, and the number naming the cause.
TEST(OdbcConnection, RefusalsKeepTheServersErrorNumbers) {
  const struct {
    const char* what;
    std::string faults;
    const char* login;
    const char* password;
    const char* database;
    int number;
    LoginCause cause;
  } cases[] = {
      {"wrong password", "{}", "Lumaro", "nope", "School", 18456, LoginCause::LoginRefused},
      {"Windows logins only", R"({"windows_logins_only": true})", "SA", "", "Master", 18452,
       LoginCause::WindowsLoginsOnly},
      {"login disabled", R"({"disabled_logins": ["Lumaro"]})", "Lumaro", "Brevanto", "School", 18470,
       LoginCause::LoginDisabled},
      {"database not open to the login", "{}", "Lumaro", "Brevanto", "Others", 4060, LoginCause::DatabaseUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Others is owned by sa, so the test login cannot open it, which gives error 4060.
    TdsStandin standin("odbc_numbers", StandinFixture("", {{"School", "Lumaro"}, {"Others", "sa"}}, c.faults));
    auto connection = CreateOdbcConnection();
    connection->SetConnectionString(BuildConnectionString({c.password, c.login, c.database, standin.Server()}));
    try {
      connection->Open();
      ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
      CheckOutcome o{false, e.what()};
      bool numbered = false;
      // Every record must carry a 5-character SQLSTATE. At least one must have the expected native
      // number. No record may repeat an earlier one in number, text and SQLSTATE, which is checked
      // pairwise against all earlier records.
      for (std::size_t i = 0; i < e.Records().size(); ++i) {
        const DbDiagnostic& d = e.Records()[i];
        EXPECT_EQ(d.sqlState.size(), 5u) << d.text;
        numbered = numbered || d.native == c.number;
        for (std::size_t j = 0; j < i; ++j) {
          const DbDiagnostic& earlier = e.Records()[j];
          EXPECT_FALSE(earlier.native == d.native && earlier.text == d.text && earlier.sqlState == d.sqlState)
              << "a record twice: " << d.text;
        }
        // The records are copied into a CheckOutcome so that LoginCauseOf can classify them as the
        // stage would.
        o.records.push_back({d.sqlState, d.native, d.text});
      }
      EXPECT_TRUE(numbered) << e.what();
      EXPECT_EQ(LoginCauseOf(o), c.cause) << RecordsText(o.records);
    }
  }
  // Against a port with no listener, the driver's records must classify as Unreached.
  auto nowhere = CreateOdbcConnection();
  nowhere->SetConnectionString(BuildConnectionString({"", "SA", "Master", TdsStandin::Unreachable()}));
  try {
    nowhere->Open();
    ADD_FAILURE() << "opened";
  } catch (const DbError& e) {
    CheckOutcome o{false, e.what()};
    for (const DbDiagnostic& d : e.Records()) o.records.push_back({d.sqlState, d.native, d.text});
    EXPECT_EQ(LoginCauseOf(o), LoginCause::Unreached) << RecordsText(o.records);
  }
}

InstallationResult Slots(const std::string& server) {
  InstallationResult r;
  r.ServerConfigFound = true;
  // Slots 1, 5 and 4 all point at the same server, with database names Tav, School and Search.
  r.DbServer1 = r.DbServer5 = r.DbServer4 = server;
  r.DbName1 = "Tav";
  r.DbName5 = "School";
  r.DbName4 = "Search";
  return r;
}

struct StageFindings {
  DatabaseFacts facts;
  std::vector<Finding> findings;
  // Returns the first finding with this id, or nullptr. The pointer stays valid only while this
  // StageFindings and its vector are unchanged.
  const Finding* Find(const std::string& id) const {
    for (const Finding& f : findings) {
      if (f.id == id) return &f;
    }
    return nullptr;
  }
};

StageFindings RunStage(const InstallationResult& slots, const std::vector<std::optional<std::string>>& answers) {
  StageFindings out;
  test::FakeProgressList list;
  FillProgressList(list, DatabaseStepCaptions());
  // current starts at -1, before the first step, and ProgressSteps advances it over the captions
  // filled into the list.
  int current = -1;
  test::ScriptedPrompt prompt(answers);
  std::unique_ptr<DbConnection> product;
  {
    TTavXMLLogProvider writer("reach.xml");
    ProgressSteps steps(list, "Complete", current);
    StageHost host{writer, steps, [](std::uint32_t) {}};
    TMemoryRegistry registry;
    // The probe closure captures the empty registry by reference and is used only inside this
    // block, where the registry lives. `product` receives the connection the stage keeps.
    RunDatabaseStage(host, true, slots, &CreateBoundedOdbcConnection, prompt, product, out.facts,
                     [&](const std::string& server) { return ProbeServer(server, registry, Short()); });
  }
  RunFacts run;
  // Earlier stages are marked done with the engine running and the same three database names, so
  // the findings depend only on the database stage's facts.
  run.engine.state = run.installation.state = run.database.state = StageState::Done;
  run.engine.facts.installed = run.engine.facts.running = true;
  run.installation.facts.configFound = true;
  run.installation.facts.dbName1 = "Tav";
  run.installation.facts.dbName5 = "School";
  run.installation.facts.dbName4 = "Search";
  run.database.facts = out.facts;
  out.findings = EvaluateFindings(run);
  return out;
}

// The stage probes the way only to a server it did not reach, once, and the
// findings name the cause.
TEST(RunDatabaseStage, AServerNotReachedIsProbedAndItsCauseNamed) {
  TdsStandin standin("reach_stage",
                     StandinFixture("", {{"Tav", "Lumaro"}, {"School", "Lumaro"}, {"Search", "Lumaro"}}));
  InstallationResult slots = Slots(standin.Server());
  const std::string refusing = TdsStandin::Unreachable();
  // Only School's slot points at a port with no listener; Tav and Search still reach the
  // TdsStandin.
  slots.DbServer5 = refusing;
  // The reference lists are there: the connection is the cause.
  for (const char* kind : {"Func", "Proc", "Table"}) test::WriteAll(std::string("DBObjects_") + kind + ".txt", "");
  StageFindings r = RunStage(slots, {});
  // Exactly one probe, because only the server that was not reached is probed, and only once.
  ASSERT_EQ(r.facts.reach.size(), 1u);
  EXPECT_EQ(r.facts.reach[0].server, refusing);
  // The id is "db.reach." followed by host and port joined by "_" instead of the comma.
  const std::string id = "db.reach.127.0.0.1_" + refusing.substr(refusing.find(',') + 1);
  const Finding* reach = r.Find(id);
  ASSERT_NE(reach, nullptr) << id;
  EXPECT_EQ(reach->verdict, Verdict::Error);
  EXPECT_NE(reach->reason.find("refused"), std::string::npos) << reach->reason;
  const Finding* connect = r.Find("db.connect.School");
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->verdict, Verdict::Error);
  // The connect finding's reason carries both the probe's chain for the given port and the
  // driver's own message. Its remedy leaves out sp_change_users_login, since no login was ever
  // attempted.
  EXPECT_NE(connect->reason.find("TCP " + refusing.substr(refusing.find(',') + 1) + " (given): refused"),
            std::string::npos)
      << connect->reason;
  EXPECT_NE(connect->reason.find("Unable to connect"), std::string::npos) << connect->reason;
  EXPECT_EQ(connect->remedy.en.find("sp_change_users_login"), std::string::npos) << connect->remedy.en;
  EXPECT_NE(connect->route.find("refused"), std::string::npos) << connect->route;
  const Finding* objects = r.Find("db.objects.table");
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->verdict, Verdict::NotChecked);
  // The object check is NotChecked and points at the connect finding, with no remedy about the
  // reference lists written above.
  EXPECT_NE(objects->reason.find("see db.connect.School"), std::string::npos) << objects->reason;
  EXPECT_EQ(objects->remedy.en.find("DBObjects_"), std::string::npos) << objects->remedy.en;
  EXPECT_EQ(r.Find("db.connect.Tav")->verdict, Verdict::Ok);
}

// SA's password is right, and the engine takes Windows logins only: no
// probe (the server answered), the cause and its remedy from error 18452.
TEST(RunDatabaseStage, WindowsLoginsOnlyIsToldByItsNumber) {
  TdsStandin standin("reach_windows_only",
                     StandinFixture("", {{"Tav", "Lumaro"}, {"School", "Lumaro"}, {"Search", "Lumaro"}},
                                    R"({"windows_logins_only": true})"));
  // One scripted answer, std::nullopt, for the prompt.
  StageFindings r = RunStage(Slots(standin.Server()), {std::nullopt});
  // The server answered the login with a refusal, so nothing is probed.
  EXPECT_TRUE(r.facts.reach.empty());
  const Finding* master = r.Find("db.master");
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->verdict, Verdict::Error);
  EXPECT_NE(master->reason.find("Windows logins only"), std::string::npos) << master->reason;
  EXPECT_NE(master->reason.find("18452"), std::string::npos) << master->reason;
  EXPECT_NE(master->remedy.en.find("mixed mode"), std::string::npos) << master->remedy.en;
  // The remedy is mixed-mode logins, with no advice about firewalls, since the server was reached.
  EXPECT_EQ(master->remedy.en.find("firewall"), std::string::npos) << master->remedy.en;
}

}  // namespace
}  // namespace lmr
