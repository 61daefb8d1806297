/*
 * Does the same as the POSIX AskDatagram with Winsock. It starts Winsock first, and waits with
 * select instead of poll. The peer's port-unreachable shows up on recv as WSAECONNRESET or
 * WSAECONNREFUSED, and both of these set refused. Every other error, including any from connect or
 * send, goes into failure as system text.
 */
#include "common/sockets/datagram.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace lmr {

DatagramAnswer AskDatagram(const detail::SocketAddress& address, std::uint16_t port, const std::string& question,
                           int timeoutMs, std::size_t maxBytes) {
  DatagramAnswer answer;
  answer.failure = detail::StartSockets();
  if (!answer.failure.empty()) return answer;
  const detail::SocketAddress to = detail::WithPort(address, port);
  SocketHandle s(static_cast<NativeSocket>(::socket(to.family, SOCK_DGRAM, IPPROTO_UDP)));
  if (static_cast<SOCKET>(s.Get()) == INVALID_SOCKET) {
    answer.failure = SocketFailureText("Cannot open a UDP socket", WSAGetLastError());
    return answer;
  }
  const SOCKET native = static_cast<SOCKET>(s.Get());
  sockaddr_storage peer{};
  std::memcpy(&peer, to.bytes.data(), std::min(to.bytes.size(), sizeof peer));
  if (::connect(native, reinterpret_cast<const sockaddr*>(&peer), static_cast<int>(to.bytes.size())) == SOCKET_ERROR ||
      ::send(native, question.data(), static_cast<int>(question.size()), 0) == SOCKET_ERROR) {
    answer.failure = SocketFailureText("Cannot send over UDP", WSAGetLastError());
    return answer;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(native, &readable);
  // The milliseconds are split into seconds and microseconds: 2500 ms gives {2, 500000}.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores the first argument. A select error is not zero, so it falls through to recv.
  if (select(0, &readable, nullptr, nullptr, &tv) == 0) {
    answer.timedOut = true;
    return answer;
  }
  // A datagram larger than the buffer makes recv fail with WSAEMSGSIZE, which is reported as a
  // failure.
  std::string buffer(maxBytes, '\0');
  const int n = ::recv(native, &buffer[0], static_cast<int>(buffer.size()), 0);
  if (n == SOCKET_ERROR) {
    // A connected UDP socket hears the peer's "port unreachable" as a reset.
    const int error = WSAGetLastError();
    answer.refused = error == WSAECONNRESET || error == WSAECONNREFUSED;
    if (!answer.refused) answer.failure = SocketFailureText("Cannot read over UDP", error);
    return answer;
  }
  buffer.resize(static_cast<std::size_t>(n));
  answer.bytes = std::move(buffer);
  return answer;
}

}  // namespace lmr
