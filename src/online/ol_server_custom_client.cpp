/*
 * Keeps the service URL and proxy settings and learns once whether the service answers.
 * UpdateConnectionState, under Lock, runs CheckConnection only while not connected and only for a
 * URL that has not failed; SetServerURL and SetProxyParams clear FailedURL and Connected, so the
 * next call checks again. SendCommand builds the command URL, and SendRequest fetches it with GET
 * on a fresh transport from CreateHttp, through the proxy, once the check has passed.
 */
#include "online/ol_server_custom_client.h"

#include <algorithm>
#include <cctype>

#include "common/threads/bounded_call.h"
#include "common/text/case_fold.h"

namespace lmr {

namespace {

std::string RemoveHttpPrefixes(const std::string& text) {
  static const std::string Prefix = "http://";
  const std::string lower = lmr::LowerCase1251(text);
  std::string out;
  std::size_t from = 0;
  for (auto at = lower.find(Prefix); at != std::string::npos; at = lower.find(Prefix, from)) {
    out.append(text, from, at - from);
    from = at + Prefix.size();
  }
  return out + text.substr(from);
}

}  // namespace

TProxyParams MakeProxyParams(bool useProxyServer, const std::string& proxyServer, std::int32_t proxyPort,
                             bool useProxyAuthorization, const std::string& proxyUser,
                             const std::string& proxyPassword) {
  return TProxyParams{useProxyServer, proxyServer, proxyPort, useProxyAuthorization, proxyUser, proxyPassword};
}

bool SameProxyParams(const TProxyParams& a, const TProxyParams& b) {
  return a.UseProxyServer == b.UseProxyServer &&
         lmr::LowerCase1251(a.ProxyServer) == lmr::LowerCase1251(b.ProxyServer) && a.ProxyPort == b.ProxyPort &&
         a.UseProxyAuthorization == b.UseProxyAuthorization && a.ProxyUser == b.ProxyUser &&
         a.ProxyPassword == b.ProxyPassword;
}

std::string AddTrailingChar(const std::string& text, char c) {
  // "svc" becomes "svc/", "svc/" stays as it is, and an empty text becomes "/".
  if (!text.empty() && text.back() == c) return text;
  return text + c;
}

TOLServerCustomClient::TOLServerCustomClient() = default;

TOLServerCustomClient::~TOLServerCustomClient() = default;

void TOLServerCustomClient::SetServerURL(const std::string& url) {
  if (url == ServerURL) return;
  // Clearing FailedURL lets the next UpdateConnectionState run a new HEAD for the new settings.
  FailedURL.clear();
  ServerURL = url;
  std::replace(ServerURL.begin(), ServerURL.end(), '\\', '/');
  ServerURLChanged = true;
  ResetConnectionState();
}

void TOLServerCustomClient::SetProxyParams(const TProxyParams& params) {
  if (SameProxyParams(ProxyParams, params)) return;
  FailedURL.clear();
  ProxyParams = params;
  ProxyParams.ProxyServer = RemoveHttpPrefixes(ProxyParams.ProxyServer);
  ProxyChanged = true;
  ResetConnectionState();
}

void TOLServerCustomClient::ResetConnectionState() { Connected = false; }

bool TOLServerCustomClient::IsConnected() { return UpdateConnectionState(); }

// Answers under the lock: read after it, Connected could be another caller's
// interim state of a check it has just begun.
bool TOLServerCustomClient::UpdateConnectionState() {
  std::lock_guard<std::mutex> guard(Lock);
  LastError.clear();
  if (ServerURL.empty()) {
    LastError = "ServerURL is not defined";
  } else if (!Connected && FailedURL != ServerURL) {
    CheckConnection();
  }
  return Connected;
}

namespace {

struct THeadOutcome {
  std::string ResponseText;
  std::string Error;  // empty when the exchange ended without one
};

}  // namespace

void TOLServerCustomClient::CheckConnection() {
  // Connected reads true while the HEAD runs; the last line of this method replaces it.
  Connected = true;
  std::string peer = ServerURL;
  if (ProxyParams.UseProxyServer)
    peer += " through " + ProxyParams.ProxyServer + ":" + std::to_string(ProxyParams.ProxyPort);
  THeadOutcome outcome;
  try {
    outcome = lmr::CallWithin(peer, Bounds.ExchangeMs,
                              [streams = StreamFactory, bounds = Bounds, proxy = ProxyParams, url = ServerURL] {
                                TTavHTTP transport(streams());
                                transport.Bounds = bounds;
                                ApplyProxyParams(transport, proxy);
                                THeadOutcome answer;
                                // Caught inside the worker so that ResponseText comes back
                                // together with the error instead of being lost with the
                                // exception.
                                try {
                                  transport.Head(url);
                                } catch (const std::exception& e) {
                                  answer.Error = e.what();
                                }
                                answer.ResponseText = transport.ResponseText;
                                return answer;
                              });
  } catch (const std::exception& e) {
    // Errors from lmr::CallWithin or from making the transport land here with no status text, so
    // Connected ends false.
    outcome.Error = e.what();
  }
  if (!outcome.Error.empty()) {
    LastError = "ES: " + outcome.Error;
    // Marking the URL as failed stops UpdateConnectionState from checking it again.
    FailedURL = ServerURL;
  }
  // Decided by the status text alone, also after an error that came once
  // the status line was read.
  Connected = outcome.ResponseText == "200 OK";
}

std::unique_ptr<TTavHTTP> TOLServerCustomClient::CreateHttp() const {
  // Each transport gets its own stream, so no connection is kept from one request to the next.
  auto transport = std::make_unique<TTavHTTP>(StreamFactory());
  transport->Bounds = Bounds;
  return transport;
}

void ApplyProxyParams(TTavHTTP& transport, const TProxyParams& params) {
  if (!params.UseProxyServer) return;
  transport.Request.ProxyServer = params.ProxyServer;
  transport.Request.ProxyPort = params.ProxyPort;
  // Credentials go only with authorization on; TTavHTTP sends them only when a proxy server is
  // named.
  if (params.UseProxyAuthorization) {
    transport.Request.ProxyPassword = params.ProxyPassword;
    transport.Request.ProxyUsername = params.ProxyUser;
  }
}

void TOLServerCustomClient::ApplyProxy(TTavHTTP* transport) const {
  if (transport) ApplyProxyParams(*transport, ProxyParams);
}

void TOLServerCustomClient::SendRequest(const std::string& url, std::string& answer) {
  if (!IsConnected()) {
    // No GET is made; the caller receives the reason as the answer text.
    answer = LastError;
    return;
  }
  const std::unique_ptr<TTavHTTP> transport = CreateHttp();
  ApplyProxy(transport.get());
  // Get throws for a final status outside 2xx, and that passes out of here.
  answer = transport->Get(url);
}

void TOLServerCustomClient::SendCommand(const std::string& command, const std::vector<std::string>* params,
                                        std::string& answer) {
  std::string url = AddTrailingChar(ServerURL, '/') + AddTrailingChar(command, '?');
  if (params)
    for (const auto& line : *params) url += "&" + line;
  SendRequest(url, answer);
}

}  // namespace lmr
