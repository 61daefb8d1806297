#include "online/tcp_stream.h"

#include <winsock2.h>

#include <utility>

#include "common/tcp_connect.h"
#include "online/http_errors.h"

namespace online {

namespace {

// SOCKET_ERROR when select fails; otherwise ready tells whether the socket
// became readable (or writable) within timeoutMs.
int WaitSocket(SOCKET s, bool forWrite, int timeoutMs, bool &ready) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int rc = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv);
  ready = rc > 0;
  return rc == SOCKET_ERROR ? SOCKET_ERROR : 0;
}

class TWinsockTcpStream : public TTcpStream {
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
    bool ready = false;
    if (WaitSocket(Native(), false, timeoutMs, ready) == SOCKET_ERROR)
      throw ETcpError(lmr::SocketFailureText("Socket wait failed", WSAGetLastError()));
    if (!ready) return TimedOut;
    const int n = recv(Native(), buffer, static_cast<int>(size), 0);
    if (n == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return TimedOut;
      throw ETcpError(lmr::SocketFailureText("Socket read failed", error));
    }
    return n;
  }

  bool WriteAll(const std::string &bytes, int timeoutMs) override {
    if (!Socket.IsOpen()) throw ETcpError("Not connected");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const int n = send(Native(), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
      if (n != SOCKET_ERROR) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) throw ETcpError(lmr::SocketFailureText("Socket write failed", error));
      bool ready = false;
      if (WaitSocket(Native(), true, timeoutMs, ready) == SOCKET_ERROR)
        throw ETcpError(lmr::SocketFailureText("Socket wait failed", WSAGetLastError()));
      if (!ready) return false;
    }
    return true;
  }

  void Close() override { Socket.Close(); }

private:
  SOCKET Native() const { return static_cast<SOCKET>(Socket.Get()); }

  lmr::SocketHandle Socket;
};

} // namespace

std::unique_ptr<TTcpStream> CreateSocketStream() { return std::make_unique<TWinsockTcpStream>(); }

} // namespace online
