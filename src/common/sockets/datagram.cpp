#include "common/sockets/datagram.h"

namespace lmr::detail {

SocketAddress WithPort(const SocketAddress& address, std::uint16_t port) {
  // sin_port and sin6_port: two bytes in network order after the family.
  SocketAddress to = address;
  if (to.bytes.size() >= 4) {
    to.bytes[2] = static_cast<unsigned char>(port >> 8);
    to.bytes[3] = static_cast<unsigned char>(port & 0xFF);
  }
  return to;
}

}  // namespace lmr::detail
