/*
 * Works out step by step why a database server cannot be reached, stopping at the first step that
 * fails and returning ReachFacts whose cause names that step. ProbeServer reads the typed name and
 * swaps in a client alias's target when the registry has one. It settles the port from the name,
 * the client's default or kSqlServerDefaultPort, resolves the host, and asks the browser for a
 * named instance's port when none is known. It then connects to the addresses in turn and
 * exchanges PRELOGIN on the open socket. Each network step runs through CallWithin under its bound
 * from ReachOptions, and a BoundExceeded counts as silence at that step.
 */
#include "database/server_reach.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/threads/bounded_call.h"
#include "common/sockets/datagram.h"
#include "common/sockets/tcp_connect.h"
#include "common/text/text1251.h"
#include "database/server_name.h"
#include "online/tcp_stream.h"

namespace lmr {
namespace {

// A browser's answer lists every instance of the host: 64 KiB at most by its size field.
constexpr std::size_t kBrowserAnswerMaxBytes = 65535 + 3;

// Every exit goes through here, so the cause, the bound that was exceeded (0 when none was) and a
// UTF-8 detail are set together, while the facts gathered so far stay as they are.
ReachFacts Ended(ReachFacts facts, ReachCause cause, std::uint32_t boundMs = 0, std::string detail = "") {
  facts.cause = cause;
  facts.boundMs = boundMs;
  facts.detail = Cp1251ToUtf8(detail);
  return facts;
}

// The alias's entry for the name, when the client has one.
std::optional<std::string> AliasEntry(TRegistry& registry, const std::string& name) {
  std::unique_ptr<TRegistryKey> key = registry.OpenKey(kClientAliasKey, kKeyRead);
  // A missing key, or a value that is not a string, means no alias, so the typed name is used.
  if (!key) return std::nullopt;
  const std::optional<TRegistryValue> value = key->Value(name);
  if (!value || value->type != TRegistryType::String) return std::nullopt;
  return value->text;
}

// The client's default port, when it sets one.
std::uint16_t ClientDefaultPort(TRegistry& registry) {
  std::unique_ptr<TRegistryKey> key = registry.OpenKey(kClientTcpKey, kKeyRead);
  if (!key) return 0;
  const std::optional<TRegistryValue> value = key->Value(kClientDefaultPortValue);
  if (!value) return 0;
  // The value may be stored as an integer or as digits in a string; anything outside 1..65535, or
  // of another type, counts as unset.
  if (value->type == TRegistryType::Integer && value->number > 0 && value->number <= 65535)
    return static_cast<std::uint16_t>(value->number);
  if (value->type == TRegistryType::String) return PortNumber(value->text).value_or(0);
  return 0;
}

struct Connected {
  std::shared_ptr<SocketHandle> socket;
  detail::ConnectEnd end;
};

Connected ConnectTo(const detail::SocketAddress& address, int timeoutMs) {
  Connected c;
  int error = 0;
  c.socket = std::make_shared<SocketHandle>(detail::OpenSocket(address, error));
  if (!c.socket->IsOpen()) {
    c.end.error = error;
    return c;
  }
  c.end = detail::ConnectWithin(c.socket->Get(), address, timeoutMs);
  // Closing on a timeout or error lets IsOpen alone mark success for the caller, while end.error
  // keeps the cause for the message.
  if (c.end.timedOut || c.end.error != 0) c.socket->Close();
  return c;
}

struct PreloginExchange {
  std::string bytes;
  bool timedOut = false;
  std::string failure;
};

// Sends PRELOGIN and reads one whole answer packet, all within timeoutMs.
PreloginExchange AskPrelogin(const SocketHandle& socket, const std::string& instance, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers both sending and reading, so each wait gets only what is left of
  // timeoutMs, clamped at zero by left().
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto left = [&] {
    return static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  PreloginExchange x;
  const std::string request = PreloginRequest(instance);
  for (std::size_t sent = 0; sent < request.size();) {
    const detail::SocketIo io = detail::Send(socket.Get(), request.data() + sent, request.size() - sent);
    if (io.state == detail::SocketIo::Failed) {
      x.failure = SocketFailureText("Cannot send PRELOGIN", io.error);
      return x;
    }
    if (io.state == detail::SocketIo::Done) {
      sent += static_cast<std::size_t>(io.count);
      continue;
    }
    // A send that neither completed nor failed waits until the socket is writable again and is
    // then retried.
    int error = 0;
    const detail::SocketWait wait = detail::WaitWritable(socket.Get(), left(), error);
    if (wait == detail::SocketWait::Failed) {
      x.failure = SocketFailureText("Cannot send PRELOGIN", error);
      return x;
    }
    if (wait == detail::SocketWait::TimedOut) {
      x.timedOut = true;
      return x;
    }
  }
  // PreloginBytesMissing drives the loop: with a header declaring 48 bytes and 8 received, it asks
  // for 40 more. It returns 0 when the first byte is not a reply, so a foreign answer ends the
  // read and ParsePreloginAnswer rejects it.
  while (const std::size_t missing = PreloginBytesMissing(x.bytes)) {
    int error = 0;
    const detail::SocketWait wait = detail::WaitReadable(socket.Get(), left(), error);
    if (wait == detail::SocketWait::TimedOut) {
      x.timedOut = true;
      return x;
    }
    if (wait == detail::SocketWait::Failed) {
      x.failure = SocketFailureText("Cannot wait for the answer", error);
      return x;
    }
    // Each read takes at most 4096 bytes and never more than the packet still needs, so nothing
    // after the answer is consumed.
    std::string piece(std::min<std::size_t>(missing, 4096), '\0');
    const detail::SocketIo io = detail::Receive(socket.Get(), &piece[0], piece.size());
    if (io.state == detail::SocketIo::Failed) {
      x.failure = SocketFailureText("The connection failed", io.error);
      return x;
    }
    if (io.state != detail::SocketIo::Done) continue;
    // A zero count means the peer closed the connection; the message tells whether any of the
    // answer had arrived.
    if (io.count == 0) {
      x.failure =
          x.bytes.empty() ? "it closed the connection without an answer" : "it closed the connection mid-answer";
      return x;
    }
    x.bytes.append(piece, 0, static_cast<std::size_t>(io.count));
  }
  return x;
}

}  // namespace

ReachFacts ProbeServer(const std::string& server, TRegistry& registry, const ReachOptions& options) {
  ReachFacts facts;
  facts.server = Cp1251ToUtf8(server);
  std::string text = server;
  std::string why;
  bool fromAlias = false;
  const std::optional<ServerName> typed = ParseServerName(server, why);
  // Aliases are looked up only for names without a protocol prefix, keyed as host or host\instance
  // exactly as typed. A name that fails to parse skips the lookup and ends below with its own
  // reason.
  if (typed && typed->protocol.empty()) {
    const std::string aliasName = typed->host + (typed->instance.empty() ? "" : "\\" + typed->instance);
    if (const std::optional<std::string> entry = AliasEntry(registry, aliasName)) {
      facts.alias = Cp1251ToUtf8(*entry);
      const AliasTarget target = ParseAliasEntry(*entry);
      // Only DBMSSOCN entries go over TCP/IP; any other library cannot be probed here.
      if (!target.tcp)
        return Ended(facts, ReachCause::NotTcp, 0, "the client alias names the library " + target.library);
      text = target.server;
      fromAlias = true;
    }
  }
  // An alias's server text is parsed afresh, so its own port or instance replaces the typed ones.
  const std::optional<ServerName> name = fromAlias ? ParseServerName(text, why) : typed;
  if (!name) return Ended(facts, ReachCause::NoServerName, 0, why);
  if (!name->protocol.empty()) return Ended(facts, ReachCause::NotTcp, 0, "the prefix " + name->protocol + ":");
  facts.host = Cp1251ToUtf8(LookupName(*name));
  facts.instance = Cp1251ToUtf8(name->instance);
  facts.local = name->local;
  if (name->port != 0) {
    facts.port = name->port;
    facts.portSource = fromAlias ? PortSource::Alias : PortSource::Given;
  } else if (name->instance.empty()) {
    const std::uint16_t clientDefault = ClientDefaultPort(registry);
    facts.port = clientDefault ? clientDefault : kSqlServerDefaultPort;
    facts.portSource = clientDefault ? PortSource::ClientDefault : PortSource::Default;
  }

  if (const std::string failure = detail::StartSockets(); !failure.empty())
    return Ended(facts, ReachCause::TcpFailed, 0, failure);
  detail::ResolvedHost resolved;
  try {
    resolved = CallWithin(LookupName(*name), options.resolveMs,
                          [host = LookupName(*name), port = facts.port] { return detail::ResolveHost(host, port); });
  } catch (const BoundExceeded&) {
    return Ended(facts, ReachCause::ResolveSilent, options.resolveMs);
  }
  if (resolved.error != 0 || resolved.addresses.empty())
    return Ended(facts, ReachCause::NotResolved, 0, detail::LookupErrorText(resolved.error));
  // Addresses are kept as text without repeats, since a lookup can return the same address more
  // than once.
  for (const detail::SocketAddress& a : resolved.addresses) {
    const std::string address = detail::AddressText(a);
    if (std::find(facts.addresses.begin(), facts.addresses.end(), address) == facts.addresses.end())
      facts.addresses.push_back(address);
  }

  if (facts.port == 0) {
    DatagramAnswer answer;
    try {
      // Only the first resolved address is asked, and its bound serves both as the worker's bound
      // and as the datagram's own wait.
      answer = CallWithin(LookupName(*name) + " (UDP " + std::to_string(options.browserPort) + ")", options.browserMs,
                          [address = resolved.addresses.front(), port = options.browserPort,
                           request = BrowserInstanceRequest(name->instance), bound = options.browserMs] {
                            return AskDatagram(address, port, request, static_cast<int>(bound), kBrowserAnswerMaxBytes);
                          });
    } catch (const BoundExceeded&) {
      answer.timedOut = true;
    }
    if (answer.timedOut) return Ended(facts, ReachCause::BrowserSilent, options.browserMs);
    // A refusal means nothing listened on the browser port; a receive failure, or an answer that
    // does not parse, is reported as silence with a detail.
    if (answer.refused) return Ended(facts, ReachCause::BrowserRefused);
    if (!answer.failure.empty()) return Ended(facts, ReachCause::BrowserSilent, options.browserMs, answer.failure);
    const std::optional<BrowserAnswer> listed = ParseBrowserAnswer(answer.bytes, name->instance);
    if (!listed)
      return Ended(facts, ReachCause::BrowserSilent, options.browserMs, "an answer that is not the browser's");
    if (!listed->instanceListed) return Ended(facts, ReachCause::InstanceUnknown);
    if (listed->tcpPort == 0) return Ended(facts, ReachCause::InstanceNoTcp);
    facts.port = listed->tcpPort;
    facts.portSource = PortSource::Browser;
  }

  Connected connected;
  // Addresses are tried in order, and a refused or failed connect moves on to the next. After the
  // loop, connected holds the last try's result, which picks the cause.
  for (const detail::SocketAddress& a : resolved.addresses) {
    const detail::SocketAddress to = detail::WithPort(a, facts.port);
    try {
      connected = CallWithin(detail::AddressText(a) + ":" + std::to_string(facts.port), options.connectMs,
                             [to, bound = options.connectMs] { return ConnectTo(to, static_cast<int>(bound)); });
    } catch (const BoundExceeded&) {
      connected.end.timedOut = true;
    }
    // A silent address ends the tries: the next would most likely cost the bound again.
    if ((connected.socket && connected.socket->IsOpen()) || connected.end.timedOut) break;
  }
  if (!connected.socket || !connected.socket->IsOpen()) {
    if (connected.end.timedOut) return Ended(facts, ReachCause::TcpSilent, options.connectMs);
    if (detail::IsConnectionRefused(connected.end.error)) return Ended(facts, ReachCause::TcpRefused);
    return Ended(facts, ReachCause::TcpFailed, 0, detail::SocketErrorText(connected.end.error));
  }

  PreloginExchange exchange;
  try {
    exchange = CallWithin(LookupName(*name) + ":" + std::to_string(facts.port), options.preloginMs,
                          [socket = connected.socket, instance = name->instance, bound = options.preloginMs] {
                            return AskPrelogin(*socket, instance, static_cast<int>(bound));
                          });
  } catch (const BoundExceeded&) {
    exchange.timedOut = true;
  }
  if (exchange.timedOut) return Ended(facts, ReachCause::PreloginSilent, options.preloginMs);
  // A socket failure or early close during PRELOGIN is reported as NotSqlServer, the same as an
  // answer that does not parse.
  if (!exchange.failure.empty()) return Ended(facts, ReachCause::NotSqlServer, 0, exchange.failure);
  const std::optional<std::string> version = ParsePreloginAnswer(exchange.bytes);
  if (!version) return Ended(facts, ReachCause::NotSqlServer, 0, "its answer is not a TDS PRELOGIN answer");
  facts.version = *version;
  return Ended(facts, ReachCause::Reached);
}

}  // namespace lmr
