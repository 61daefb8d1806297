/*
 * Winsock side of the socket helpers. WaitSocket runs select on one socket for read or write
 * readiness, and Ended maps the results of recv and send to SocketIo.
 */
#include "online/tcp_stream.h"

#include <winsock2.h>

namespace lmr::detail {

namespace {

SocketWait WaitSocket(lmr::NativeSocket socket, bool forWrite, int timeoutMs, int& error) {
  const SOCKET s = static_cast<SOCKET>(socket);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // The milliseconds are split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores select's first argument, hence 0; the socket goes in the read or the write set
  // only.
  const int rc = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv);
  if (rc == SOCKET_ERROR) {
    error = WSAGetLastError();
    return SocketWait::Failed;
  }
  return rc > 0 ? SocketWait::Ready : SocketWait::TimedOut;
}

SocketIo Ended(int n) {
  SocketIo io;
  if (n != SOCKET_ERROR) {
    io.count = n;
    return io;
  }
  io.error = WSAGetLastError();
  // Only WSAEWOULDBLOCK becomes WouldBlock; every other error is Failed, so Interrupted never
  // comes from here.
  io.state = io.error == WSAEWOULDBLOCK ? SocketIo::WouldBlock : SocketIo::Failed;
  return io;
}

}  // namespace

SocketWait WaitReadable(lmr::NativeSocket socket, int timeoutMs, int& error) {
  return WaitSocket(socket, false, timeoutMs, error);
}

SocketWait WaitWritable(lmr::NativeSocket socket, int timeoutMs, int& error) {
  return WaitSocket(socket, true, timeoutMs, error);
}

SocketIo Receive(lmr::NativeSocket socket, char* buffer, std::size_t size) {
  return Ended(recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0));
}

SocketIo Send(lmr::NativeSocket socket, const char* bytes, std::size_t size) {
  return Ended(send(static_cast<SOCKET>(socket), bytes, static_cast<int>(size), 0));
}

}  // namespace lmr::detail
