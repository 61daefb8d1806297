/*
 * Opens a TCP connection on POSIX sockets, all in one place. Resolve runs getaddrinfo under
 * CallWithin with kNameResolutionBoundMs, and the address list lives in a unique_ptr that frees it
 * with freeaddrinfo. ConnectTcp then walks that list in order. For each address it opens a
 * non-blocking socket, starts the connect and polls up to timeoutMs for the socket to become
 * writable. It keeps the first socket whose SO_ERROR is 0.
 */
#include "common/tcp_connect.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <utility>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/bounded_call.h"
#include "common/bounds.h"

namespace lmr {
namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// Holds either an address list or the text of why the lookup failed.
struct Resolved {
  AddressList list;
  std::string failure;
};

// The system's lookup has no bound of its own: it runs under the wizard's.
Resolved Resolve(const std::string& host, int port) {
  return CallWithin(host, kNameResolutionBoundMs, [host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    // When the lookup fails the list pointer is still null, so no freeaddrinfo runs for it.
    Resolved r{AddressList(list, &freeaddrinfo), ""};
    if (rc != 0) r.failure = "Cannot resolve " + host + ": " + gai_strerror(rc);
    return r;
  });
}

}  // namespace

void SocketHandle::Close() {
  if (socket_ != kNoSocket) ::close(static_cast<int>(socket_));
  socket_ = kNoSocket;
}

std::string SocketFailureText(const std::string& what, int code) { return what + ": " + std::strerror(code); }

TcpConnectResult ConnectTcp(const std::string& host, int port, int timeoutMs) {
  TcpConnectResult result;
  const Resolved resolved = Resolve(host, port);
  if (!resolved.failure.empty()) {
    result.failure = resolved.failure;
    return result;
  }
  int lastError = 0;
  // The loop stops at the end of the list or as soon as a socket has connected.
  for (addrinfo* a = resolved.list.get(); a && !result.socket.IsOpen(); a = a->ai_next) {
    SocketHandle s(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (!s.IsOpen()) {
      lastError = errno;
      continue;
    }
    const int fd = static_cast<int>(s.Get());
    // Non-blocking for the whole life of the socket: every wait on it is a
    // poll with its own time-out.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // A time-out ends all tries and leaves failure empty, with timedOut set.
        if (poll(&p, 1, timeoutMs) == 0) {
          result.timedOut = true;
          return result;
        }
        socklen_t len = sizeof error;
        // After poll, SO_ERROR holds the connect's result, which is 0 when it connected.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      }
    }
    if (error == 0) {
      result.socket = std::move(s);
    } else {
      lastError = error;
    }
  }
  // lastError comes from the last address that failed; it is 0 when the lookup returned no
  // addresses.
  if (!result.socket.IsOpen())
    result.failure = SocketFailureText("Cannot connect to " + host + ":" + std::to_string(port), lastError);
  return result;
}

}  // namespace lmr
