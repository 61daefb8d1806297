/*
 * Supplies the POSIX versions of the detail calls that ConnectTcp relies on, and SocketHandle's
 * Close. OpenSocket makes each socket non-blocking. ConnectWithin then starts the connect, polls
 * for it to become writable within the time-out, and reads the outcome from SO_ERROR. AddressText
 * gives the numeric form of an address. Error codes are errno values throughout, and their text
 * comes from strerror.
 */
#include "common/sockets/tcp_connect.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lmr {

void SocketHandle::Close() {
  if (socket_ != kNoSocket) ::close(static_cast<int>(socket_));
  socket_ = kNoSocket;
}

namespace detail {

// POSIX sockets need no start-up, so this always reports success.
std::string StartSockets() { return ""; }

ResolvedHost ResolveHost(const std::string& host, int port) {
  return ResolveWith<addrinfo>(host, port, AF_UNSPEC, SOCK_STREAM, getaddrinfo, freeaddrinfo);
}

std::string LookupErrorText(int code) { return gai_strerror(code); }

std::string SocketErrorText(int code) { return std::strerror(code); }

NativeSocket OpenSocket(const SocketAddress& address, int& error) {
  const int fd = socket(address.family, address.type, address.protocol);
  if (fd < 0) {
    error = errno;
    return kNoSocket;
  }
  // Makes connect return at once with EINPROGRESS instead of blocking past the caller's time-out.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

ConnectEnd ConnectWithin(NativeSocket socket, const SocketAddress& address, int timeoutMs) {
  const int fd = static_cast<int>(socket);
  sockaddr_storage to{};
  std::memcpy(&to, address.bytes.data(), address.bytes.size());
  ConnectEnd end;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), static_cast<socklen_t>(address.bytes.size())) != 0) {
    end.error = errno;
    // An immediate success leaves error at 0; any error other than EINPROGRESS is returned as it
    // stands.
    if (end.error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, timeoutMs) == 0) {
        end.timedOut = true;
        return end;
      }
      socklen_t len = sizeof end.error;
      // Once the socket is writable, SO_ERROR holds the connect's result: 0 when connected,
      // otherwise the errno value.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &end.error, &len);
    }
  }
  return end;
}

bool IsConnectionRefused(int code) { return code == ECONNREFUSED; }

std::string AddressText(const SocketAddress& address) {
  sockaddr_storage from{};
  std::memcpy(&from, address.bytes.data(), std::min(address.bytes.size(), sizeof from));
  char text[NI_MAXHOST] = {};
  // NI_NUMERICHOST keeps this from doing a reverse name lookup; "?" is returned when the
  // conversion fails.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&from), static_cast<socklen_t>(address.bytes.size()), text,
                  sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    return "?";
  return text;
}

}  // namespace detail
}  // namespace lmr
