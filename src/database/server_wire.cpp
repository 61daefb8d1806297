/*
 * Builds and reads the bytes of two exchanges: a browser request and its answer, which maps
 * instance names to TCP ports, and a PRELOGIN packet and the version in its reply. The readers
 * check lengths against the bytes held before indexing. PreloginBytesMissing tells the probe's
 * reader how much more to receive before ParsePreloginAnswer can run.
 */
#include "database/server_wire.h"

#include <iterator>
#include <vector>

#include "common/text/case_fold.h"
#include "database/server_name.h"

namespace lmr {
namespace {

constexpr unsigned char kClntUcastInst = 0x04;
constexpr unsigned char kSvrResp = 0x05;
constexpr unsigned char kPreloginPacket = 0x12;
constexpr unsigned char kReplyPacket = 0x04;
constexpr std::size_t kPacketHeader = 8;
constexpr unsigned char kOptionVersion = 0x00;
constexpr unsigned char kOptionEncryption = 0x01;
constexpr unsigned char kOptionInstance = 0x02;
constexpr unsigned char kOptionThreadId = 0x03;
constexpr unsigned char kOptionsEnd = 0xFF;
constexpr unsigned char kEncryptNotSupported = 0x02;

// Casting through unsigned char keeps bytes of 0x80 and above from turning negative when widened.
unsigned Byte(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
unsigned BigEndian16(const std::string& bytes, std::size_t at) { return Byte(bytes, at) << 8 | Byte(bytes, at + 1); }

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty parts are kept, including one after a trailing separator: "a;b;" gives "a", "b" and "",
  // and the pair loop below ignores such an odd last field.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string BrowserInstanceRequest(const std::string& instance) {
  return std::string(1, static_cast<char>(kClntUcastInst)) + instance + std::string(1, '\0');
}

std::optional<BrowserAnswer> ParseBrowserAnswer(const std::string& bytes, const std::string& instance) {
  if (bytes.size() < 3 || Byte(bytes, 0) != kSvrResp) return std::nullopt;
  // The size field is little-endian, and substr clamps it, so a short datagram yields only the
  // bytes that arrived.
  const std::size_t size = Byte(bytes, 1) | Byte(bytes, 2) << 8;
  const std::string text = bytes.substr(3, size);
  // One instance after another, each "key;value;...;" ending in ";;".
  BrowserAnswer answer;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(";;", start);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> fields = Split(text.substr(start, end - start), ';');
    start = end + 2;
    std::string name, version, port;
    // Fields pair as key and value: with "InstanceName;SQL1;tcp;1500" and instance "sql1", the
    // name matches ignoring case and tcpPort becomes 1500.
    for (std::size_t at = 0; at + 1 < fields.size(); at += 2) {
      const std::string key = LowerCase1251(fields[at]);
      if (key == "instancename") name = fields[at + 1];
      if (key == "version") version = fields[at + 1];
      if (key == "tcp") port = fields[at + 1];
    }
    // Records for other instances are skipped; if several match, the last one's values stay, and a
    // listed instance without a usable tcp entry gets port 0.
    if (name.empty() || !SameTextIgnoringCase(name, instance)) continue;
    answer.instanceListed = true;
    answer.version = version;
    answer.tcpPort = PortNumber(port).value_or(0);
  }
  return answer;
}

std::string PreloginRequest(const std::string& instance) {
  struct Option {
    unsigned char token;
    std::string data;
  };
  const Option options[] = {
      {kOptionVersion, std::string("\x07\x00\x00\x00\x00\x00", 6)},
      {kOptionEncryption, std::string(1, static_cast<char>(kEncryptNotSupported))},
      {kOptionInstance, instance + std::string(1, '\0')},
      {kOptionThreadId, std::string(4, '\0')},
  };
  // Each table entry takes five bytes (token, big-endian offset, length), plus one terminator
  // byte, and offsets count from the payload's start. With four options the table is 21 bytes, so
  // the data starts at 21, the next option's at 27 and the instance's at 28.
  const std::size_t tableSize = 5 * std::size(options) + 1;
  std::string table, data;
  for (const Option& o : options) {
    const std::size_t offset = tableSize + data.size();
    table += static_cast<char>(o.token);
    table += static_cast<char>(offset >> 8);
    table += static_cast<char>(offset & 0xFF);
    table += static_cast<char>(o.data.size() >> 8);
    table += static_cast<char>(o.data.size() & 0xFF);
    data += o.data;
  }
  table += static_cast<char>(kOptionsEnd);
  const std::string payload = table + data;
  // The header's length counts the header itself: for instance "SQL1" the payload is 21+6+1+5+4 =
  // 37 bytes and the packet 45.
  const std::size_t length = kPacketHeader + payload.size();
  std::string packet;
  packet += static_cast<char>(kPreloginPacket);
  packet += '\x01';  // end of message
  packet += static_cast<char>(length >> 8);
  packet += static_cast<char>(length & 0xFF);
  packet += std::string("\x00\x00\x01\x00", 4);  // SPID, packet number 1, window
  return packet + payload;
}

std::size_t PreloginBytesMissing(const std::string& bytes) {
  // Not a TDS answer: nothing more makes it one.
  if (!bytes.empty() && Byte(bytes, 0) != kReplyPacket) return 0;
  // Until the header is whole, only its own missing bytes are asked for; after that, its
  // big-endian length at bytes 2..3 sets the total.
  if (bytes.size() < kPacketHeader) return kPacketHeader - bytes.size();
  const std::size_t length = BigEndian16(bytes, 2);
  return length > bytes.size() ? length - bytes.size() : 0;
}

std::optional<std::string> ParsePreloginAnswer(const std::string& bytes) {
  if (bytes.size() < kPacketHeader || Byte(bytes, 0) != kReplyPacket) return std::nullopt;
  const std::size_t length = BigEndian16(bytes, 2);
  if (length < kPacketHeader || length > bytes.size()) return std::nullopt;
  const std::string payload = bytes.substr(kPacketHeader, length - kPacketHeader);
  for (std::size_t at = 0; at < payload.size(); at += 5) {
    // Reaching the end token before any version entry means the answer has none.
    if (Byte(payload, at) == kOptionsEnd) return std::nullopt;
    if (at + 5 > payload.size()) return std::nullopt;
    const std::size_t offset = BigEndian16(payload, at + 1);
    const std::size_t size = BigEndian16(payload, at + 3);
    if (offset + size > payload.size()) return std::nullopt;
    // A version needs at least six bytes: major and minor are single bytes and the build is
    // big-endian, so 08 00 07 F7 gives "8.0.2039".
    if (Byte(payload, at) == kOptionVersion && size >= 6) {
      return std::to_string(Byte(payload, offset)) + "." + std::to_string(Byte(payload, offset + 1)) + "." +
             std::to_string(BigEndian16(payload, offset + 2));
    }
  }
  return std::nullopt;
}

}  // namespace lmr
