// The network stage with scripted probes and product database, and the real
// online client against a loopback service: the section byte for byte, the
// error boxes, the progress marks, and that no password reaches the report.
#include "network/network_stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/exception_capture.h"
#include "loopback_server.h"
#include "database/fake_db_connection.h"
#include "online/http_errors.h"
#include "online/lmr_olcs_client.h"
#include "report_elements.h"
#include "stage/fake_progress_list.h"
#include "stage/page_captions.h"
#include "test_support.h"
#ifndef _WIN32
#include <chrono>
#include <thread>

#include "common/threads/bounded_call.h"
#include "misbehaving_peer_process.h"
#endif

namespace lmr {
namespace {

using loopback::TLoopbackServer;
using test::FakeDbConnection;

// What the proxy settings query gives: one (AttributeName, DataValue) row per setting.
const std::vector<std::string> kSettingsColumns = {"AttributeName", "DataValue"};
using test::Value;

const char kPassword[] = "Pa55;w0rd-never-in-report";
const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

class FakeProbes : public NetworkProbes {
 public:
  std::set<std::uint16_t> open = {42424, 42426};
  bool admin = true;
  std::optional<bool> elevated = true;
  bool network = true;
  bool internet = true;
  std::uint32_t flags = 2;
  bool adminRaises = false;
  TAdaptersStructList adapters;
  std::vector<std::uint16_t> asked;

