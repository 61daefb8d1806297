#pragma once
// Opening a TCP connection under the wizard's bounds: the host name is looked
// up within kNameResolutionBoundMs, then each address it gives is tried in
// turn, each connect waiting at most the caller's time-out. The tries are
// written once here; the socket calls are POSIX or Winsock by build, and
// Winsock is started once, on the first connect.
#include <cstdint>
#include <string>
#include <vector>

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

namespace detail {

// One address a host name gave, in the form the system's socket calls take.
struct SocketAddress {
  int family = 0;
  int type = 0;
  int protocol = 0;
  std::vector<unsigned char> bytes;  // the system's sockaddr of that family
};

struct ResolvedHost {
  std::vector<SocketAddress> addresses;
  int error = 0;  // the lookup's own code, for LookupErrorText
};

// How one connect to one address ended.
struct ConnectEnd {
  bool timedOut = false;
  int error = 0;  // the system's socket error code; 0 when connected
};

// Platform: "" once sockets can be used, otherwise why not.
std::string StartSockets();
// Platform: the system's lookup, which has no bound of its own.
ResolvedHost ResolveHost(const std::string& host, int port);
// Platform: the text of a lookup's error code.
std::string LookupErrorText(int code);
// Platform: the text of a socket error code.
std::string SocketErrorText(int code);
// Platform: a new socket for the address, non-blocking for its whole life
// (every wait on it has a time-out of its own); kNoSocket with `error` set
// when the system refuses one.
NativeSocket OpenSocket(const SocketAddress& address, int& error);
// Platform: connects the socket, waiting at most timeoutMs.
ConnectEnd ConnectWithin(NativeSocket socket, const SocketAddress& address, int timeoutMs);
// Platform: the code says nothing listens at the address and port.
bool IsConnectionRefused(int code);
// Platform: the numeric form of the address ("10.0.0.5", "::1"), without its port.
std::string AddressText(const SocketAddress& address);

// The lookup as both systems declare it, each with its own addrinfo and
// constants: the stream addresses of any family `lookup` gives for
// host:port, its list then released.
template <class AddressInfo, class Lookup, class Release>
ResolvedHost ResolveWith(const std::string& host, int port, int anyFamily, int stream, Lookup lookup, Release release) {
  AddressInfo hints{};
  hints.ai_family = anyFamily;
  hints.ai_socktype = stream;
  AddressInfo* list = nullptr;
  ResolvedHost resolved;
  resolved.error = lookup(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (resolved.error != 0) return resolved;
  for (const AddressInfo* a = list; a; a = a->ai_next) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
    resolved.addresses.push_back({a->ai_family, a->ai_socktype, a->ai_protocol, {bytes, bytes + a->ai_addrlen}});
  }
  release(list);
  return resolved;
}

}  // namespace detail

}  // namespace lmr
