/*
 * Tests the base online client: its reachability check, when changed settings reset a cached
 * outcome, proxy use, and how commands and requests are sent. TTestClient exposes the protected
 * state for assertions. Each fixture's streams share one scripted state, with a 50 ms read
 * time-out and a limit of two header lines. IsConnected sends a HEAD to ServerURL and caches the
 * result in Connected. An error also stores FailedURL, which makes the next check skip that URL
 * until a setting changes.
 */
#include "online/ol_server_custom_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "online/fake_tcp_stream.h"

namespace lmr {

namespace {

const char Url[] = "http://svc.example/lmr/LMROLClientServer.dll";

// The using-declarations make the protected members public so the tests can read and assert on
// them.
class TTestClient : public TOLServerCustomClient {
 public:
  using TOLServerCustomClient::Connected;
  using TOLServerCustomClient::FailedURL;
  using TOLServerCustomClient::LastError;
  using TOLServerCustomClient::ProxyChanged;
  using TOLServerCustomClient::ProxyParams;
  using TOLServerCustomClient::ServerURL;
  using TOLServerCustomClient::ServerURLChanged;
};

struct TClientFixture {
  std::shared_ptr<TFakeState> State = std::make_shared<TFakeState>();
  TTestClient Client;

  TClientFixture() {
    Client.StreamFactory = [s = State] { return std::make_unique<TFakeTcpStream>(s); };
    Client.Bounds.ReadTimeoutMs = 50;
    // With at most two header lines, a three-header answer trips the bound.
    Client.Bounds.MaxHeaderCount = 2;
  }
  // Returns the fixture so answers can be chained in script order.
  TClientFixture& Answer(const std::string& bytes) {
    State->Scripts.push_back({bytes, false});
    return *this;
  }
};

TEST(TOLServerCustomClient, ConnectionStates) {
  struct Case {
    std::string Answer;
    bool Reachable;
    const char* Error;
    bool Failed;         // FailedURL holds the URL: the next check is skipped
    std::size_t Checks;  // requests made by two IsConnected calls
  } const cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", true, "", false, 1},
      {"HTTP/1.1 200 Ok\r\n\r\n", false, "", false, 2},
      {"HTTP/1.1 204 No Content\r\n\r\n", false, "", false, 2},
      {"HTTP/1.1 404 Not Found\r\n\r\n", false, "ES: 404 Not Found", true, 1},
      {"HTTP/1.1 301 Moved\r\nLocation: http://x/\r\n\r\n", false, "ES: 301 Moved", true, 1},
      {"", false, "ES: Read time-out: no data within 50 ms", true, 1},
      // The error came after the status line: the status text still decides.
      {"HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", true, "ES: Header count bound: more than 2 header lines",
       true, 1},
  };
  for (const auto& c : cases) {
    TClientFixture f;
    f.Answer(c.Answer).Answer(c.Answer);
    f.Client.SetServerURL(Url);
    EXPECT_EQ(f.Client.IsConnected(), c.Reachable) << c.Answer;
    EXPECT_EQ(f.Client.LastError, c.Error) << c.Answer;
    EXPECT_EQ(f.Client.FailedURL, c.Failed ? Url : "") << c.Answer;
    EXPECT_EQ(f.Client.IsConnected(), c.Reachable) << c.Answer;
    EXPECT_EQ(f.Client.LastError, "") << c.Answer;
    EXPECT_EQ(f.State->Endpoints.size(), c.Checks) << c.Answer;
  }
}

TEST(TOLServerCustomClient, RefusedConnectionIsAnError) {
  TClientFixture f;
  f.Client.SetServerURL(Url);
  // With no script, the fake refuses the connection, and that refusal becomes the error text.
  EXPECT_FALSE(f.Client.IsConnected());
  EXPECT_EQ(f.Client.LastError, "ES: Connection refused");
}

TEST(TOLServerCustomClient, NoServerUrlTestsNothing) {
  TClientFixture f;
  f.Answer("HTTP/1.1 200 OK\r\n\r\n");
  // Without a URL, no connection is attempted.
  EXPECT_FALSE(f.Client.IsConnected());
  EXPECT_EQ(f.Client.LastError, "ServerURL is not defined");
  EXPECT_TRUE(f.State->Endpoints.empty());
}

TEST(TOLServerCustomClient, OnlyChangedSettingsResetTheOutcome) {
  TClientFixture f;
  for (int i = 0; i < 3; ++i) f.Answer("HTTP/1.1 200 OK\r\n\r\n");
  f.Client.SetServerURL(Url);
  f.Client.SetProxyParams(MakeProxyParams(true, "Proxy.Local", 3128, false, "", ""));
  ASSERT_TRUE(f.Client.IsConnected());
  ASSERT_EQ(f.State->Endpoints.size(), 1u);

  f.Client.SetServerURL(Url);
  // The server name is compared ignoring case, so this is no change: Connected stays set and the
  // first spelling is kept.
  f.Client.SetProxyParams(MakeProxyParams(true, "PROXY.local", 3128, false, "", ""));
  EXPECT_TRUE(f.Client.Connected);
  EXPECT_EQ(f.Client.ProxyParams.ProxyServer, "Proxy.Local");

  // Backslashes are stored as slashes, giving the same URL, yet this still counts as a change and
  // resets Connected.
  f.Client.SetServerURL("http:\\\\svc.example\\lmr\\LMROLClientServer.dll");
  EXPECT_FALSE(f.Client.Connected);
  EXPECT_EQ(f.Client.ServerURL, Url);
  EXPECT_TRUE(f.Client.ServerURLChanged);
  EXPECT_TRUE(f.Client.IsConnected());

  // The scheme is stripped from the stored server, but the call still counts as a change; three
  // checks were made in all.
  f.Client.SetProxyParams(MakeProxyParams(true, "HTTP://Proxy.Local", 3128, false, "", ""));
  EXPECT_FALSE(f.Client.Connected);
  EXPECT_TRUE(f.Client.ProxyChanged);
  EXPECT_EQ(f.Client.ProxyParams.ProxyServer, "Proxy.Local");
  EXPECT_TRUE(f.Client.IsConnected());
  EXPECT_EQ(f.State->Endpoints.size(), 3u);
}

TEST(TOLServerCustomClient, ChangedSettingsRetryAFailedUrl) {
  TClientFixture f;
  f.Answer("HTTP/1.1 404 Not Found\r\n\r\n").Answer("HTTP/1.1 200 OK\r\n\r\n");
  f.Client.SetServerURL(Url);
  ASSERT_FALSE(f.Client.IsConnected());
  // Any proxy change clears FailedURL, so the next call checks again.
  f.Client.SetProxyParams(MakeProxyParams(false, "", 0, true, "u", "p"));
  EXPECT_EQ(f.Client.FailedURL, "");
  EXPECT_TRUE(f.Client.IsConnected());
}

// The second caller waits for the first check and then makes its own, since
// "200 Ok" leaves the URL untested; without the lock it would see the
// interim Connected of the running check.
TEST(TOLServerCustomClient, LockSerialisesChecks) {
  TClientFixture f;
  f.Answer("HTTP/1.1 200 Ok\r\n\r\n").Answer("HTTP/1.1 200 Ok\r\n\r\n");
  std::atomic<bool> checking{false};
  f.State->OnConnect = [&] {
    // Only the first connect sleeps, keeping the first check running while the main thread calls
    // IsConnected.
    if (!checking.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  f.Client.SetServerURL(Url);
  bool first = true;
  std::thread t([&] { first = f.Client.IsConnected(); });
  while (!checking) std::this_thread::yield();
  EXPECT_FALSE(f.Client.IsConnected());
  t.join();
  EXPECT_FALSE(first);
  // Both callers made their own check, one connection each.
  EXPECT_EQ(f.State->Endpoints.size(), 2u);
}

TEST(TOLServerCustomClient, ProxyAppliedOnlyWhenUsed) {
  struct Case {
    TProxyParams Params;
    const char* Endpoint;
    const char* RequestStart;
    bool Credentials;
  } const cases[] = {
      {MakeProxyParams(false, "proxy", 3128, true, "u", "p"), "svc.example:80",
       "HEAD /lmr/LMROLClientServer.dll HTTP/1.1\r\n", false},
      {MakeProxyParams(true, "http://proxy", 3128, false, "u", "p"), "proxy:3128",
       "HEAD http://svc.example/lmr/LMROLClientServer.dll HTTP/1.1\r\n", false},
      {MakeProxyParams(true, "proxy", 3128, true, "u", "p"), "proxy:3128",
       "HEAD http://svc.example/lmr/LMROLClientServer.dll HTTP/1.1\r\n", true},
  };
  for (const auto& c : cases) {
    TClientFixture f;
    f.Answer("HTTP/1.1 200 OK\r\n\r\n");
    f.Client.SetServerURL(Url);
    f.Client.SetProxyParams(c.Params);
    EXPECT_TRUE(f.Client.IsConnected());
    ASSERT_EQ(f.State->Endpoints.size(), 1u);
    EXPECT_EQ(f.State->Endpoints[0], c.Endpoint);
    EXPECT_EQ(f.State->Written[0].rfind(c.RequestStart, 0), 0u) << f.State->Written[0];
    EXPECT_EQ(f.State->Written[0].find("Proxy-Authorization: Basic dTpw\r\n") != std::string::npos, c.Credentials);
  }
}

TEST(TOLServerCustomClient, SendCommandUrls) {
  const std::vector<std::string> lines = {"a", "b=1"};
  const std::vector<std::string> none;
  struct Case {
    const char* ServerUrl;
    const char* Command;
    const std::vector<std::string>* Params;
    const char* RequestLine;
  } const cases[] = {
      {"http://h/svc.dll", "X", &lines, "GET /svc.dll/X?&a&b=1 HTTP/1.1\r\n"},
      {"http://h/svc.dll/", "X?", &none, "GET /svc.dll/X? HTTP/1.1\r\n"},
      {"http://h/svc.dll", "X", nullptr, "GET /svc.dll/X? HTTP/1.1\r\n"},
  };
  for (const auto& c : cases) {
    TClientFixture f;
    f.Answer("HTTP/1.1 200 OK\r\n\r\n").Answer("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nanswer");
    f.Client.SetServerURL(c.ServerUrl);
    std::string answer;
    f.Client.SendCommand(c.Command, c.Params, answer);
    EXPECT_EQ(answer, "answer");
    ASSERT_EQ(f.State->Written.size(), 2u);
    EXPECT_EQ(f.State->Written[1].rfind(c.RequestLine, 0), 0u) << f.State->Written[1];
  }
}

TEST(TOLServerCustomClient, SendRequestWhenUnreachableOrFailing) {
  {
    TClientFixture f;
    f.Answer("HTTP/1.1 503 Busy\r\n\r\n");
    f.Client.SetServerURL(Url);
    std::string answer;
    f.Client.SendRequest("http://svc.example/x", answer);
    EXPECT_EQ(answer, "ES: 503 Busy");
    EXPECT_EQ(f.State->Endpoints.size(), 1u);
  }
  {
    TClientFixture f;
    f.Answer("HTTP/1.1 200 OK\r\n\r\n").Answer("HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops");
    f.Client.SetServerURL(Url);
    std::string answer = "unchanged";
    EXPECT_THROW(f.Client.SendRequest("http://svc.example/x", answer), HttpProtocolError);
    EXPECT_EQ(answer, "unchanged");
    EXPECT_TRUE(f.Client.Connected);
  }
}

TEST(ProxyHelpers, SameProxyParamsAndAddTrailingChar) {
  // "Прокси" in windows-1251; its upper-case form differs only in case.
  const std::string proxy1251 = "\xcf\xf0\xee\xea\xf1\xe8";
  const TProxyParams base = MakeProxyParams(true, proxy1251, 8080, true, "User", "Pass");
  struct Case {
    TProxyParams Other;
    bool Same;
  } const cases[] = {
      {MakeProxyParams(true, proxy1251, 8080, true, "User", "Pass"), true},
      {MakeProxyParams(true, "\xcf\xd0\xce\xca\xd1\xc8", 8080, true, "User", "Pass"), true},
      {MakeProxyParams(true, "\xcf\xf0\xee\xea\xf1\xe0", 8080, true, "User", "Pass"), false},
      {MakeProxyParams(false, proxy1251, 8080, true, "User", "Pass"), false},
      {MakeProxyParams(true, proxy1251, 8081, true, "User", "Pass"), false},
      {MakeProxyParams(true, proxy1251, 8080, false, "User", "Pass"), false},
      {MakeProxyParams(true, proxy1251, 8080, true, "user", "Pass"), false},
      {MakeProxyParams(true, proxy1251, 8080, true, "User", "pass"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameProxyParams(base, c.Other), c.Same) << c.Other.ProxyServer;

  const TProxyParams latin = MakeProxyParams(true, "Proxy", 1, false, "", "");
  EXPECT_TRUE(SameProxyParams(latin, MakeProxyParams(true, "pROXY", 1, false, "", "")));
  // Every Cyrillic capital of the code page folds, not only А..Я and Ё: "Ўзбек.Ґ" and "ўзбек.ґ".
  EXPECT_TRUE(SameProxyParams(MakeProxyParams(true, "\xa1\xe7\xe1\xe5\xea.\xa5", 1, false, "", ""),
                              MakeProxyParams(true, "\xa2\xe7\xe1\xe5\xea.\xb4", 1, false, "", "")));

  EXPECT_EQ(AddTrailingChar("", '/'), "/");
  EXPECT_EQ(AddTrailingChar("a", '/'), "a/");
  EXPECT_EQ(AddTrailingChar("a/", '/'), "a/");
}

}  // namespace

}  // namespace lmr