  FakeProbes() {
    TAdaptersStruct lan;
    lan.AdapterName = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
    lan.Description = "Intel(R) PRO/1000 <MT> & Co";
    lan.IpAddressList = {{"192.168.1.10", "255.255.255.0", 1}, {"10.0.0.5", "255.0.0.0", 2}};
    TAdaptersStruct bare;
    bare.AdapterName = "{B2}";
    bare.Description = "";
    bare.IpAddressList = {{"", "", 0}};
    adapters = {lan, bare};
  }
  std::vector<bool> LocalPortsOpen(const std::vector<std::uint16_t>& ports) override {
    std::vector<bool> answers;
    for (const std::uint16_t port : ports) {
      asked.push_back(port);
      answers.push_back(open.count(port) != 0);
    }
    return answers;
  }
  bool CurrentUserIsAdmin() override {
    if (adminRaises) throw std::runtime_error("Access denied");
    return admin;
  }
  std::optional<bool> ProcessElevated() override { return elevated; }
  bool NetworkPresent() override { return network; }
  bool InternetConnectionState(std::uint32_t& f) override {
    if (internet) f = flags;
    return internet;
  }
  void GetAdaptersList(TAdaptersStructList& list) override { list = adapters; }
};

struct StageRun {
  std::string section;  // the section with the error texts' values replaced by "*"
  std::string raw;      // the section as written
  std::vector<std::string> lines;
  std::vector<std::string> boxes;
  std::string error;  // empty when the stage returned normally
  bool waited = false;
  bool captureLeftActive = false;
  NetworkFacts facts;
};

const char kReport[] = "N.xml";
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<N.xml>\n\r";
const std::string kTail = "</N.xml>";

StageRun RunStage(FakeProbes& probes, const NetworkStageInputs& inputs, TOLServerCustomClient& client) {
  StageRun r;
  test::FakeProgressList list;
  FillProgressList(list, NetworkStepCaptions());
  int current = -1;
  {
    TTavXMLLogProvider writer(kReport);
    ProgressSteps steps(list, "Complete", current);
    StageHost host{writer, steps, [&](std::uint32_t) { r.waited = true; }};
    try {
      RunNetworkStage(
          host, probes, inputs, client, [&](const std::string& text) { r.boxes.push_back(text); }, r.facts);
    } catch (const std::exception& e) {
      r.error = e.what();
    }
    std::vector<std::string> ignored;
    r.captureLeftActive = GetCapturedExceptions(ignored);
    StopExceptionCapture();
  }
  const std::string report = test::ReadAll(kReport);
  EXPECT_EQ(report.substr(0, kHead.size()), kHead);
  EXPECT_EQ(report.substr(report.size() - kTail.size()), kTail);
  EXPECT_EQ(report.find(kPassword), std::string::npos) << "the proxy password reached the report";
  r.raw = report.substr(kHead.size(), report.size() - kHead.size() - kTail.size());
  r.section = std::regex_replace(r.raw, std::regex("<(SYSError|WSAError)>[^<]+</"), "<$1>*</");
  r.lines = list.lines;
  return r;
}

// "Ports" as the default fake probes answer.
const std::string kPorts = "<Ports>" + Value("Port_42424", "Open") + Value("Port_42425", "Close") +
                           Value("Port_42426", "Open") + Value("Port_42427", "Close") +
                           Value("IsAdminCurrentUser", "Yes") + Value("IsPresentNetwork", "Yes") +
                           Value("IsInternetConnected", "Yes Kind: INTERNET_CONNECTION_LAN") + "</Ports>";

const std::string kAdapters =
    "<NetAdapters><Adapter0>" + Value("AdapterName", "{4D36E972-E325-11CE-BFC1-08002BE10318}") +
    Value("Description", "Intel(R) PRO/1000 &lt;MT&gt; &#0038; Co") + Value("IP", "192.168.1.10") +
    Value("IP", "10.0.0.5") + "</Adapter0><Adapter1>" + Value("AdapterName", "{B2}") + Value("Description", "") +
    Value("IP", "") + "</Adapter1></NetAdapters>";

std::string ProxyParams(const std::string& use, const std::string& port, const std::string& server,
                        const std::string& user, const std::string& address, const std::string& auth) {
  return "<ProxyParams>" + Value("UseProxyServer", use) + Value("ProxyPort", port) + Value("ProxyServer", server) +
         Value("ProxyUser", user) + Value("LMROLServerAddress", address) + Value("UseProxyAuthorization", auth) +
         "</ProxyParams>";
}

const std::string kNoProxyParams = ProxyParams("No", "0", "", "", "", "No");

std::string Section(const std::string& online) {
  return "<NetWork>" + kPorts + "<Online>" + online + "</Online>" + kAdapters + "</NetWork>";
}

std::string Failed(const std::vector<std::string>& captured) {
  std::string s;
  for (const auto& line : captured) s += Value("ConnectionError", line);
  return s + Value("SYSError", "*") + Value("WSAError", "*");
}

std::vector<std::string> Marked(std::size_t n) { return test::MarkedLines(NetworkStepCaptions(), n, "Complete"); }

// Attribute rows of a product database whose service is at `address`.
std::vector<std::vector<DbValue>> ServiceRows(const std::string& address) {
  return {{std::string("UseProxyServer"), std::int64_t{0}},
          {std::string("ProxyPASsword"), std::string(kPassword)},
          {std::string("ProxyPort"), std::int64_t{8080}},
          {std::string("ProxyServer"), std::string("proxy.school.local")},
          {std::string("ProxyUser"), std::string("teacher")},
          {std::string("LMROLServerAddress"), address},
          {std::string("UseProxyAuthorization"), std::int64_t{1}}};
}

std::string Local(int port) { return "127.0.0.1:" + std::to_string(port); }

NetworkStageInputs Ready(DbConnection& connection) { return {true, true, &connection}; }

class NetworkStage : public ::testing::Test {
 protected:
  FakeProbes probes;
  FakeDbConnection db{kSettingsColumns};
  TLMROLCSClient client;
};

TEST_F(NetworkStage, ReachableService) {
  TLoopbackServer service(kOk, true);
  db.script->rows = ServiceRows(Local(service.Port));
  const StageRun r = RunStage(probes, Ready(db), client);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.raw, Section(Value("Connected", "OK") +
                           ProxyParams("No", "8080", "proxy.school.local", "teacher", Local(service.Port), "Yes")));
  EXPECT_EQ(service.Request().rfind("HEAD /lumaro/LMROLClientServer.dll HTTP/1.", 0), 0u);
  EXPECT_EQ(db.script->commands, std::vector<std::string>{kProxySettingsQuery});
  EXPECT_EQ(probes.asked, (std::vector<std::uint16_t>{42424, 42425, 42426, 42427}));
  EXPECT_EQ(r.lines, Marked(3));
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_FALSE(r.waited) << "the network stage has no closing wait";
  EXPECT_FALSE(r.captureLeftActive);
  ASSERT_TRUE(r.facts.online);
  EXPECT_EQ(r.facts.online->state, OnlineState::Reachable);
  EXPECT_EQ(r.facts.online->url, "http://" + Local(service.Port) + "/lumaro/LMROLClientServer.dll");
  ASSERT_TRUE(r.facts.proxy);
  EXPECT_EQ(r.facts.proxy->server + ":" + std::to_string(r.facts.proxy->port), "proxy.school.local:8080");
}

TEST_F(NetworkStage, FailingServiceGivesOneBoxPerCapturedError) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TLoopbackServer>()> service;  // null: nobody listens
    std::function<std::vector<std::string>(int port)> captured;
  } const cases[] = {
      {"404",
       [] { return std::make_unique<TLoopbackServer>("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true); },
       [](int) { return std::vector<std::string>{"404 Not Found"}; }},
      {"unreachable", nullptr,
       [](int port) {
         // The refusal in the words of this platform's socket layer.
         try {
           CreateSocketStream()->Connect("127.0.0.1", port, 1000);
         } catch (const TcpError& e) {
           return std::vector<std::string>{e.what()};
         }
         return std::vector<std::string>{"the closed port accepted a connection"};
       }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TLoopbackServer> service = c.service ? c.service() : nullptr;
    const int port = service ? service->Port : loopback::FreePort();
    db.script->rows = ServiceRows(Local(port));
    const StageRun r = RunStage(probes, Ready(db), client);
    const std::vector<std::string> captured = c.captured(port);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.section, Section(Failed(captured) +
                                 ProxyParams("No", "8080", "proxy.school.local", "teacher", Local(port), "Yes")))
        << c.what;
    std::vector<std::string> boxes;
    for (const auto& line : captured) boxes.push_back("ConnectionError: " + line);
    EXPECT_EQ(r.boxes, boxes) << c.what;
    EXPECT_EQ(r.lines, Marked(3)) << c.what;
    EXPECT_FALSE(r.captureLeftActive) << c.what;
    EXPECT_NE(r.raw.find("<SYSError>"), std::string::npos);
    // The findings keep what was captured as the reason.
    ASSERT_TRUE(r.facts.online) << c.what;
    EXPECT_EQ(r.facts.online->state, OnlineState::Unreachable) << c.what;
    EXPECT_EQ(r.facts.online->reason, captured.at(0)) << c.what;
  }
}

TEST_F(NetworkStage, WithoutTheDatabaseConditionsNoQueryAndNoRequest) {
  struct Case {
    const char* what;
    bool engineRunning, serverConfigFound, connection;
    bool addressRow;
    const char* skippedBecause;  // empty: the settings were read
  } const cases[] = {
      {"engine not running", false, true, true, true, "the SQL Server engine does not run"},
      {"no configuration", true, false, true, true, "no product configuration (DbEngine.ini) was found"},
      {"no product connection", true, true, false, true,
       "the database stage left no connection to the product database"},
      {"no service address in the database", true, true, true, false, ""},
  };
  for (const Case& c : cases) {
    FakeDbConnection connection(kSettingsColumns);
    connection.script->rows = {{std::string("UseProxyServer"), std::int64_t{1}},
                               {std::string("ProxyPASsword"), std::string(kPassword)}};
    if (c.addressRow)
      connection.script->rows.push_back({std::string("LMROLServerAddress"), std::string("127.0.0.1:9")});
    const bool met = c.engineRunning && c.serverConfigFound && c.connection;
    const StageRun r =
        RunStage(probes, {c.engineRunning, c.serverConfigFound, c.connection ? &connection : nullptr}, client);
    EXPECT_EQ(r.error, "") << c.what;
    const std::string params = met ? ProxyParams("Yes", "0", "", "", "", "No") : kNoProxyParams;
    EXPECT_EQ(r.section, Section(Failed({}) + params)) << c.what;
    EXPECT_EQ(connection.script->commands.size(), met ? 1u : 0u) << c.what;
    EXPECT_TRUE(r.boxes.empty()) << c.what;
    EXPECT_EQ(r.lines, Marked(3)) << c.what;
    EXPECT_EQ(r.facts.onlineSkippedBecause, c.skippedBecause) << c.what;
    EXPECT_EQ(r.facts.online.has_value(), met) << c.what;
    if (met) EXPECT_EQ(r.facts.online->state, OnlineState::NoAddress) << c.what;
  }
}

#ifndef _WIN32
// A service that sends its status line one byte every 2 s: each read gets
// its byte in time, the exchange as a whole ends by its bound, and the one
// "ConnectionError" names it. The call left running does not reach the next
// run's capture.
TEST_F(NetworkStage, TricklingServiceEndsByTheExchangeBound) {
  client.Bounds.ExchangeMs = 3000;
  std::vector<std::string> captured;
  {
    test::MisbehavingPeer peer("trickle_peer", "trickle");
    db.script->rows = ServiceRows(Local(peer.Port()));
    const auto start = std::chrono::steady_clock::now();
    const StageRun r = RunStage(probes, Ready(db), client);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3 + 5));
    captured = {"no answer from http://" + Local(peer.Port()) + "/lumaro/LMROLClientServer.dll within 3 s"};
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.section, Section(Failed(captured) + ProxyParams("No", "8080", "proxy.school.local", "teacher",
                                                                Local(peer.Port()), "Yes")));
    EXPECT_EQ(r.boxes, std::vector<std::string>{"ConnectionError: " + captured[0]});
    EXPECT_NE(peer.Log().find("sent b'H'"), std::string::npos);
  }
  // The peer is gone: the abandoned exchange fails now, on its own thread.
  TLoopbackServer service("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true);
  db.script->rows = ServiceRows(Local(service.Port));
  const StageRun again = RunStage(probes, Ready(db), client);
  EXPECT_EQ(again.boxes, std::vector<std::string>{"ConnectionError: 404 Not Found"});
  AbandonedCallsEndWithin(5000);
  EXPECT_EQ(AbandonedCallsRunning(), 0u);
}
#endif

