#include "common/tcp_connect.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <string>
#include <utility>

#include "common/bounded_call.h"
#include "common/bounds.h"

namespace lmr {
namespace {

// Winsock is started once per process and left running until exit; the
// answer is WSAStartup's, 0 when it runs.
int StartWinsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started;
}

// SOCKET_ERROR when select fails; otherwise `ready` tells whether the
// connect ended, either way, within timeoutMs.
int WaitConnectEnded(SOCKET s, int timeoutMs, bool& ready) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  // A failed non-blocking connect is reported in the except set on Winsock.
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int rc = select(0, nullptr, &writable, &failed, &tv);
  ready = rc > 0;
  return rc == SOCKET_ERROR ? SOCKET_ERROR : 0;
}

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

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
    Resolved r{AddressList(list, &freeaddrinfo), ""};
    if (rc != 0) r.failure = SocketFailureText("Cannot resolve " + host, rc);
    return r;
  });
}

}  // namespace

void SocketHandle::Close() {
  if (socket_ != kNoSocket) closesocket(static_cast<SOCKET>(socket_));
  socket_ = kNoSocket;
}

std::string SocketFailureText(const std::string& what, int code) {
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "Socket error " + std::to_string(code);
  return what + ": " + message;
}

TcpConnectResult ConnectTcp(const std::string& host, int port, int timeoutMs) {
  TcpConnectResult result;
  if (const int rc = StartWinsock()) {
    result.failure = SocketFailureText("WSAStartup failed", rc);
    return result;
  }
  const Resolved resolved = Resolve(host, port);
  if (!resolved.failure.empty()) {
    result.failure = resolved.failure;
    return result;
  }
  int lastError = 0;
  for (addrinfo* a = resolved.list.get(); a && !result.socket.IsOpen(); a = a->ai_next) {
    SocketHandle s(static_cast<NativeSocket>(socket(a->ai_family, a->ai_socktype, a->ai_protocol)));
    if (!s.IsOpen()) {
      lastError = WSAGetLastError();
      continue;
    }
    const SOCKET native = static_cast<SOCKET>(s.Get());
    // Non-blocking for the whole life of the socket: every wait on it is a
    // select with its own time-out.
    u_long nonBlocking = 1;
    ioctlsocket(native, FIONBIO, &nonBlocking);
    int error = 0;
    if (::connect(native, a->ai_addr, static_cast<int>(a->ai_addrlen)) == SOCKET_ERROR) {
      error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) {
        bool ready = false;
        if (WaitConnectEnded(native, timeoutMs, ready) == SOCKET_ERROR) {
          error = WSAGetLastError();
        } else if (!ready) {
          result.timedOut = true;
          return result;
        } else {
          int len = sizeof error;
          getsockopt(native, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len);
        }
      }
    }
    if (error == 0) {
      result.socket = std::move(s);
    } else {
      lastError = error;
    }
  }
  if (!result.socket.IsOpen())
    result.failure = SocketFailureText("Cannot connect to " + host + ":" + std::to_string(port), lastError);
  return result;
}

}  // namespace lmr
