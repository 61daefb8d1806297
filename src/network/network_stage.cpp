/*
 * Writes the report's network section in three steps: local port and privilege probes, the online
 * service check, and the adapter table. The online check uses proxy settings read from the product
 * database. NetworkFacts gets each finding as it is written. The online check goes through the
 * process-wide OnlineSettings: CheckOnlineService overwrites it and BuildServiceUrls rewrites it
 * into URLs, so WriteOnline reads the finished service URL only after the check. GuardedNode and
 * GuardedStep close their element or step when their scope ends, so the order in which they are
 * declared sets the nesting, even when a call raises.
 */
#include "network/network_stage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/db_value.h"
#include "common/exception_capture.h"
#include "common/text/text1251.h"
#include "report/report_entries.h"
#include "stage/page_captions.h"

namespace lmr {

// The element names and texts this stage writes are read by support's tools:
// each stays byte for byte as it is.

namespace {

// Probed in this order. The report gets one Port_<number> element per port, and facts.ports gets
// one entry per port, both in this same order.
const std::vector<std::uint16_t> kProbedPorts = {42424, 42425, 42426, 42427};

// A one-byte flag: set when the low 8 bits of the number are not all zero.
bool ByteFlag(const DbValue& value) { return (VariantToIntOrDefault(value, 0) & 0xFF) != 0; }

// Turns Windows separators into URL ones, so "srv\lumaro/x" becomes "srv/lumaro/x".
void ReplaceBackslashes(std::string& text) { std::replace(text.begin(), text.end(), '\\', '/'); }

void PrefixHttp(std::string& text) {
  if (text.find("http://") == std::string::npos) text.insert(0, "http://");
}

void WritePorts(TTavXMLLogProvider& w, StepProtocol& steps, const std::string& caption, NetworkProbes& probes,
                NetworkFacts& facts) {
  GuardedNode ports(w, "Ports");
  GuardedStep step(steps, caption);
  // The answers are positional: open[n] belongs to kProbedPorts[n]. The at() calls below raise if
  // the probes answer for fewer ports than were asked.
  const std::vector<bool> open = probes.LocalPortsOpen(kProbedPorts);
  std::vector<PortFacts> found;
  for (std::size_t n = 0; n < kProbedPorts.size(); ++n) {
    w.WriteValue("Port_" + std::to_string(kProbedPorts[n]), open.at(n) ? "Open" : "Close");
    found.push_back({kProbedPorts[n], open.at(n)});
  }
  facts.ports = std::move(found);
  const bool admin = probes.CurrentUserIsAdmin();
  w.WriteValue("IsAdminCurrentUser", YesNo(admin));
  facts.admin = admin;
  facts.elevated = probes.ProcessElevated();
  const bool network = probes.NetworkPresent();
  w.WriteValue("IsPresentNetwork", YesNo(network));
  facts.networkPresent = network;
  std::uint32_t flags = 0;  // the kind of an unanswered state is the unknown one
  // When the state is unanswered, flags stays 0, and InternetConnectionKindText(0) gives
  // "INTERNET_CONNECTION_UNKNOWN".
  const bool connected = probes.InternetConnectionState(flags);
  // The two spaces before "Kind:" are part of the text that support's tools read.
  w.WriteValue("IsInternetConnected", std::string(YesNo(connected)) + "  Kind: " + InternetConnectionKindText(flags));
  facts.internet = connected;
  facts.internetKind = InternetConnectionKindText(flags);
}

// Why the settings are not read: the first earlier finding they wait for.
std::string SettingsSkippedBecause(const NetworkStageInputs& inputs) {
  // The reasons are tested in order, so the engine reason wins when several inputs are missing.
  // The last reason is reached only when the connection pointer is null, the one input WriteOnline
  // also requires.
  if (!inputs.EngineRunning) return "the SQL Server engine does not run";
  if (!inputs.ServerConfigFound) return "no product configuration (DbEngine.ini) was found";
  return "the database stage left no connection to the product database";
}

ProxyFacts ProxyFactsOf(const TLMROLProxyParam& params) {
  // The texts go from code page 1251 to UTF-8 for the facts. The password is not carried over.
  return {params.UseProxyServer,          Cp1251ToUtf8(params.ProxyServer), params.ProxyPort,
          Cp1251ToUtf8(params.ProxyUser), params.UseProxyAuthorization,     Cp1251ToUtf8(params.LMROLServerAddress)};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // "; " goes only between lines: {"a", "b"} gives "a; b", and an empty list gives "".
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

void WriteOnline(TTavXMLLogProvider& w, StepProtocol& steps, const std::string& caption,
                 const NetworkStageInputs& inputs, TOLServerCustomClient& client, const ShowErrorBox& showError,
                 NetworkFacts& facts) {
  GuardedNode online(w, "Online");
  GuardedStep step(steps, caption);
  TLMROLProxyParam params;
  // The settings are read only when all three inputs hold. Otherwise params keep their defaults
  // (no proxy, empty address), and the check below still runs with them.
  if (inputs.ProductConnection && inputs.ServerConfigFound && inputs.EngineRunning) {
    try {
      ReadProxySettings(*inputs.ProductConnection, params);
    } catch (const std::exception& e) {
      // The finding is recorded before rethrowing, so the stage ends with the reason kept. The
      // guards still close "Online" and its step.
      facts.online = OnlineFacts{OnlineState::SettingsUnreadable, "", Cp1251ToUtf8(e.what())};
      throw;
    }
  } else {
    facts.onlineSkippedBecause = SettingsSkippedBecause(inputs);
  }
  // The capture spans the check and the reporting of its errors, and is stopped before the proxy
  // parameters are written.
  StartExceptionCapture();
  std::vector<std::string> lines;
  // This also rewrites OnlineSettings(), which the URL taken below depends on.
  const bool reachable = CheckOnlineService(client, params);
  if (reachable) {
    w.WriteValue("Connected", "OK");
  } else {
    if (GetCapturedExceptions(lines)) {
      for (const std::string& line : lines) {
        w.WriteValue("ConnectionError", line);
        // Each captured line opens its own modal box, so the stage waits on the user once per
        // line.
        showError("ConnectionError: " + line);
      }
    }
    WriteSystemError(w);
    WriteSocketError(w);
  }
  StopExceptionCapture();
  // Written whether or not the settings were read; unread settings appear as their defaults.
  WriteProxyParams(w, params);
  // Settings that were not read are no finding about the proxy.
  if (facts.onlineSkippedBecause.empty()) {
    facts.proxy = ProxyFactsOf(params);
    const std::string url = Cp1251ToUtf8(OnlineSettings().LMROLServerAddress);
    // Tests the address as stored. An empty one made BuildServiceUrls return early, so the url
    // here is empty too.
    if (params.LMROLServerAddress.empty())
      facts.online = OnlineFacts{OnlineState::NoAddress, url, "no service address in the product database"};
    else
      facts.online = OnlineFacts{reachable ? OnlineState::Reachable : OnlineState::Unreachable, url,
                                 reachable ? std::string() : Cp1251ToUtf8(Joined(lines))};
  }
}

}  // namespace

// One row per attribute of the objects whose type code is 5. The reader matches the attribute
// names exactly as spelled here, including 'ProxyPASsword'.
const char kProxySettingsQuery[] =
    "SELECT A.DataValue, AN.AttributeName FROM Attributes A INNER JOIN Objects O WITH(NOLOCK) ON O.Object_ID = "
    "A.Object_ID INNER JOIN ObjectTypes OT WITH(NOLOCK) ON OT.ObjectType_ID = O.ObjectType_ID INNER JOIN "
    "AttributeNames AN WITH(NOLOCK) ON A.AttributeName_ID = AN.AttributeName_ID WHERE OT.ObjectTypeCode = 5 and "
    "AN.AttributeName in ('UseProxyServer', 'ProxyPASsword','ProxyPort','ProxyServer','ProxyUser',"
    "'LMROLServerAddress', 'UseProxyAuthorization')";

// A function-local static, created on the first call and shared by every check for the rest of the
// run.
TOnlineSettings& OnlineSettings() {
  static TOnlineSettings settings;
  return settings;
}

void ReadProxySettings(DbConnection& connection, TLMROLProxyParam& params) {
  if (!connection.IsOpen()) connection.Open();
  const std::unique_ptr<DbRecordSet> rows = connection.Execute(kProxySettingsQuery);
  // A null record set leaves params exactly as they came in.
  if (!rows) return;
  // Each matching row overwrites its field, so for a duplicated attribute the last row read wins.
  // Names not listed are ignored.
  for (; !rows->Eof(); rows->MoveNext()) {
    const std::string name = DbValueText(rows->Field("AttributeName"));
    if (name == "UseProxyServer") {
      // Only the low byte counts: a stored 256 reads as off, and 257 as on.
      params.UseProxyServer = ByteFlag(rows->Field("DataValue"));
    } else if (name == "ProxyPASsword") {
      params.ProxyPassword = DbValueText(rows->Field("DataValue"));
    } else if (name == "ProxyPort") {
      // The cast keeps the low 16 bits, so a stored 70000 becomes port 4464.
      params.ProxyPort = static_cast<std::uint16_t>(VariantToIntOrDefault(rows->Field("DataValue"), 0));
    } else if (name == "ProxyServer") {
      params.ProxyServer = DbValueText(rows->Field("DataValue"));
    } else if (name == "ProxyUser") {
      params.ProxyUser = DbValueText(rows->Field("DataValue"));
    } else if (name == "LMROLServerAddress") {
      params.LMROLServerAddress = DbValueText(rows->Field("DataValue"));
    } else if (name == "UseProxyAuthorization") {
      params.UseProxyAuthorization = ByteFlag(rows->Field("DataValue"));
    }
  }
}

void BuildServiceUrls() {
  TOnlineSettings& s = OnlineSettings();
  // An empty address leaves both the address and the proxy server untouched.
  if (s.LMROLServerAddress.empty()) return;
  if (s.LMROLServerAddress.back() != '\\') s.LMROLServerAddress += '\\';
  s.LMROLServerAddress += "lumaro/LMROLClientServer.dll";
  // The replacement runs after the file part is appended and before the prefix, so the "\" added
  // above also becomes "/".
  ReplaceBackslashes(s.LMROLServerAddress);
  ReplaceBackslashes(s.ProxyServer);
  PrefixHttp(s.LMROLServerAddress);
  PrefixHttp(s.ProxyServer);
}

bool CheckOnlineService(TOLServerCustomClient& client, const TLMROLProxyParam& params) {
  TOnlineSettings& s = OnlineSettings();
  // All seven fields are overwritten, so no value from an earlier check carries into this one.
  s.UseProxyServer = params.UseProxyServer;
  s.ProxyPassword = params.ProxyPassword;
  s.ProxyPort = params.ProxyPort;
  s.ProxyServer = params.ProxyServer;
  s.ProxyUser = params.ProxyUser;
  s.UseProxyAuthorization = params.UseProxyAuthorization;
  s.LMROLServerAddress = params.LMROLServerAddress;
  BuildServiceUrls();
  try {
    client.SetServerURL(s.LMROLServerAddress);
    // The password reaches the client here but is never written to the report.
    client.SetProxyParams(MakeProxyParams(s.UseProxyServer, s.ProxyServer, s.ProxyPort, s.UseProxyAuthorization,
                                          s.ProxyUser, s.ProxyPassword));
    return client.IsConnected();
  } catch (...) {
    return false;  // whatever failed, the service did not answer the check
  }
}

void WriteProxyParams(TTavXMLLogProvider& w, const TLMROLProxyParam& params) {
  GuardedNode node(w, "ProxyParams");
  w.WriteValue("UseProxyServer", YesNo(params.UseProxyServer));
  // Decimal text, "0" when the setting was absent.
  w.WriteValue("ProxyPort", std::to_string(params.ProxyPort));
  w.WriteValue("ProxyServer", params.ProxyServer);
  w.WriteValue("ProxyUser", params.ProxyUser);
  w.WriteValue("LMROLServerAddress", params.LMROLServerAddress);
  w.WriteValue("UseProxyAuthorization", YesNo(params.UseProxyAuthorization));
}

void WriteAdapters(TTavXMLLogProvider& w, const TAdaptersStructList& adapters) {
  GuardedNode list(w, "NetAdapters");
  for (std::size_t n = 0; n < adapters.size(); ++n) {
    // Elements are named by position: Adapter0, Adapter1 and so on.
    GuardedNode adapter(w, "Adapter" + std::to_string(n));
    w.WriteValue("AdapterName", adapters[n].AdapterName);
    w.WriteValue("Description", adapters[n].Description);
    // ReadAddressChain starts at the record's embedded first entry, so each adapter gets at least
    // one "IP" element, which may be empty.
    for (const TIPAdderessStruct& entry : adapters[n].IpAddressList) w.WriteValue("IP", entry.IpAddress);
  }
}

void RunNetworkStage(StageHost& host, NetworkProbes& probes, const NetworkStageInputs& inputs,
                     TOLServerCustomClient& client, const ShowErrorBox& showError, NetworkFacts& facts) {
  TTavXMLLogProvider& w = host.ReportWriter;
  const auto& caption = NetworkStepCaptions();
  GuardedNode section(w, "NetWork");
  // Writes the ports and then the online check. An error raised in either leaves the stage before
  // the adapter step opens.
  WritePorts(w, host.Steps, caption[0], probes, facts);
  WriteOnline(w, host.Steps, caption[1], inputs, client, showError, facts);
  // Opened only after WriteOnline returns. It covers the adapter read and write until the function
  // ends.
  GuardedStep step(host.Steps, caption[2]);
  TAdaptersStructList adapters;
  // In the window this read runs under a bound, and exceeding it raises out of the stage through
  // the guards.
  probes.GetAdaptersList(adapters);
  WriteAdapters(w, adapters);
}

}  // namespace lmr