TEST_F(NetworkStage, ThroughTheProxyWithCredentials) {
  TLoopbackServer proxy(kOk, true);
  db.script->rows = {{std::string("UseProxyServer"), std::int64_t{1}},
                     {std::string("ProxyServer"), std::string("http://127.0.0.1")},
                     {std::string("ProxyPort"), std::to_string(proxy.Port)},
                     {std::string("UseProxyAuthorization"), std::int64_t{1}},
                     {std::string("ProxyUser"), std::string("wizard")},
                     {std::string("ProxyPASsword"), std::string(kPassword)},
                     {std::string("LMROLServerAddress"), std::string("lmr.school.local\\online")}};
  const StageRun r = RunStage(probes, Ready(db), client);
  EXPECT_EQ(r.raw, Section(Value("Connected", "OK") + ProxyParams("Yes", std::to_string(proxy.Port), "http://127.0.0.1",
                                                                  "wizard", "lmr.school.local&#0092;online", "Yes")));
  const std::string request = proxy.Request();
  EXPECT_EQ(request.rfind("HEAD http://lmr.school.local/online/lumaro/LMROLClientServer.dll HTTP/1.", 0), 0u)
      << request;
  // wizard:Pa55;w0rd-never-in-report
  EXPECT_NE(request.find("Proxy-Authorization: Basic d2l6YXJkOlBhNTU7dzByZC1uZXZlci1pbi1yZXBvcnQ=\r\n"),
            std::string::npos)
      << request;
}

