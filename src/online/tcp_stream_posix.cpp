/*
 * POSIX side of the socket helpers. poll waits for readiness, recv and send run once, and Ended
 * maps their result and errno to a SocketIo state.
 */
#include "online/tcp_stream.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace lmr::detail {

namespace {

// Non-negative is Done with its count, including recv's 0 on peer close; EAGAIN/EWOULDBLOCK is
// WouldBlock, EINTR Interrupted, other errno Failed with that code.
SocketIo Ended(ssize_t n) {
  SocketIo io;
  if (n >= 0) {
    io.count = static_cast<long>(n);
  } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
    io.state = SocketIo::WouldBlock;
  } else if (errno == EINTR) {
    io.state = SocketIo::Interrupted;
  } else {
    io.state = SocketIo::Failed;
    io.error = errno;
  }
  return io;
}

}  // namespace

SocketWait WaitReadable(lmr::NativeSocket socket, int timeoutMs, int& error) {
  pollfd p{static_cast<int>(socket), POLLIN, 0};
  int ready;
  // A poll cut short by a signal restarts with the full timeoutMs.
  do ready = poll(&p, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    error = errno;
    return SocketWait::Failed;
  }
  return ready == 0 ? SocketWait::TimedOut : SocketWait::Ready;
}

// A failed poll counts as ready: the send tried next names what is wrong.
SocketWait WaitWritable(lmr::NativeSocket socket, int timeoutMs, int&) {
  pollfd p{static_cast<int>(socket), POLLOUT, 0};
  return poll(&p, 1, timeoutMs) == 0 ? SocketWait::TimedOut : SocketWait::Ready;
}

SocketIo Receive(lmr::NativeSocket socket, char* buffer, std::size_t size) {
  return Ended(recv(static_cast<int>(socket), buffer, size, 0));
}

SocketIo Send(lmr::NativeSocket socket, const char* bytes, std::size_t size) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
  return Ended(send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL));
}

}  // namespace lmr::detail
