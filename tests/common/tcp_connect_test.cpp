// Connects over real sockets on 127.0.0.1: to a listener, to a port nobody
// listens on, to a listener whose queue is full, and with a service the
// lookup rejects. A failure is given back, never thrown, so the exception
// capture records nothing of it.
#include "common/sockets/tcp_connect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "common/exception_capture.h"
#include "loopback_server.h"

namespace lmr {
namespace {

using namespace std::chrono;

// The result, and the lines the exception capture recorded meanwhile.
std::pair<TcpConnectResult, std::vector<std::string>> CapturedConnect(const std::string& host, int port,
                                                                      int timeoutMs) {
  StartExceptionCapture();
  TcpConnectResult result = ConnectTcp(host, port, timeoutMs);
  std::vector<std::string> lines;
  GetCapturedExceptions(lines);
  StopExceptionCapture();
  return {std::move(result), lines};
}

TEST(ConnectTcp, ReachesAListener) {
  [[maybe_unused]] loopback::TWinsock winsock;
  int port = 0;
  const loopback::TSocket listener = loopback::Listen(port);
  const TcpConnectResult r = ConnectTcp("127.0.0.1", port, 10000);
  EXPECT_TRUE(r.socket.IsOpen());
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.failure, "");
  EXPECT_TRUE(loopback::Readable(listener, 500)) << "the listener has no connection to accept";
  loopback::CloseSocket(listener);
}

TEST(ConnectTcp, FailuresNameThePeerAndThrowNothing) {
  [[maybe_unused]] loopback::TWinsock winsock;
  const int closed = loopback::FreePort();
  const struct {
    const char* what;
    int port;
    std::string failureStart;
  } cases[] = {
      {"refused", closed, "Cannot connect to 127.0.0.1:" + std::to_string(closed) + ": "},
      {"service the lookup rejects", -1, "Cannot resolve 127.0.0.1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [r, captured] = CapturedConnect("127.0.0.1", c.port, 10000);
    EXPECT_FALSE(r.socket.IsOpen());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.failure.rfind(c.failureStart, 0), 0u) << r.failure;
    EXPECT_GT(r.failure.size(), c.failureStart.size()) << "no reason given";
    EXPECT_EQ(captured, std::vector<std::string>{});
  }
}

// A full queue drops the next handshake's first packet, and the system sends
// it again only after a second: the connect waits, and gives up at its bound.
TEST(ConnectTcp, ListenerWithAFullQueueTimesOutAtTheBound) {
  [[maybe_unused]] loopback::TWinsock winsock;
  int port = 0;
  const loopback::TSocket listener = loopback::Listen(port);
  std::vector<TcpConnectResult> queued;
  bool timedOut = false;
  for (int n = 0; n < 8 && !timedOut; ++n) {
    const auto start = steady_clock::now();
    auto [r, captured] = CapturedConnect("127.0.0.1", port, 300);
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(captured, std::vector<std::string>{});
    timedOut = r.timedOut;
    if (timedOut) {
      EXPECT_FALSE(r.socket.IsOpen());
      EXPECT_GE(took, milliseconds(250));
      EXPECT_LT(took, milliseconds(900));
    } else {
      ASSERT_TRUE(r.socket.IsOpen());
      queued.push_back(std::move(r));
    }
  }
  EXPECT_TRUE(timedOut) << queued.size() << " connects taken, none timed out";
  loopback::CloseSocket(listener);
}

}  // namespace
}  // namespace lmr