TEST_F(NetworkStage, EachRunAsksTheServiceAgain) {
  int port = 0;
  {
    TLoopbackServer service(kOk, true);
    port = service.Port;
    db.script->rows = ServiceRows(Local(port));
    EXPECT_NE(RunStage(probes, Ready(db), client).raw.find("<Connected>OK</Connected>"), std::string::npos);
  }
  // The same settings once the service is gone: a fresh request, not the remembered answer.
  const StageRun second = RunStage(probes, Ready(db), client);
  EXPECT_EQ(second.raw.find("<Connected>"), std::string::npos);
  EXPECT_EQ(second.boxes.size(), 1u);
}

TEST_F(NetworkStage, SettingsErrorLeavesWithOnlineClosed) {
  struct Case {
    const char* what;
    std::function<void(FakeDbConnection&)> setup;
    const char* error;
  } const cases[] = {
      {"non-numeric port",
       [](FakeDbConnection& c) {
         c.script->rows = {{std::string("ProxyPort"), std::string("80a")}};
       },
       "Could not convert variant of type (String) into type (Integer): '80a'"},
      {"connection refused",
       [](FakeDbConnection& c) { c.script->openError = "[FreeTDS][SQL Server]Unable to connect to data source"; },
       "[FreeTDS][SQL Server]Unable to connect to data source"},
  };
  for (const Case& c : cases) {
    FakeDbConnection connection(kSettingsColumns);
    c.setup(connection);
    const StageRun r = RunStage(probes, Ready(connection), client);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(r.raw, "<NetWork>" + kPorts + "<Online></Online></NetWork>") << c.what;
    EXPECT_EQ(r.lines, Marked(2)) << c.what;
    EXPECT_FALSE(r.captureLeftActive) << c.what << ": capture had not started";
    EXPECT_TRUE(r.boxes.empty()) << c.what;
    ASSERT_TRUE(r.facts.online) << c.what;
    EXPECT_EQ(r.facts.online->state, OnlineState::SettingsUnreadable) << c.what;
    EXPECT_EQ(r.facts.online->reason, c.error) << c.what;
  }
}

