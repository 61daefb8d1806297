/*
 * Sends one UDP question and waits for the first datagram back, using POSIX sockets. The socket is
 * connected to the peer, so a port-unreachable reply shows up as ECONNREFUSED from send or recv.
 * That case sets refused rather than failure, and the SocketHandle closes the socket on every
 * return.
 */
#include "common/sockets/datagram.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lmr {

DatagramAnswer AskDatagram(const detail::SocketAddress& address, std::uint16_t port, const std::string& question,
                           int timeoutMs, std::size_t maxBytes) {
  DatagramAnswer answer;
  const detail::SocketAddress to = detail::WithPort(address, port);
  SocketHandle s(::socket(to.family, SOCK_DGRAM, IPPROTO_UDP));
  if (!s.IsOpen()) {
    answer.failure = SocketFailureText("Cannot open a UDP socket", errno);
    return answer;
  }
  const int fd = static_cast<int>(s.Get());
  sockaddr_storage peer{};
  std::memcpy(&peer, to.bytes.data(), std::min(to.bytes.size(), sizeof peer));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), static_cast<socklen_t>(to.bytes.size())) != 0 ||
      ::send(fd, question.data(), question.size(), 0) < 0) {
    answer.refused = errno == ECONNREFUSED;
    if (!answer.refused) answer.failure = SocketFailureText("Cannot send over UDP", errno);
    return answer;
  }
  pollfd p{fd, POLLIN, 0};
  // Only a zero result counts as a time-out; a poll error falls through to recv, which reports it.
  if (poll(&p, 1, timeoutMs) == 0) {
    answer.timedOut = true;
    return answer;
  }
  std::string buffer(maxBytes, '\0');
  // A datagram longer than maxBytes is cut to maxBytes and the rest is dropped.
  const ssize_t n = ::recv(fd, &buffer[0], buffer.size(), 0);
  if (n < 0) {
    answer.refused = errno == ECONNREFUSED;
    if (!answer.refused) answer.failure = SocketFailureText("Cannot read over UDP", errno);
    return answer;
  }
  buffer.resize(static_cast<std::size_t>(n));
  answer.bytes = std::move(buffer);
  return answer;
}

}  // namespace lmr
