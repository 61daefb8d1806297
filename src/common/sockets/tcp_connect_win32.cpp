/*
 * Supplies the Winsock versions of the detail calls that ConnectTcp relies on, and SocketHandle's
 * Close. StartSockets runs WSAStartup once per process, and its result is returned to every
 * caller. OpenSocket sets FIONBIO, so connect reports WSAEWOULDBLOCK. ConnectWithin then waits in
 * select on the writable and except sets and reads SO_ERROR. Lookup and socket errors are both
 * Winsock codes, so both get their text from FormatMessageA. AddressText builds the numeric text
 * by hand.
 */
#include "common/sockets/tcp_connect.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace lmr {

void SocketHandle::Close() {
  if (socket_ != kNoSocket) closesocket(static_cast<SOCKET>(socket_));
  socket_ = kNoSocket;
}

namespace detail {
namespace {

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
  // The milliseconds are split into seconds and microseconds: 1500 ms gives {1, 500000}.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int rc = select(0, nullptr, &writable, &failed, &tv);
  // True when the socket shows up in either set, connected or failed; SO_ERROR then tells which.
  ready = rc > 0;
  return rc == SOCKET_ERROR ? SOCKET_ERROR : 0;
}

}  // namespace

// Winsock is started once per process and left running until exit.
std::string StartSockets() {
  // The lambda runs once, on the first call; a failed start keeps its code, and every later call
  // reports that code again without retrying.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started == 0 ? "" : SocketFailureText("WSAStartup failed", started);
}

ResolvedHost ResolveHost(const std::string& host, int port) {
  return ResolveWith<addrinfo>(host, port, AF_UNSPEC, SOCK_STREAM, getaddrinfo, freeaddrinfo);
}

// Winsock's lookup answers with socket error codes.
std::string LookupErrorText(int code) { return SocketErrorText(code); }

std::string SocketErrorText(int code) {
  char text[512] = {};
  // Returns the number of characters written, or 0 when the system has no text for the code.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, n);
  // System messages end in a line break, which is trimmed here so the text fits after "<what>: ".
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "Socket error " + std::to_string(code);
  return message;
}

NativeSocket OpenSocket(const SocketAddress& address, int& error) {
  const SOCKET s = socket(address.family, address.type, address.protocol);
  if (s == INVALID_SOCKET) {
    error = WSAGetLastError();
    return kNoSocket;
  }
  u_long nonBlocking = 1;
  // With this set, connect returns WSAEWOULDBLOCK instead of waiting.
  ioctlsocket(s, FIONBIO, &nonBlocking);
  return static_cast<NativeSocket>(s);
}

ConnectEnd ConnectWithin(NativeSocket socket, const SocketAddress& address, int timeoutMs) {
  const SOCKET native = static_cast<SOCKET>(socket);
  sockaddr_storage to{};
  std::memcpy(&to, address.bytes.data(), address.bytes.size());
  ConnectEnd end;
  if (::connect(native, reinterpret_cast<const sockaddr*>(&to), static_cast<int>(address.bytes.size())) ==
      SOCKET_ERROR) {
    end.error = WSAGetLastError();
    if (end.error == WSAEWOULDBLOCK) {
      bool ready = false;
      if (WaitConnectEnded(native, timeoutMs, ready) == SOCKET_ERROR) {
        // A select failure is reported as that failure's own code, not as a time-out.
        end.error = WSAGetLastError();
      } else if (!ready) {
        end.timedOut = true;
      } else {
        int len = sizeof end.error;
        // SO_ERROR holds the connect's result: 0 when connected, otherwise the Winsock code.
        getsockopt(native, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&end.error), &len);
      }
    }
  }
  return end;
}

bool IsConnectionRefused(int code) { return code == WSAECONNREFUSED; }

// inet_ntoa for IPv4 (getnameinfo and inet_ntop came after XP SP2's first
// Winsock); IPv6 as eight hexadecimal groups.
std::string AddressText(const SocketAddress& address) {
  sockaddr_storage from{};
  std::memcpy(&from, address.bytes.data(), std::min(address.bytes.size(), sizeof from));
  // inet_ntoa's text is copied into the returned string straight away.
  if (from.ss_family == AF_INET) return inet_ntoa(reinterpret_cast<const sockaddr_in*>(&from)->sin_addr);
  if (from.ss_family != AF_INET6) return "?";
  const unsigned char* b = reinterpret_cast<const sockaddr_in6*>(&from)->sin6_addr.s6_addr;
  std::string text;
  char group[8];
  for (int i = 0; i < 16; i += 2) {
    // Each 16-bit group is written in hexadecimal without leading zeros or :: shortening, so ::1
    // becomes "0:0:0:0:0:0:0:1".
    std::snprintf(group, sizeof group, "%s%x", i ? ":" : "", b[i] << 8 | b[i + 1]);
    text += group;
  }
  return text;
}

}  // namespace detail
}  // namespace lmr