TEST_F(NetworkStage, ProbeErrorLeavesAfterThePortsStep) {
  probes.adminRaises = true;
  probes.internet = false;
  const StageRun r = RunStage(probes, Ready(db), client);
  EXPECT_EQ(r.error, "Access denied");
  EXPECT_EQ(r.raw, "<NetWork><Ports>" + Value("Port_42424", "Open") + Value("Port_42425", "Close") +
                       Value("Port_42426", "Open") + Value("Port_42427", "Close") + "</Ports></NetWork>");
  EXPECT_EQ(r.lines, Marked(1));
  EXPECT_TRUE(db.script->commands.empty());
}

TEST_F(NetworkStage, PortsAndStatesAsAnswered) {
  probes.open = {42427};
  probes.admin = false;
  probes.elevated = std::nullopt;
  probes.network = false;
  probes.internet = false;
  probes.flags = 2;  // not delivered: the answer was false
  probes.adapters = {TAdaptersStruct{}};
  probes.adapters[0].IpAddressList = {{"", "", 0}};
  const StageRun r = RunStage(probes, {}, client);
  const std::string ports = "<Ports>" + Value("Port_42424", "Close") + Value("Port_42425", "Close") +
                            Value("Port_42426", "Close") + Value("Port_42427", "Open") +
                            Value("IsAdminCurrentUser", "No") + Value("IsPresentNetwork", "No") +
                            Value("IsInternetConnected", "No Kind: INTERNET_CONNECTION_UNKNOWN") + "</Ports>";
  EXPECT_EQ(r.section, "<NetWork>" + ports + "<Online>" + Failed({}) + kNoProxyParams + "</Online>" +
                           "<NetAdapters><Adapter0>" + Value("AdapterName", "") + Value("Description", "") +
                           Value("IP", "") + "</Adapter0></NetAdapters></NetWork>");
  ASSERT_TRUE(r.facts.ports);
  ASSERT_EQ(r.facts.ports->size(), 4u);
  EXPECT_TRUE((*r.facts.ports)[3].open && !(*r.facts.ports)[0].open);
  EXPECT_EQ(r.facts.admin, false);
  EXPECT_EQ(r.facts.elevated, std::nullopt);
  EXPECT_EQ(r.facts.networkPresent, false);
  EXPECT_EQ(r.facts.internet, false);
}

