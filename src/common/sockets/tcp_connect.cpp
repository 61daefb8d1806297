/*
 * Holds the part of ConnectTcp shared by both platforms. It starts sockets, looks the host up
 * under kNameResolutionBoundMs, and then tries each resolved address in order. The detail calls
 * that open, connect and describe sockets come from the POSIX or Winsock file.
 */
#include "common/sockets/tcp_connect.h"

#include <string>
#include <utility>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"

namespace lmr {

std::string SocketFailureText(const std::string& what, int code) { return what + ": " + detail::SocketErrorText(code); }

TcpConnectResult ConnectTcp(const std::string& host, int port, int timeoutMs) {
  TcpConnectResult result;
  result.failure = detail::StartSockets();
  if (!result.failure.empty()) return result;
  const detail::ResolvedHost resolved =
      CallWithin(host, kNameResolutionBoundMs, [host, port] { return detail::ResolveHost(host, port); });
  if (resolved.error != 0) {
    result.failure = "Cannot resolve " + host + ": " + detail::LookupErrorText(resolved.error);
    return result;
  }
  int lastError = 0;
  for (const detail::SocketAddress& address : resolved.addresses) {
    // Once one address has connected, the remaining ones are skipped.
    if (result.socket.IsOpen()) break;
    int error = 0;
    SocketHandle s(detail::OpenSocket(address, error));
    if (!s.IsOpen()) {
      lastError = error;
      continue;
    }
    const detail::ConnectEnd end = detail::ConnectWithin(s.Get(), address, timeoutMs);
    // A time-out stops all tries at once, without reaching any later address.
    if (end.timedOut) {
      result.timedOut = true;
      return result;
    }
    if (end.error == 0) {
      result.socket = std::move(s);
    } else {
      lastError = end.error;
    }
  }
  // Reports the error from the last address that failed. It stays 0 when the lookup gave no
  // addresses at all.
  if (!result.socket.IsOpen())
    result.failure = SocketFailureText("Cannot connect to " + host + ":" + std::to_string(port), lastError);
  return result;
}

}  // namespace lmr
