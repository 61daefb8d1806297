#include "online/tcp_stream.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include <utility>

#include "common/tcp_connect.h"
#include "online/http_errors.h"

namespace online {

namespace {

class TPosixTcpStream : public TTcpStream {
public:
  bool Connect(const std::string &host, int port, int timeoutMs) override {
    Close();
    lmr::TcpConnectResult result = lmr::ConnectTcp(host, port, timeoutMs);
    if (!result.failure.empty()) throw ETcpError(result.failure);
    Socket = std::move(result.socket);
    return Socket.IsOpen();
  }

  bool IsOpen() const override { return Socket.IsOpen(); }

  long ReadSome(char *buffer, std::size_t size, int timeoutMs) override {
    if (!Socket.IsOpen()) throw ETcpError("Not connected");
    pollfd p{Fd(), POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) throw ETcpError(lmr::SocketFailureText("Socket wait failed", errno));
    if (ready == 0) return TimedOut;
    const ssize_t n = recv(Fd(), buffer, size, 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return TimedOut;
      throw ETcpError(lmr::SocketFailureText("Socket read failed", errno));
    }
    return static_cast<long>(n);
  }

  bool WriteAll(const std::string &bytes, int timeoutMs) override {
    if (!Socket.IsOpen()) throw ETcpError("Not connected");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(Fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{Fd(), POLLOUT, 0};
        if (poll(&p, 1, timeoutMs) == 0) return false;
      } else if (errno != EINTR) {
        throw ETcpError(lmr::SocketFailureText("Socket write failed", errno));
      }
    }
    return true;
  }

  void Close() override { Socket.Close(); }

private:
  int Fd() const { return static_cast<int>(Socket.Get()); }

  lmr::SocketHandle Socket;
};

} // namespace

std::unique_ptr<TTcpStream> CreateSocketStream() { return std::make_unique<TPosixTcpStream>(); }

} // namespace online