TEST(ReadProxySettings, RowsToFields) {
  using Rows = std::vector<std::vector<DbValue>>;
  const auto row = [](const char* name, DbValue value) { return std::vector<DbValue>{std::string(name), value}; };
  struct Case {
    const char* what;
    Rows rows;
    std::function<void(const TLMROLProxyParam&)> check;
  } const cases[] = {
      {"port 8080", {row("ProxyPort", std::int64_t{8080})}, [](auto& p) { EXPECT_EQ(p.ProxyPort, 8080); }},
      {"port as text", {row("ProxyPort", std::string(" 3128 "))}, [](auto& p) { EXPECT_EQ(p.ProxyPort, 3128); }},
      {"no port row", {row("ProxyServer", std::string("px"))}, [](auto& p) { EXPECT_EQ(p.ProxyPort, 0); }},
      {"null port", {row("ProxyPort", DbNull{})}, [](auto& p) { EXPECT_EQ(p.ProxyPort, 0); }},
      {"port keeps its low 16 bits",
       {row("ProxyPort", std::int64_t{70000})},
       [](auto& p) { EXPECT_EQ(p.ProxyPort, 70000 - 65536); }},
      {"password name differing in case is not taken",
       {row("ProxyPassword", std::string("wrong")), row("PROXYPASSWORD", std::string("wrong"))},
       [](auto& p) { EXPECT_EQ(p.ProxyPassword, ""); }},
      {"password", {row("ProxyPASsword", std::string("right"))}, [](auto& p) { EXPECT_EQ(p.ProxyPassword, "right"); }},
      {"use proxy 1", {row("UseProxyServer", std::int64_t{1})}, [](auto& p) { EXPECT_TRUE(p.UseProxyServer); }},
      {"use proxy 0", {row("UseProxyServer", std::int64_t{0})}, [](auto& p) { EXPECT_FALSE(p.UseProxyServer); }},
      {"use proxy null", {row("UseProxyServer", DbNull{})}, [](auto& p) { EXPECT_FALSE(p.UseProxyServer); }},
      {"use proxy '1' as text",
       {row("UseProxyServer", std::string("1"))},
       [](auto& p) { EXPECT_TRUE(p.UseProxyServer); }},
      {"flag is the low byte",
       {row("UseProxyAuthorization", std::int64_t{256})},
       [](auto& p) { EXPECT_FALSE(p.UseProxyAuthorization); }},
      {"authorization 1",
       {row("UseProxyAuthorization", std::int64_t{1})},
       [](auto& p) { EXPECT_TRUE(p.UseProxyAuthorization); }},
      {"later row wins",
       {row("ProxyServer", std::string("first")), row("ProxyServer", std::string("second"))},
       [](auto& p) { EXPECT_EQ(p.ProxyServer, "second"); }},
      {"null texts are empty",
       {row("ProxyServer", DbNull{}), row("ProxyUser", DbNull{}), row("LMROLServerAddress", DbNull{})},
       [](auto& p) { EXPECT_EQ(p.ProxyServer + p.ProxyUser + p.LMROLServerAddress, ""); }},
      {"texts as stored",
       {row("ProxyServer", std::string("http://px\\a")), row("ProxyUser", std::string("\xd3\xf7\xe8\xf2\xe5\xeb\xfc")),
        row("LMROLServerAddress", std::string("srv\\lmr"))},
       [](auto& p) {
         EXPECT_EQ(p.ProxyServer, "http://px\\a");
         EXPECT_EQ(p.ProxyUser, "\xd3\xf7\xe8\xf2\xe5\xeb\xfc");
         EXPECT_EQ(p.LMROLServerAddress, "srv\\lmr");
       }},
      {"unknown and null names change nothing",
       {row("ProxyHost", std::string("x")), std::vector<DbValue>{DbNull{}, std::string("y")}},
       [](auto& p) { EXPECT_EQ(p.ProxyServer + p.ProxyUser + p.LMROLServerAddress + p.ProxyPassword, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDbConnection db(kSettingsColumns);
    db.script->rows = c.rows;
    TLMROLProxyParam params;
    ReadProxySettings(db, params);
    c.check(params);
    EXPECT_EQ(db.script->opens.load(), 1) << "a closed connection is opened first";
  }
}

TEST(ReadProxySettings, OpenConnectionIsUsedAsItIs) {
  FakeDbConnection db(kSettingsColumns);
  db.script->isOpen = true;
  TLMROLProxyParam params;
  ReadProxySettings(db, params);
  EXPECT_EQ(db.script->opens.load(), 0);
  EXPECT_EQ(
      db.script->commands,
      std::vector<std::string>{"SELECT A.DataValue, AN.AttributeName FROM Attributes A INNER JOIN Objects O "
                               "WITH(NOLOCK) ON O.Object_ID = A.Object_ID INNER JOIN ObjectTypes OT WITH(NOLOCK) ON "
                               "OT.ObjectType_ID = O.ObjectType_ID INNER JOIN AttributeNames AN WITH(NOLOCK) ON "
                               "A.AttributeName_ID = AN.AttributeName_ID WHERE OT.ObjectTypeCode = 5 and "
                               "AN.AttributeName in ('UseProxyServer', 'ProxyPASsword','ProxyPort','ProxyServer',"
                               "'ProxyUser','LMROLServerAddress', 'UseProxyAuthorization')"});
}

TEST(BuildServiceUrls, RewritesAddressAndProxyServer) {
  const struct {
    const char* address;
    const char* proxy;
    const char* addressUrl;
    const char* proxyUrl;
  } cases[] = {
      {"", "px\\a", "", "px\\a"},  // no address: nothing changes
      {"server", "", "http://server/lumaro/LMROLClientServer.dll", "http://"},
      {"server\\folder", "proxy", "http://server/folder/lumaro/LMROLClientServer.dll", "http://proxy"},
      {"server\\", "http://proxy", "http://server/lumaro/LMROLClientServer.dll", "http://proxy"},
      {"http://server", "a\\b", "http://server/lumaro/LMROLClientServer.dll", "http://a/b"},
      {"server/", "", "http://server//lumaro/LMROLClientServer.dll", "http://"},
      {"https://server", "HTTP://proxy", "http://https://server/lumaro/LMROLClientServer.dll", "http://HTTP://proxy"},
      {"a\\http://b", "", "a/http://b/lumaro/LMROLClientServer.dll", "http://"},
  };
  for (const auto& c : cases) {
    TOnlineSettings& s = OnlineSettings();
    s.LMROLServerAddress = c.address;
    s.ProxyServer = c.proxy;
    BuildServiceUrls();
    EXPECT_EQ(s.LMROLServerAddress, c.addressUrl) << c.address;
    EXPECT_EQ(s.ProxyServer, c.proxyUrl) << c.address;
  }
}

}  // namespace
}  // namespace lmr
