#pragma once
// One question over UDP and the first answer to it, for the SQL Server
// Browser: the socket is connected to the peer, so a port nobody listens on
// is told apart from a peer that stays silent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/sockets/tcp_connect.h"

namespace lmr {

struct DatagramAnswer {
  std::string bytes;      // the answer, at most maxBytes
  bool timedOut = false;  // nothing came within the time-out
  bool refused = false;   // the peer's system said nothing listens there
  std::string failure;    // any other failure, in the system's words
};

// Sends `question` to the address (a host's lookup result) at `port` and
// waits at most timeoutMs for one datagram back. Never throws.
DatagramAnswer AskDatagram(const detail::SocketAddress& address, std::uint16_t port, const std::string& question,
                           int timeoutMs, std::size_t maxBytes);

namespace detail {
// The address with another port (both families keep it at the same place).
SocketAddress WithPort(const SocketAddress& address, std::uint16_t port);
}  // namespace detail

}  // namespace lmr
