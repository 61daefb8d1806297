#pragma once
// The two questions the reachability probe asks a database server, as bytes:
// the SQL Server Resolution Protocol's CLNT_UCAST_INST on UDP 1434 (which
// TCP port an instance listens on) and a TDS PRELOGIN without a login
// (which server answers there).
#include <cstdint>
#include <optional>
#include <string>

namespace lmr {

inline constexpr std::uint16_t kSqlBrowserPort = 1434;
inline constexpr std::uint16_t kSqlServerDefaultPort = 1433;

// CLNT_UCAST_INST (0x04) for the instance.
std::string BrowserInstanceRequest(const std::string& instance);

// What the browser's SVR_RESP (0x05) says of the instance.
struct BrowserAnswer {
  bool instanceListed = false;
  std::uint16_t tcpPort = 0;  // 0: no "tcp" entry for it
  std::string version;        // "8.00.194", as the browser says it
};
// Nothing when the bytes are not a browser's answer.
std::optional<BrowserAnswer> ParseBrowserAnswer(const std::string& bytes, const std::string& instance);

// A PRELOGIN packet (TDS 7.1 client, no encryption) naming the instance.
std::string PreloginRequest(const std::string& instance);

// How many bytes of the answer are still needed for a whole packet: 0 once
// `bytes` holds it (its header's length), or as soon as they cannot be one.
std::size_t PreloginBytesMissing(const std::string& bytes);

// The server's version ("8.0.2039") from a PRELOGIN answer; nothing when
// the bytes are not one.
std::optional<std::string> ParsePreloginAnswer(const std::string& bytes);

}  // namespace lmr
