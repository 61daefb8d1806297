// A failed connection's finding: the cause told apart by the server's error
// number or by the probed way to the server, with the remedy for that cause
// alone; the db.reach finding; and the checks that waited for the
// connection naming the finding that holds the cause.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "findings/login_cause.h"
#include "findings/rules.h"
#include "findings/summary_page.h"
#include "findings/run_summary.h"
#include "run_facts_samples.h"

namespace lmr {
namespace {

// Returns the first finding whose id matches, or nullptr. The pointer points into the vector
// passed in, so it holds only while that vector lives, which is why each test keeps `findings` as
// a named local.
const Finding* Find(const std::vector<Finding>& findings, const std::string& id) {
  for (const Finding& f : findings) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// Builds a failed check outcome for the given server, carrying the driver records that the cause
// is read from. The message text is the same in every case, so only the records and the server can
// steer the finding.
CheckOutcome Refused(const std::string& server, std::vector<DriverRecord> records) {
  CheckOutcome c{false, "the driver's text"};
  c.server = server;
  c.records = std::move(records);
  return c;
}

// FreeTDS's own records for a server it could not reach.
std::vector<DriverRecord> Unreachable() {
  // Two records as the driver gives them when nothing answered. Their numbers match none of the
  // login error numbers, so LoginCauseOf classes them as Unreached, as the second test checks.
  return {{"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"},
          {"08S01", 20009, "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"}};
}

ReachFacts Reach(const std::string& server, ReachCause cause, std::uint32_t boundMs = 0) {
  ReachFacts f;
  f.server = server;
  f.host = server;
  f.addresses = {"10.0.0.5"};
  f.port = 1433;
  f.cause = cause;
  f.boundMs = boundMs;
  return f;
}

// Gives slot "5" the failed outcome, which the cases expect as db.connect.LumaroSchool. It also
// marks all three object lists as having no connection, so the object checks have a failure to
// wait on and point back to.
void SlotFiveFails(RunFacts& r, CheckOutcome c) {
  for (DatabaseSlotFacts& s : r.database.facts.slots) {
    if (s.slot == "5") s.connect = std::move(c);
  }
  r.database.facts.objects = {{"Func", ObjectListState::NoConnection, "", 0, {}},
                              {"Proc", ObjectListState::NoConnection, "", 0, {}},
                              {"Table", ObjectListState::NoConnection, "", 0, {}}};
}

// Describes one spoiled run and what its finding must say. spoil turns the healthy run into the
// failing one and id selects the finding. reasonWord is searched for in observed and reason joined
// together, so it may sit in either.
struct CauseCase {
  const char* what;
  std::function<void(RunFacts&)> spoil;
  const char* id;
  Verdict verdict;
  const char* reasonWord;
  const char* remedyWord;    // in the English remedy
  const char* remedyWordRu;  // in the Russian remedy
  const char* unrelated;     // must not be in the English remedy
};

// Each case starts from HealthyRun, so exactly one cause is present. The unrelated word shows that
// the remedy for one cause does not carry the advice for another: a refused login must say nothing
// of the firewall.
TEST(ConnectionCauses, EachCauseHasItsReasonAndItsOwnRemedy) {
  // clang-format off
  const CauseCase cases[] = {
      {"login refused", [](RunFacts& r) {
         // 18456 alone is classed as LoginRefused, so the remedy names sp_change_users_login and
         // leaves the network alone.
         SlotFiveFails(r, Refused("SCHOOLSRV", {{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'Lumaro'."}}));
       }, "db.connect.LumaroSchool", Verdict::Error, "18456", "sp_change_users_login", "sp_change_users_login",
       "firewall"},
      {"Windows logins only", [](RunFacts& r) {
         // Here the master check fails, not slot 5, so the finding is db.master, and 18452 makes
         // the cause Windows logins only.
         r.database.facts.master = Refused("localhost", {{"28000", 18452, "Login failed for user 'SA'. Reason: Not "
                                                                           "associated with a trusted SQL Server connection."}});
       }, "db.master", Verdict::Error, "Windows logins only", "Enterprise Manager", "смешанный режим",
       "sp_change_users_login"},
      {"SA password refused", [](RunFacts& r) {
         r.database.facts.master = Refused("localhost", {{"28000", 18456, "Login failed for user 'SA'."}});
       }, "db.master", Verdict::Error, "refused the SA password", "sp_password", "пароль SA", "firewall"},
      {"login disabled", [](RunFacts& r) {
         SlotFiveFails(r, Refused("SCHOOLSRV", {{"28000", 18470, "Login failed for user 'Lumaro'. Reason: The account is disabled."}}));
       }, "db.connect.LumaroSchool", Verdict::Error, "disabled", "ALTER LOGIN [Lumaro] ENABLE", "ALTER LOGIN",
       "firewall"},
      {"database cannot be opened", [](RunFacts& r) {
         // 4060 comes before 18456 here. The second test shows that either order yields
         // DatabaseUnavailable, so the reason quotes error 4060 rather than the login refusal.
         SlotFiveFails(r, Refused("SCHOOLSRV", {{"42000", 4060, "Cannot open database requested in login 'LumaroSchool'. Login fails."},
                                                {"28000", 18456, "Login failed for user 'Lumaro'."}}));
       }, "db.connect.LumaroSchool", Verdict::Error, "error 4060", "online", "доступ", "firewall"},
      {"TCP refused", [](RunFacts& r) {
         SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
         // The driver records alone only say the server was not reached. The probe result adds
         // why, and its text "TCP 1433 (default): refused" lands in the connect finding.
         r.database.facts.reach = {Reach("SCHOOLSRV", ReachCause::TcpRefused)};
         // clang-format on
       },
       "db.connect.LumaroSchool", Verdict::Error, "TCP 1433 (default): refused", "TCP/IP", "TCP/IP", "login"},
      {"TCP silent",
       [](RunFacts& r) {
         SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
         r.database.facts.reach = {Reach("SCHOOLSRV", ReachCause::TcpSilent, 3000)};
       },
       "db.connect.LumaroSchool", Verdict::Error, "no answer within 3 s", "netsh advfirewall", "netsh firewall",
       "sp_change_users_login"},
      {"the reach finding",
       [](RunFacts& r) {
         // Same facts as the case before, but now the probe's own finding is checked, keyed by
         // server name, with its observed text starting with "not reachable".
         SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
         r.database.facts.reach = {Reach("SCHOOLSRV", ReachCause::TcpSilent, 3000)};
       },
       "db.reach.SCHOOLSRV", Verdict::Error, "not reachable: TCP 1433 (default): no answer within 3 s", "1433", "1433",
       "login"},
      {"name does not resolve",
       [](RunFacts& r) {
         SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
         ReachFacts f = Reach("SCHOOLSRV", ReachCause::NotResolved);
         // A name that does not resolve has no addresses, so the route has none to show.
         f.addresses.clear();
         r.database.facts.reach = {f};
       },
       "db.reach.SCHOOLSRV", Verdict::Error, "does not resolve", "hosts", "hosts", "firewall"},
      {"browser silent",
       [](RunFacts& r) {
         // A named instance: the finding id turns the backslash into an underscore. Port 0 means
         // no fixed port, so the probe asks on UDP 1434 instead. No slot is spoiled, so this
         // finding comes from the probe alone.
         ReachFacts f = Reach("SCHOOLSRV\\SQLEXPRESS", ReachCause::BrowserSilent, 2000);
         f.instance = "SQLEXPRESS";
         f.host = "SCHOOLSRV";
         f.port = 0;
         r.database.facts.reach = {f};
       },
       "db.reach.SCHOOLSRV_SQLEXPRESS", Verdict::Error, "UDP 1434: no answer", "SQL Server Browser",
       "SQL Server Browser", "sp_change_users_login"},
      {"accepted, no PRELOGIN answer",
       [](RunFacts& r) { r.database.facts.reach = {Reach("SCHOOLSRV", ReachCause::PreloginSilent, 3000)}; },
       "db.reach.SCHOOLSRV", Verdict::Error, "no answer to PRELOGIN within 3 s", "ERRORLOG", "ERRORLOG", "firewall"},
      {"not SQL Server",
       [](RunFacts& r) {
         ReachFacts f = Reach("SCHOOLSRV", ReachCause::NotSqlServer);
         f.detail = "its answer is not a TDS PRELOGIN answer";
         r.database.facts.reach = {f};
       },
       "db.reach.SCHOOLSRV", Verdict::Error, "something that is not SQL Server answers", "port", "порт", "login"},
      {"reached",
       [](RunFacts& r) {
         // A reached server gets Ok, with the version named along with its generation. The empty
         // remedy words match at position 0, and the empty unrelated word skips that check.
         ReachFacts f = Reach("SCHOOLSRV", ReachCause::Reached);
         f.version = "8.0.2039";
         r.database.facts.reach = {f};
       },
       "db.reach.SCHOOLSRV", Verdict::Ok, "SQL Server 8.0.2039 (SQL Server 2000)", "", "", ""},
      {"objects wait for the product database",
       [](RunFacts& r) {
         // With slot 5 unreachable, the object lists hold NoConnection. db.objects.table then
         // waits and names the connect finding instead of reporting objects as missing.
         SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
         r.database.facts.reach = {Reach("SCHOOLSRV", ReachCause::TcpRefused)};
       },
       "db.objects.table", Verdict::NotChecked, "the product database did not answer: see db.connect.LumaroSchool",
       "run the wizard again", "запустите мастер снова", "DBObjects_"},
      {"the proxy settings wait for it too",
       [](RunFacts& r) {
         SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
         // The network stage itself failed and read no proxy settings, and its online facts carry
         // the database's failure text. net.proxy must point at the connect finding rather than
         // report a proxy fault.
         r.network.state = StageState::Error;
         r.network.facts.proxy.reset();
         r.network.facts.online =
             OnlineFacts{OnlineState::SettingsUnreadable, "", "The database server did not answer"};
       },
       "net.proxy", Verdict::NotChecked, "the product database did not answer: see db.connect.LumaroSchool",
       "run the wizard again", "запустите мастер снова", "proxy"},
      {"refused login: the product database did not open",
       [](RunFacts& r) {
         SlotFiveFails(r, Refused("SCHOOLSRV", {{"42000", 18456, "Login failed for user 'Lumaro'."}}));
         // A refused login, rather than an unreachable server, changes the wording from "did not
         // answer" to "did not open".
         r.network.facts.online = OnlineFacts{OnlineState::SettingsUnreadable, "", "Login failed"};
       },
       "online.service", Verdict::NotChecked, "the product database did not open: see db.connect.LumaroSchool",
       "run the wizard again", "запустите мастер снова", "proxy"},
      {"the stage ended at SA's login",
       [](RunFacts& r) {
         // Cleared database facts leave no slots at all. The only failure left to point at is
         // master's SA login, so the online check names db.master.
         r.database.facts = {};
         r.database.facts.master = Refused("localhost", {{"28000", 18456, "Login failed for user 'SA'."}});
         r.network.facts.proxy.reset();
         r.network.facts.online.reset();
         r.network.facts.onlineSkippedBecause = "the database stage left no connection to the product database";
       },
       "online.service", Verdict::NotChecked, "as the login to master as SA failed: see db.master",
       "run the wizard again", "запустите мастер снова", "proxy"},
  };
  // SCOPED_TRACE tags every failure below with the case name, since all cases share one loop.
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunFacts r = HealthyRun();
    c.spoil(r);
    const std::vector<Finding> findings = EvaluateFindings(r);
    const Finding* f = Find(findings, c.id);
    // ASSERT returns from the whole test function, so a missing finding ends the loop at that
    // case; the id is printed to show which one.
    ASSERT_NE(f, nullptr) << c.id;
    // Verdicts are compared through VerdictName, so a mismatch prints readable names.
    EXPECT_EQ(VerdictName(f->verdict), std::string(VerdictName(c.verdict)));
    EXPECT_NE((f->observed + " | " + f->reason).find(c.reasonWord), std::string::npos)
        << f->observed << " | " << f->reason;
    EXPECT_NE(f->remedy.en.find(c.remedyWord), std::string::npos) << f->remedy.en;
    EXPECT_NE(f->remedy.ru.find(c.remedyWordRu), std::string::npos) << f->remedy.ru;
    // An empty unrelated word skips this check, since find with an empty string would match at 0
    // and fail it.
    if (*c.unrelated) EXPECT_EQ(f->remedy.en.find(c.unrelated), std::string::npos) << f->remedy.en;
    // No reason may fall back on the phrase "did not end"; each must name the cause itself.
    EXPECT_EQ(f->reason.find("did not end"), std::string::npos) << f->reason;
  }
}

TEST(ConnectionCauses, TheServerErrorNumberDecidesTheCause) {
  const struct {
    std::vector<int> numbers;
    LoginCause cause;
  } cases[] = {
      {{18456}, LoginCause::LoginRefused},
      {{18452}, LoginCause::WindowsLoginsOnly},
      {{18470}, LoginCause::LoginDisabled},
      {{4060, 18456}, LoginCause::DatabaseUnavailable},
      {{18456, 4060}, LoginCause::DatabaseUnavailable},
      {{229}, LoginCause::ServerRefused},
  };
  for (const auto& c : cases) {
    CheckOutcome o{false, ""};
    // Every record gets SQLSTATE 42000 and the same text, so the server's error numbers alone
    // decide the cause; 229 yields ServerRefused.
    for (int n : c.numbers) o.records.push_back({"42000", n, "text"});
    // The message prints the first number, which tells the two 4060 cases apart: one starts with
    // 4060, the other with 18456.
    EXPECT_EQ(LoginCauseOf(o), c.cause) << c.numbers.front();
  }
  CheckOutcome unreached = Refused("S", Unreachable());
  EXPECT_EQ(LoginCauseOf(unreached), LoginCause::Unreached);
  // With no records at all the cause is Unknown. Setting noAnswer on that same empty outcome then
  // gives NoAnswer.
  unreached.records.clear();
  EXPECT_EQ(LoginCauseOf(unreached), LoginCause::Unknown);
  unreached.noAnswer = true;
  EXPECT_EQ(LoginCauseOf(unreached), LoginCause::NoAnswer);
}

// The tool and the command follow the engine's generation and the server
// machine's Windows: known only for a local server or a version that answered.
TEST(ConnectionCauses, RemediesNameTheToolsOfTheEnginesGeneration) {
  RunFacts r = HealthyRun();
  // Only a local server can use this machine's Windows version. Here it makes the remedy use
  // "netsh firewall" rather than advfirewall.
  r.system.facts.windows->major = 5;
  r.system.facts.windows->minor = 1;
  ReachFacts local = Reach("(local)", ReachCause::TcpSilent, 3000);
  local.local = true;
  // A remote server whose version answered: 9.0 selects SQL Server Configuration Manager alone.
  ReachFacts later = Reach("NEWSRV", ReachCause::InstanceNoTcp);
  later.version = "9.0.1399";
  later.instance = "SQLEXPRESS";
  // Neither local nor versioned, so the generation is unknown and the remedy must name both tools.
  ReachFacts unknown = Reach("FARSRV", ReachCause::TcpRefused);
  r.database.facts.reach = {local, later, unknown};
  const std::vector<Finding> findings = EvaluateFindings(r);
  // The id turns "(local)" into "_local_", since the parentheses become underscores.
  const Finding* l = Find(findings, "db.reach._local_");
  ASSERT_NE(l, nullptr);
  EXPECT_NE(l->remedy.en.find("netsh firewall add portopening protocol=TCP port=1433"), std::string::npos)
      << l->remedy.en;
  EXPECT_EQ(l->remedy.en.find("advfirewall"), std::string::npos) << l->remedy.en;
  const Finding* n = Find(findings, "db.reach.NEWSRV");
  ASSERT_NE(n, nullptr);
  EXPECT_NE(n->remedy.en.find("SQL Server Configuration Manager"), std::string::npos) << n->remedy.en;
  EXPECT_EQ(n->remedy.en.find("Server Network Utility"), std::string::npos) << n->remedy.en;
  const Finding* u = Find(findings, "db.reach.FARSRV");
  ASSERT_NE(u, nullptr);
  EXPECT_NE(u->remedy.en.find("Server Network Utility"), std::string::npos) << u->remedy.en;
  EXPECT_NE(u->remedy.en.find("SQL Server Configuration Manager"), std::string::npos) << u->remedy.en;
}

TEST(ConnectionCauses, TheSummaryPageShowsTheWayAsAChain) {
  RunFacts r = HealthyRun();
  SlotFiveFails(r, Refused("SCHOOLSRV", Unreachable()));
  ReachFacts f = Reach("SCHOOLSRV", ReachCause::TcpSilent, 2000);
  r.database.facts.reach = {f};
  const std::vector<Finding> findings = EvaluateFindings(r);
  const Finding* connect = Find(findings, "db.connect.LumaroSchool");
  ASSERT_NE(connect, nullptr);
  // The expected route is the host, then its address, then the port and the cause, joined by the
  // route's separator; 2000 ms shows as "2 s".
  const std::string chain = "SCHOOLSRV \xE2\x86\x92 10.0.0.5 \xE2\x86\x92 TCP 1433 (default): no answer within 2 s";
  EXPECT_EQ(connect->route, chain);
  // Summarizes the run with a fixed time and no previous run. The page must show the same chain in
  // its way-to-the-server row.
  const std::string page = SummaryPage(SummarizeRun(r, findings, "2026-12-12T23:40:05+03:00", std::nullopt));
  EXPECT_NE(page.find("Way to the server</span></th><td><span class=\"value route\">" + chain), std::string::npos);
}

}  // namespace
}  // namespace lmr
