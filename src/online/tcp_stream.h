#pragma once
// The TCP byte stream under the HTTP transport. The caller passes the
// time-out on each call, so all bounds stay with the transport.

#include <cstddef>
#include <memory>
#include <string>

#include "common/sockets/tcp_connect.h"

namespace lmr {

class TTcpStream {
 public:
  static constexpr long TimedOut = -1;

  virtual ~TTcpStream() = default;
  // False when no connection was made within timeoutMs; TcpError on failure.
  virtual bool Connect(const std::string& host, int port, int timeoutMs) = 0;
  virtual bool IsOpen() const = 0;
  // Waits up to timeoutMs (0: do not wait). Returns the bytes read, 0 when
  // the peer closed the connection, TimedOut when nothing arrived.
  virtual long ReadSome(char* buffer, std::size_t size, int timeoutMs) = 0;
  // False when the peer took no bytes for timeoutMs; TcpError on failure.
  virtual bool WriteAll(const std::string& bytes, int timeoutMs) = 0;
  virtual void Close() = 0;
};

// Plain sockets: the stream is written once, its socket calls are POSIX or
// Winsock by build.
std::unique_ptr<TTcpStream> CreateSocketStream();

namespace detail {

enum class SocketWait { Ready, TimedOut, Failed };

// How one send or receive call ended.
struct SocketIo {
  enum State { Done, WouldBlock, Interrupted, Failed } state = Done;
  long count = 0;  // the bytes moved when Done
  int error = 0;   // the system's socket error code when Failed
};

// Platform: waits up to timeoutMs for bytes to read; `error` set when Failed.
SocketWait WaitReadable(lmr::NativeSocket socket, int timeoutMs, int& error);
// Platform: waits up to timeoutMs for room to write; `error` set when Failed.
SocketWait WaitWritable(lmr::NativeSocket socket, int timeoutMs, int& error);
// Platform: one receive on the non-blocking socket.
SocketIo Receive(lmr::NativeSocket socket, char* buffer, std::size_t size);
// Platform: one send on the non-blocking socket.
SocketIo Send(lmr::NativeSocket socket, const char* bytes, std::size_t size);

}  // namespace detail

}  // namespace lmr
