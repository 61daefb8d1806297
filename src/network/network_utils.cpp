/*
 * Holds the platform-independent parts of the network probes: the kind text, text trimming, the
 * localhost port probe and its parallel runner, a grow-and-retry reader for system tables, and the
 * Administrators group test. The port probe and its runner share the wizard's port bound.
 * ReadSizedBlock runs the callbacks the Windows probes supply, so it holds no knowledge of any
 * API.
 */
#include "network/network_utils.h"

#include <algorithm>
#include <exception>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "common/sockets/tcp_connect.h"

namespace lmr {
namespace {

// More than one extra round means the table keeps growing; give up then.
constexpr int kSizedReadAttempts = 4;
// No adapter table or group list comes near this; a larger request is bogus.
constexpr std::uint32_t kLargestBlock = 16u * 1024 * 1024;

}  // namespace

// Matches the whole value, so a combined value such as 6 (2 and 4) or 0 gives the unknown text.
std::string InternetConnectionKindText(std::uint32_t flags) {
  switch (flags) {
    case 1: return "INTERNET_CONNECTION_MODEM";
    case 2: return "INTERNET_CONNECTION_LAN";
    case 4: return "INTERNET_CONNECTION_PROXY";
    case 8: return "INTERNET_CONNECTION_MODEM_BUSY";
    case 32: return "INTERNET_CONNECTION_OFFLINE";
    case 64: return "INTERNET_CONNECTION_CONFIGURED";
    default: return "INTERNET_CONNECTION_UNKNOWN";
  }
}

std::string TrimText(const std::string& text) {
  // Anything at or below space counts as blank, such as tab, newline and NUL. Bytes of 0x80 and
  // above are kept, through the unsigned char cast.
  const auto kept = [](char c) { return static_cast<unsigned char>(c) > ' '; };
  const auto first = std::find_if(text.begin(), text.end(), kept);
  const auto last = std::find_if(text.rbegin(), text.rend(), kept).base();
  // For "  a\t" this gives "a". For all-blank text, first is the end and last is the begin, which
  // gives "".
  return first < last ? std::string(first, last) : std::string();
}

bool IsLocalPortOpen(std::uint16_t port) {
  try {
    return ConnectTcp("127.0.0.1", port, static_cast<int>(kPortProbeBoundMs)).socket.IsOpen();
  } catch (const std::exception&) {
    return false;  // no thread for the address lookup, or no answer from it in time
  }
}

std::vector<bool> ProbeSideBySide(const std::vector<std::uint16_t>& ports,
                                  const std::function<bool(std::uint16_t)>& probe, std::uint32_t boundMs) {
  std::vector<BoundedCall<bool>> calls;
  for (const std::uint16_t port : ports)
    calls.emplace_back("127.0.0.1:" + std::to_string(port), boundMs, [probe, port] { return probe(port); });
  // One deadline for all the ports together, not one per port.
  WaitForAll(calls, boundMs);
  std::vector<bool> open;
  for (BoundedCall<bool>& call : calls) {
    try {
      open.push_back(call.Take());
    } catch (const BoundExceeded&) {
      // A call past the deadline answers closed. Any other exception from Take goes to the caller.
      open.push_back(false);
    }
  }
  return open;
}

std::vector<std::uint8_t> ReadSizedBlock(std::uint32_t initialSize, const BlockReader& read, bool& filled) {
  std::vector<std::uint8_t> buffer(initialSize, 0);
  filled = false;
  for (int attempt = 0; attempt < kSizedReadAttempts; ++attempt) {
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    const BlockAnswer answer = read(buffer.data(), size);
    if (answer == BlockAnswer::Filled) {
      filled = true;
      return buffer;
    }
    // Stops on failure, on a size that does not grow the buffer, or on one above 16 MiB. For
    // example, 15960 then a reported 20000 grows the buffer and asks again, with at most four
    // calls in all.
    if (answer == BlockAnswer::Failed || size <= buffer.size() || size > kLargestBlock) break;
    buffer.assign(size, 0);
  }
  // Clears partial data, so a caller never sees a half-filled table.
  std::fill(buffer.begin(), buffer.end(), 0);
  return buffer;
}

const std::string& AdministratorsSid() {
  // Revision 1, two sub-authorities, NT authority 5, then 32 and 544 little-endian.
  static const std::string sid(
      "\x01\x02\x00\x00\x00\x00\x00\x05"
      "\x20\x00\x00\x00\x20\x02\x00\x00",
      16);
  return sid;
}

bool ContainsAdministrators(const std::vector<std::string>& groupSids) {
  // Compares whole identifiers byte for byte, so only an exact copy matches.
  return std::find(groupSids.begin(), groupSids.end(), AdministratorsSid()) != groupSids.end();
}

}  // namespace lmr
