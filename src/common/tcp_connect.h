#pragma once
// Opening a TCP connection under the wizard's bounds: the host name is looked
// up within kNameResolutionBoundMs, then each address it gives is tried in
// turn, each connect waiting at most the caller's time-out. POSIX sockets or
// Winsock by build; Winsock is started once, on the first connect.
#include <cstdint>
#include <string>

namespace lmr {

// A socket of the platform: a descriptor, or a Winsock SOCKET, whose invalid
// value is -1 in this type too.
using NativeSocket = std::intptr_t;
inline constexpr NativeSocket kNoSocket = -1;

// Owns one socket and closes it when it goes.
class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(NativeSocket socket) : socket_(socket) {}
  ~SocketHandle() { Close(); }
  SocketHandle(SocketHandle&& other) noexcept : socket_(other.Release()) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept {
    if (this != &other) {
      Close();
      socket_ = other.Release();
    }
    return *this;
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;

  bool IsOpen() const { return socket_ != kNoSocket; }
  NativeSocket Get() const { return socket_; }
  void Close();

 private:
  NativeSocket Release() {
    const NativeSocket s = socket_;
    socket_ = kNoSocket;
    return s;
  }
  NativeSocket socket_ = kNoSocket;
};

// How one connect ended: an open socket, a time-out, or a failure and why.
// A failure comes back as text rather than thrown: the caller raises its own
// kind of error, and the exception capture records every throw
// (exception_capture.h), so one translated on the way up would count twice.
struct TcpConnectResult {
  SocketHandle socket;  // open and non-blocking when connected
  bool timedOut = false;
  std::string failure;  // "Cannot resolve <host>: ..." or "Cannot connect to <host>:<port>: ..."
};

// A lookup still running at its bound raises BoundExceeded; a connect that
// times out ends the tries.
TcpConnectResult ConnectTcp(const std::string& host, int port, int timeoutMs);

// "<what>: <the system's text for a socket error code>".
std::string SocketFailureText(const std::string& what, int code);

}  // namespace lmr
