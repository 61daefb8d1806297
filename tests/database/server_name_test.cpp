// The server text as the drivers read it, a client alias's entry, and the
// bytes of the two questions the reachability probe asks.
#include <gtest/gtest.h>

#include <string>

#include "database/server_name.h"
#include "database/server_wire.h"

namespace lmr {
namespace {

TEST(ServerName, ReadAsTheDriversReadIt) {
  // Port 0 means no port was given, and the valid range is 1 to 65535. A space after the comma is
  // allowed. "tcp:" is stripped in any case and leaves `protocol` empty, while "np:" and "lpc:"
  // are kept in it. "lpc:(local)" is not counted as local, but "localhost" is.
  const struct {
    const char* text;
    const char* host;  // nullptr: not read, `instance` then holds the reason's word
    const char* instance;
    int port;
    bool local;
    const char* protocol;
  } cases[] = {
      {"SCHOOLSRV", "SCHOOLSRV", "", 0, false, ""},
      {"  SCHOOLSRV  ", "SCHOOLSRV", "", 0, false, ""},
      {"SCHOOLSRV\\SQLEXPRESS", "SCHOOLSRV", "SQLEXPRESS", 0, false, ""},
      {"SCHOOLSRV,1500", "SCHOOLSRV", "", 1500, false, ""},
      {"SCHOOLSRV\\LMR,2433", "SCHOOLSRV", "LMR", 2433, false, ""},
      {"10.0.0.5, 1433", "10.0.0.5", "", 1433, false, ""},
      {"tcp:SCHOOLSRV,1433", "SCHOOLSRV", "", 1433, false, ""},
      {"TCP:schoolsrv", "schoolsrv", "", 0, false, ""},
      {"(local)", "(local)", "", 0, true, ""},
      {"(LOCAL)\\MSDE", "(LOCAL)", "MSDE", 0, true, ""},
      {".", ".", "", 0, true, ""},
      {".\\SQLEXPRESS", ".", "SQLEXPRESS", 0, true, ""},
      {"localhost,33641", "localhost", "", 33641, true, ""},
      {"np:\\\\SCHOOLSRV\\pipe\\sql\\query", "\\\\SCHOOLSRV\\pipe\\sql\\query", "", 0, false, "np"},
      {"lpc:(local)", "(local)", "", 0, false, "lpc"},
      {"", nullptr, "names no server", 0, false, ""},
      {"   ", nullptr, "names no server", 0, false, ""},
      {",1433", nullptr, "names no server", 0, false, ""},
      {"SCHOOLSRV\\", nullptr, "without an instance", 0, false, ""},
      {"SCHOOLSRV,", nullptr, "not a number", 0, false, ""},
      {"SCHOOLSRV,0", nullptr, "not a number", 0, false, ""},
      {"SCHOOLSRV,65536", nullptr, "not a number", 0, false, ""},
      {"SCHOOLSRV,14x3", nullptr, "not a number", 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const std::optional<ServerName> name = ParseServerName(c.text, why);
    // For a text that must not be read, the `instance` column holds a word that has to appear in
    // `why`, matched as a substring.
    if (!c.host) {
      EXPECT_FALSE(name);
      EXPECT_NE(why.find(c.instance), std::string::npos) << why;
      continue;
    }
    ASSERT_TRUE(name) << why;
    EXPECT_EQ(name->host, c.host);
    EXPECT_EQ(name->instance, c.instance);
    EXPECT_EQ(name->port, c.port);
    EXPECT_EQ(name->local, c.local);
    EXPECT_EQ(name->protocol, c.protocol);
  }
  std::string why;
  // LookupName turns the local name "(local)" into "localhost" and keeps only the host of "SRV\I",
  // dropping the instance.
  EXPECT_EQ(LookupName(*ParseServerName("(local)", why)), "localhost");
  EXPECT_EQ(LookupName(*ParseServerName("SRV\\I", why)), "SRV");
}

// The entry is split at its first comma into library and server, so a pipe path or "host,port"
// stays whole. An entry with no comma gives an empty server. TCP is recognised from DBMSSOCN in
// either case.
TEST(ServerName, AliasEntries) {
  const struct {
    const char* entry;
    const char* library;
    const char* server;
    bool tcp;
  } cases[] = {
      {"DBMSSOCN,10.0.0.5,1433", "DBMSSOCN", "10.0.0.5,1433", true},
      {"dbmssocn,SCHOOLSRV\\LMR", "dbmssocn", "SCHOOLSRV\\LMR", true},
      {"DBNMPNTW,\\\\SCHOOLSRV\\pipe\\sql\\query", "DBNMPNTW", "\\\\SCHOOLSRV\\pipe\\sql\\query", false},
      {"DBMSSOCN", "DBMSSOCN", "", true},
  };
  for (const auto& c : cases) {
    const AliasTarget t = ParseAliasEntry(c.entry);
    EXPECT_EQ(t.library, c.library) << c.entry;
    EXPECT_EQ(t.server, c.server) << c.entry;
    EXPECT_EQ(t.tcp, c.tcp) << c.entry;
  }
}

std::string BrowserReply(const std::string& text) {
  // The byte 5, then the text's length as a little-endian 16-bit value (low byte first), then the
  // text.
  return std::string(1, '\x05') + static_cast<char>(text.size() & 0xFF) + static_cast<char>(text.size() >> 8) + text;
}

TEST(ServerWire, BrowserQuestionAndAnswers) {
  // The byte 4, the instance name and a terminating NUL: 1 + 10 + 1 = 12 bytes for SQLEXPRESS.
  EXPECT_EQ(BrowserInstanceRequest("SQLEXPRESS"), std::string("\x04SQLEXPRESS\0", 12));
  // Two instance records, each ended by ";;". The second also lists a named pipe after its TCP
  // port.
  const std::string two =
      "ServerName;SRV;InstanceName;MSSQLSERVER;IsClustered;No;Version;8.00.2039;tcp;1433;;"
      "ServerName;SRV;InstanceName;LMR;IsClustered;No;Version;8.00.194;tcp;2433;np;\\\\SRV\\pipe\\MSSQL$"
      "LMR\\sql\\query;;";
  const struct {
    std::string bytes;
    const char* instance;
    bool answer;
    bool listed;
    int port;
  } cases[] = {
      {BrowserReply(two), "lmr", true, true, 2433},
      {BrowserReply(two), "MSSQLSERVER", true, true, 1433},
      {BrowserReply(two), "OTHER", true, false, 0},
      {BrowserReply(
           "ServerName;SRV;InstanceName;NOTCP;IsClustered;No;Version;9.00.1399.06;np;\\\\SRV\\pipe\\sql\\query;;"),
       "NOTCP", true, true, 0},
      {BrowserReply("ServerName;SRV;InstanceName;BAD;tcp;99999;;"), "BAD", true, true, 0},
      {"HTTP/1.1 400 Bad Request\r\n", "LMR", false, false, 0},
      {"", "LMR", false, false, 0},
  };
  // Instance names match regardless of case, so "lmr" finds LMR. An instance that is not listed
  // still gives an answer, with `listed` false. A record with no tcp entry, or with port 99999, is
  // listed with port 0. Bytes that are not a browser reply, including none at all, give nullopt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    const std::optional<BrowserAnswer> a = ParseBrowserAnswer(c.bytes, c.instance);
    ASSERT_EQ(a.has_value(), c.answer);
    if (!a) continue;
    EXPECT_EQ(a->instanceListed, c.listed);
    EXPECT_EQ(a->tcpPort, c.port);
  }
}

TEST(ServerWire, PreloginQuestionAndAnswers) {
  const std::string request = PreloginRequest("MSSQLServer");
  ASSERT_GE(request.size(), 8u);
  EXPECT_EQ(request[0], '\x12');
  EXPECT_EQ(request[1], '\x01');
  // Bytes 2 and 3 hold the whole packet's length high byte first, the reverse of the browser
  // reply's order.
  EXPECT_EQ(
      static_cast<std::size_t>(static_cast<unsigned char>(request[2]) << 8 | static_cast<unsigned char>(request[3])),
      request.size());
  EXPECT_NE(request.find(std::string("MSSQLServer\0", 12)), std::string::npos);

  // SQL Server 2000 SP4's answer: version 8.0.2039, encryption not supported, instance accepted.
  const std::string payload = std::string("\x00\x00\x10\x00\x06\x01\x00\x16\x00\x01\x02\x00\x17\x00\x01\xff", 16) +
                              std::string("\x08\x00\x07\xf7\x00\x00\x02\x00", 8);
  // The header is 8 bytes, and its fourth byte carries the total length: 8 + 24 = 32, small enough
  // for one byte.
  const std::string header =
      std::string("\x04\x01\x00", 3) + static_cast<char>(8 + payload.size()) + std::string(4, '\0');
  const std::string answer = header + payload;
  // From 5 bytes it asks for the 3 that complete the 8-byte header. From 12 bytes the length is
  // known, so it asks for 32 - 12 = 20. The full packet needs 0.
  EXPECT_EQ(PreloginBytesMissing(answer.substr(0, 5)), 3u);
  EXPECT_EQ(PreloginBytesMissing(answer.substr(0, 12)), answer.size() - 12);
  EXPECT_EQ(PreloginBytesMissing(answer), 0u);
  // A reply that is not a TDS packet asks for nothing more, so the reader stops at once instead of
  // waiting out its bound.
  EXPECT_EQ(PreloginBytesMissing("HTTP/1.1 400"), 0u) << "an answer that is no TDS packet needs nothing more";
  EXPECT_EQ(ParsePreloginAnswer(answer), std::optional<std::string>("8.0.2039"));
  const struct {
    const char* what;
    std::string bytes;
  } notTds[] = {
      {"an HTTP server", "HTTP/1.1 400 Bad Request\r\n\r\n"},
      {"a login packet type", std::string("\x10") + answer.substr(1)},
      {"an option past the end", header + std::string("\x00\x00\x40\x00\x06\xff", 6) + std::string(18, '\0')},
      {"no version option", std::string("\x04\x01\x00\x0f\x00\x00\x00\x00\x01\x00\x06\x00\x01\xff\x02", 15)},
  };
  // Each of these must be refused: a wrong packet type, an option offset pointing past the data,
  // or a packet with no version option.
  for (const auto& c : notTds) EXPECT_FALSE(ParsePreloginAnswer(c.bytes)) << c.what;
}

}  // namespace
}  // namespace lmr
