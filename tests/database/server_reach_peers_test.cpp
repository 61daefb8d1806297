// The reachability probe over the platform's own sockets (POSIX here, Winsock
// under Wine) against peers this test runs on loopback in its own threads: a
// SQL Server that answers PRELOGIN as SQL Server 2000 SP4 does, a listener
// that never answers, a port nobody listens on, a SQL Server Browser that
// answers and one that stays silent, and a name that does not resolve.
#include "database/server_reach.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "loopback_server.h"

namespace lmr {
namespace {

// SQL Server 2000 SP4's PRELOGIN answer: version 8.0.2039, no encryption, instance accepted.
std::string PreloginAnswer() {
  const std::string payload = std::string("\x00\x00\x10\x00\x06\x01\x00\x16\x00\x01\x02\x00\x17\x00\x01\xff", 16) +
                              std::string("\x08\x00\x07\xf7\x00\x00\x02\x00", 8);
  // An 8-byte header whose fourth byte is the total length, 8 + 24 = 32, followed by the payload.
  return std::string("\x04\x01\x00", 3) + static_cast<char>(8 + payload.size()) + std::string(4, '\0') + payload;
}

// Accepts one connection and answers its first packet with `answer`; an
// empty answer never comes. Gives up after a few seconds.
class TcpPeer {
 public:
  explicit TcpPeer(std::string answer) {
    // Listen returns the listening socket and writes the port it was given into port_.
    listener_ = loopback::Listen(port_);
    // The worker polls the listener every 20 ms until a client comes, the object is stopping, or 5
    // seconds pass. It accepts a single connection and waits up to 2 s for its first packet. It
    // then holds the connection open until stopped, so a peer with an empty answer looks silent
    // rather than closed.
    worker_ = std::thread([this, answer] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!stop_ && std::chrono::steady_clock::now() < deadline && !loopback::Readable(listener_, 20)) {
      }
      // The zero-wait check tells a real connection apart from a loop that ended on stop or on the
      // deadline.
      if (stop_ || !loopback::Readable(listener_, 0)) return;
      const loopback::TSocket c = accept(listener_, nullptr, nullptr);
      char buffer[512];
      if (loopback::Readable(c, 2000) && recv(c, buffer, sizeof buffer, 0) > 0) {
        asked_ = true;
        if (!answer.empty()) send(c, answer.data(), static_cast<int>(answer.size()), 0);
      }
      while (!stop_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      loopback::CloseSocket(c);
    });
  }
  ~TcpPeer() {
    // The worker sees stop_ within 10 to 20 ms, so join returns promptly. The listener is closed
    // only after join, so the thread never uses a closed socket.
    stop_ = true;
    worker_.join();
    loopback::CloseSocket(listener_);
  }
  int Port() const { return port_; }
  bool Asked() const { return asked_; }

 private:
  // Declared first, so Winsock is set up before the constructor opens any socket and is torn down
  // only after the destructor's body has closed them.
  [[maybe_unused]] loopback::TWinsock winsock_;
  loopback::TSocket listener_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> asked_{false};
  std::thread worker_;
};

// Answers browser questions with `answer` (none: silent) until stopped.
class UdpPeer {
 public:
  explicit UdpPeer(std::string answer) {
    // Binding loopback with port 0 (sockaddr_in is zeroed) lets the system pick a free port, which
    // getsockname then reads back.
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Every datagram received marks asked_ and, unless the answer is empty, gets the answer sent
    // back to the sender's address. This repeats until the destructor sets stop_.
    worker_ = std::thread([this, answer] {
      while (!stop_) {
        if (!loopback::Readable(socket_, 20)) continue;
        char buffer[512];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        if (recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size) <= 0) continue;
        asked_ = true;
        if (!answer.empty())
          sendto(socket_, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from), size);
      }
    });
  }
  ~UdpPeer() {
    stop_ = true;
    worker_.join();
    loopback::CloseSocket(socket_);
  }
  std::uint16_t Port() const { return static_cast<std::uint16_t>(port_); }
  bool Asked() const { return asked_; }

 private:
  [[maybe_unused]] loopback::TWinsock winsock_;
  loopback::TSocket socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> asked_{false};
  std::thread worker_;
};

std::string BrowserAnswer(const std::string& instance, int port) {
  const std::string text = "ServerName;LMRSRV;InstanceName;" + instance + ";IsClustered;No;Version;8.00.2039;tcp;" +
                           std::to_string(port) + ";;";
  // Framed like a browser reply: the byte 5, the text's length low byte first, then one instance
  // record naming its TCP port.
  return std::string(1, '\x05') + static_cast<char>(text.size() & 0xFF) + static_cast<char>(text.size() >> 8) + text;
}

// 600 ms for each of the three bounds, so the silent peers below cost the test little. A silent
// peer reports this bound in boundMs.
ReachOptions Short(std::uint16_t browserPort = kSqlBrowserPort) {
  ReachOptions o;
  o.browserMs = 600;
  o.connectMs = 600;
  o.preloginMs = 600;
  o.browserPort = browserPort;
  return o;
}

TEST(ProbeServerOverTheSystemsSockets, EachPeerGivesItsCause) {
  // The registry is empty, so no client alias redirects any server name.
  TMemoryRegistry registry;
  {
    // Each block's peer is stopped by its destructor before the next block starts.
    TcpPeer sql(PreloginAnswer());
    const ReachFacts f = ProbeServer("127.0.0.1," + std::to_string(sql.Port()), registry, Short());
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::Reached)) << f.detail;
    EXPECT_EQ(f.version, "8.0.2039");
    EXPECT_EQ(f.addresses, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(sql.Asked());
  }
  {
    TcpPeer silent("");
    const ReachFacts f = ProbeServer("127.0.0.1," + std::to_string(silent.Port()), registry, Short());
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::PreloginSilent)) << f.detail;
    EXPECT_EQ(f.boundMs, 600u);
  }
  {
    TcpPeer web("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    const ReachFacts f = ProbeServer("127.0.0.1," + std::to_string(web.Port()), registry, Short());
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::NotSqlServer)) << f.detail;
  }
  {
    // FreePort gives a port with no listener, so the connection is refused.
    const ReachFacts f = ProbeServer("127.0.0.1," + std::to_string(loopback::FreePort()), registry, Short());
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::TcpRefused)) << f.detail;
  }
  {
    TcpPeer sql(PreloginAnswer());
    UdpPeer browser(BrowserAnswer("LMR", sql.Port()));
    // "lmr" is found in the browser's LMR record regardless of case. The port comes from that
    // record, not from the server text.
    const ReachFacts f = ProbeServer("127.0.0.1\\lmr", registry, Short(browser.Port()));
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::Reached)) << f.detail;
    EXPECT_EQ(f.port, sql.Port());
    EXPECT_EQ(static_cast<int>(f.portSource), static_cast<int>(PortSource::Browser));
    EXPECT_TRUE(browser.Asked());
  }
  {
    // A browser that hears the question but never replies; Asked shows the question did arrive.
    UdpPeer quiet("");
    const ReachFacts f = ProbeServer("127.0.0.1\\LMR", registry, Short(quiet.Port()));
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::BrowserSilent)) << f.detail;
    EXPECT_EQ(f.boundMs, 600u);
    EXPECT_TRUE(quiet.Asked());
  }
  {
    const ReachFacts f = ProbeServer("lmr-school-server.invalid", registry, Short());
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(ReachCause::NotResolved)) << f.detail;
  }
}

}  // namespace
}  // namespace lmr
