/*
 * Implements the socket-backed TTcpStream returned by CreateSocketStream. Each call first checks
 * that the socket is open, then waits on it with the caller's time-out through the platform
 * helpers in detail, and then does one receive or repeated sends. A failed wait or socket call is
 * thrown as TcpError with the system's error text. A time-out is not an error: reads return
 * TimedOut and writes return false, and the caller decides what follows.
 */
#include "online/tcp_stream.h"

#include <utility>

#include "common/sockets/tcp_connect.h"
#include "online/http_errors.h"

namespace lmr {

namespace {

using detail::SocketIo;
using detail::SocketWait;

class TSocketStream : public TTcpStream {
 public:
  bool Connect(const std::string& host, int port, int timeoutMs) override {
    // Any earlier connection is closed before a new one is attempted.
    Close();
    lmr::TcpConnectResult result = lmr::ConnectTcp(host, port, timeoutMs);
    // A non-empty failure text means the connect failed outright; otherwise the result is whether
    // the socket ended up open.
    if (!result.failure.empty()) throw TcpError(result.failure);
    Socket = std::move(result.socket);
    return Socket.IsOpen();
  }

  bool IsOpen() const override { return Socket.IsOpen(); }

  long ReadSome(char* buffer, std::size_t size, int timeoutMs) override {
    if (!Socket.IsOpen()) throw TcpError("Not connected");
    int error = 0;
    const SocketWait wait = detail::WaitReadable(Socket.Get(), timeoutMs, error);
    if (wait == SocketWait::Failed) throw TcpError(lmr::SocketFailureText("Socket wait failed", error));
    // TimedOut is -1, kept apart from 0, which Receive yields when the peer closed.
    if (wait == SocketWait::TimedOut) return TimedOut;
    const SocketIo read = detail::Receive(Socket.Get(), buffer, size);
    if (read.state == SocketIo::Failed) throw TcpError(lmr::SocketFailureText("Socket read failed", read.error));
    // Readable, yet nothing came after all: as if nothing had arrived.
    if (read.state != SocketIo::Done) return TimedOut;
    return read.count;
  }

  bool WriteAll(const std::string& bytes, int timeoutMs) override {
    if (!Socket.IsOpen()) throw TcpError("Not connected");
    std::size_t done = 0;
    // An Interrupted send matches no branch and is simply retried on the next pass.
    while (done < bytes.size()) {
      const SocketIo sent = detail::Send(Socket.Get(), bytes.data() + done, bytes.size() - done);
      if (sent.state == SocketIo::Done) {
        // Partial sends advance the offset: 1000 bytes with 600 taken sends the last 400 from
        // offset 600.
        done += static_cast<std::size_t>(sent.count);
      } else if (sent.state == SocketIo::Failed) {
        throw TcpError(lmr::SocketFailureText("Socket write failed", sent.error));
      } else if (sent.state == SocketIo::WouldBlock) {
        int error = 0;
        const SocketWait wait = detail::WaitWritable(Socket.Get(), timeoutMs, error);
        if (wait == SocketWait::Failed) throw TcpError(lmr::SocketFailureText("Socket wait failed", error));
        // Each wait gets the full timeoutMs again, so a peer taking bytes slowly can stretch the
        // whole write past it.
        if (wait == SocketWait::TimedOut) return false;
      }
    }
    return true;
  }

  void Close() override { Socket.Close(); }

 private:
  lmr::SocketHandle Socket;
};

}  // namespace

std::unique_ptr<TTcpStream> CreateSocketStream() { return std::make_unique<TSocketStream>(); }

}  // namespace lmr
