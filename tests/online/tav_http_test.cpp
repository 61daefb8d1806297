#include "online/tav_http.h"

#include <gtest/gtest.h>

#include <functional>

#include "online/fake_tcp_stream.h"

namespace lmr {

namespace {

const char DefaultHeaders[] =
    "Accept: text/html, */*\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

struct THttpFixture {
  std::shared_ptr<TFakeState> State = std::make_shared<TFakeState>();
  TTavHTTP Http{std::make_unique<TFakeTcpStream>(State)};

  THttpFixture& Answer(const std::string& bytes, bool closeAtEnd = false) {
    State->Scripts.push_back({bytes, closeAtEnd});
    return *this;
  }
};

template <typename F>
std::string MessageOf(F action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(SplitUrl, PartsOfUrls) {
  struct Case {
    const char *Url, *Protocol, *Host, *Port, *Path, *Document, *Fragment;
  } const cases[] = {
      {"http://h.example/a/b/c.dll?x=1&y#top", "http", "h.example", "", "/a/b/", "c.dll?x=1&y", "top"},
      {"http://h:8080", "http", "h", "8080", "/", "", ""},
      {"HTTP://h:8080/", "HTTP", "h", "8080", "/", "", ""},
      {"http:\\\\h\\dir\\file", "http", "h", "", "/dir/", "file", ""},
      {"/rel/doc?q", "", "", "", "/rel/", "doc?q", ""},
      {"doc", "", "", "", "/", "doc", ""},
      {"", "", "", "", "/", "", ""},
  };
  for (const auto& c : cases) {
    const TUrlParts p = SplitUrl(c.Url);
    EXPECT_EQ(p.Protocol, c.Protocol) << c.Url;
    EXPECT_EQ(p.Host, c.Host) << c.Url;
    EXPECT_EQ(p.Port, c.Port) << c.Url;
    EXPECT_EQ(p.Path, c.Path) << c.Url;
    EXPECT_EQ(p.Document, c.Document) << c.Url;
    EXPECT_EQ(p.Fragment, c.Fragment) << c.Url;
  }
}

TEST(Base64Encode, StandardAlphabetWithPadding) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
      {"user:\xcf\xe0\xf0", "dXNlcjrP4PA="},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.first), c.second) << c.first;
}

TEST(TTavHTTPRequest, HeadersInFixedOrder) {
  THttpFixture f;
  TTavHTTPRequest& r = f.Http.Request;
  r.AcceptCharSet = "windows-1251";
  r.AcceptEncoding = "identity";
  r.AcceptLanguage = "ru";
  r.From = "a@b";
  r.Referer = "http://r/";
  r.Connection = "keep-alive";
  r.ContentVersion = "1";
  r.ContentEncoding = "gzip";
  r.ContentLanguage = "en";
  r.ContentType = "text/plain";
  r.ContentLength = 12;
  r.ContentRangeStart = 5;
  r.Username = "Aladdin";
  r.Password = "open sesame";
  r.ProxyServer = "p";
  r.ProxyUsername = "pu";
  r.ProxyPassword = "pp";
  r.ExtraHeaders = {"X-One: 1", "X-Two: 2"};
  // clang-format off
  const std::vector<std::string> expected = {
      "Accept: text/html, */*", "Accept-Charset: windows-1251", "Accept-Encoding: identity",
      "Accept-Language: ru", "From: a@b", "Referer: http://r/",
      "User-Agent: Mozilla/3.0 (compatible; Indy Library)", "Connection: keep-alive",
      "Content-Version: 1", "Content-Encoding: gzip", "Content-Language: en",
      "Content-Type: text/plain", "Content-Length: 12", "Range: bytes=5-",
      "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Proxy-Authorization: Basic cHU6cHA=",
      "X-One: 1", "X-Two: 2"};
  // clang-format on
  EXPECT_EQ(f.Http.BuildRequestHeaders(), expected);
  r.ContentRangeEnd = 9;
  EXPECT_EQ(f.Http.BuildRequestHeaders()[13], "Range: bytes=5-9");
}

TEST(TTavHTTPRequest, ExactBytesAndEndpoint) {
  struct Case {
    const char* Name;
    std::function<void(TTavHTTP&)> Setup;
    THttpMethod Method;
    const char* Url;
    std::string Request;
    const char* Endpoint;
  } const cases[] = {
      {"direct HEAD", [](TTavHTTP&) {}, hmHead, "http://svc.example/lmr/LMROLClientServer.dll",
       std::string("HEAD /lmr/LMROLClientServer.dll HTTP/1.1\r\nHost: svc.example\r\n") + DefaultHeaders + "\r\n",
       "svc.example:80"},
      {"direct GET, port, fragment, credentials",
       [](TTavHTTP& h) {
         h.Request.Username = "u";
         h.Request.Password = "p";
       },
       hmGet, "http://h:8080/a/b?x=1#frag",
       std::string("GET /a/b?x=1 HTTP/1.1\r\nHost: h\r\n") + DefaultHeaders + "Authorization: Basic dTpw\r\n\r\n",
       "h:8080"},
      {"HTTP/1.0", [](TTavHTTP& h) { h.ProtocolVersion = pv1_0; }, hmHead, "http://h/",
       std::string("HEAD / HTTP/1.0\r\nHost: h\r\n") + DefaultHeaders + "\r\n", "h:80"},
      {"proxy with credentials",
       [](TTavHTTP& h) {
         h.Request.ProxyServer = "proxy";
         h.Request.ProxyPort = 3128;
         h.Request.ProxyUsername = "pu";
         h.Request.ProxyPassword = "pp";
       },
       hmHead, "http://h:8080/p/d.dll",
       std::string("HEAD http://h:8080/p/d.dll HTTP/1.1\r\nHost: h\r\n") + DefaultHeaders +
           "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n",
       "proxy:3128"},
      {"proxy without user sends no proxy credentials",
       [](TTavHTTP& h) {
         h.Request.ProxyServer = "proxy";
         h.Request.ProxyPort = 3128;
         h.Request.ProxyPassword = "pp";
       },
       hmGet, "http://h/x", std::string("GET http://h/x HTTP/1.1\r\nHost: h\r\n") + DefaultHeaders + "\r\n",
       "proxy:3128"},
      {"HTTPS through a proxy is an absolute URI",
       [](TTavHTTP& h) {
         h.Request.ProxyServer = "proxy";
         h.Request.ProxyPort = 8080;
       },
       hmHead, "https://h/s", std::string("HEAD https://h/s HTTP/1.1\r\nHost: h\r\n") + DefaultHeaders + "\r\n",
       "proxy:8080"},
  };
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer("HTTP/1.1 200 OK\r\n\r\n");
    c.Setup(f.Http);
    f.Http.PerformRequest(c.Method, c.Url, nullptr, nullptr);
    ASSERT_EQ(f.State->Written.size(), 1u) << c.Name;
    EXPECT_EQ(f.State->Written[0], c.Request) << c.Name;
    EXPECT_EQ(f.State->Endpoints[0], c.Endpoint) << c.Name;
  }
}

TEST(TTavHTTPRequest, PostBodyAsLinesOrBytes) {
  // clang-format off
  const std::pair<TPostBody, std::string> cases[] = {
      {TPostLines{"a=1", "b"}, "Content-Length: 8\r\n\r\na=1\r\nb\r\n"},
      {std::string("raw\x00z", 5), std::string("Content-Length: 5\r\n\r\nraw\x00z", 26)},
  };
  // clang-format on
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer("HTTP/1.1 200 OK\r\n\r\n");
    f.Http.PerformRequest(hmPost, "http://h/p", &c.first, nullptr);
    EXPECT_EQ(f.State->Written[0], std::string("POST /p HTTP/1.1\r\nHost: h\r\n") + DefaultHeaders + c.second);
  }
}

TEST(TTavHTTPRequest, RefusedBeforeAnythingIsWritten) {
  // clang-format off
  const std::pair<const char *, const char *> cases[] = {
      {"https://h/secure", "Intercept value is not valid"},
      {"HTTPS://h/secure", "Intercept value is not valid"},
      {"http://h/a\r\nX-Forged: 1", "Line break in request URI or header"},
  };
  // clang-format on
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer("HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(MessageOf([&] { f.Http.Head(c.first); }), c.second) << c.first;
    EXPECT_TRUE(f.State->Endpoints.empty()) << c.first;
  }
}

TEST(TTavHTTPResponse, StatusLineAndKeepAlive) {
  struct Case {
    std::string Answer;
    bool CloseAtEnd;
    TIdHTTPProtocolVersion Version;
    const char* Text;
    int Code;
    bool StaysOpen;
  } const cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", false, pv1_1, "200 OK", 200, true},
      {"HTTP/1.1 200 Ok\r\n\r\n", false, pv1_1, "200 Ok", 200, true},
      {"HTTP/1.0 200 OK\r\n\r\n", false, pv1_1, "200 OK", 200, false},
      {"http/1.0 200 OK\r\n\r\n", false, pv1_1, "200 OK", 200, false},
      {"HTTP/1.1 200 OK\r\n\r\n", false, pv1_0, "200 OK", 200, false},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false, pv1_1, "200 OK", 200, false},
      {"HTTP/1.1 200 OK\r\nconnection:  Close \r\n\r\n", false, pv1_1, "200 OK", 200, false},
      {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n", false, pv1_1, "200 OK", 200, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", false, pv1_1, "200 OK", 200, true},
      {"HTTP/1.1 204 No Content\n\n", false, pv1_1, "204 No Content", 204, true},
      {"HTTP/1.1 200 OK\r\n\r\n", true, pv1_1, "200 OK", 200, false},
  };
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer(c.Answer, c.CloseAtEnd);
    f.Http.ProtocolVersion = c.Version;
    f.Http.Head("http://h/");
    EXPECT_EQ(f.Http.ResponseText, c.Text) << c.Answer;
    EXPECT_EQ(f.Http.ResponseCode, c.Code) << c.Answer;
    EXPECT_EQ(f.Http.Connected(), c.StaysOpen) << c.Answer;
    EXPECT_EQ(f.Http.RedirectCount, 0) << c.Answer;
  }
}

TEST(TTavHTTPResponse, HeadersFillResponse) {
  THttpFixture f;
  f.Answer("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nServer: x\r\nTransfer-Encoding: identity\r\n\r\nabc");
  EXPECT_EQ(f.Http.Get("http://h/"), "abc");
  EXPECT_EQ(f.Http.Response.ContentLength, 3);
  EXPECT_EQ(f.Http.Response.ExtraHeaders, (std::vector<std::string>{"Server: x", "Transfer-Encoding: identity"}));
}

TEST(TTavHTTPResponse, ErrorAnswers) {
  struct Case {
    std::string Answer;
    int Code;
    const char* Message;
  } const cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 404, "404 Not Found"},
      // A kept connection stalls after a 304: no body may be waited for.
      {"HTTP/1.1 304 Not Modified\r\n\r\n", 304, "304 Not Modified"},
      {"HTTP/1.1 301 Moved Permanently\r\nLocation: http://h/new\r\nContent-Length: 2\r\n\r\nmv", 301,
       "301 Moved Permanently"},
      {"HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 1\r\n\r\nx", 200, "200 OK"},
      {"HTTP/1.1 100 Continue\r\n\r\n", 100, "100 Continue"},
  };
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer(c.Answer);
    try {
      f.Http.Get("http://h/");
      ADD_FAILURE() << "no error for " << c.Answer;
    } catch (const HttpProtocolError& e) {
      EXPECT_EQ(e.ErrorCode, c.Code);
      EXPECT_STREQ(e.what(), c.Message);
      EXPECT_EQ(f.Http.ResponseCode, c.Code);
      EXPECT_EQ(f.Http.ResponseText, c.Message);
    }
  }
}

TEST(TTavHTTPResponse, MalformedAnswers) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP/1.1 OK\r\n\r\n", "'OK' is not a valid integer value"},
      {"garbage\r\n\r\n", "'' is not a valid integer value"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "Connection closed gracefully."},
      {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", "Invalid Content-Length -5"},
      {"HTTP/1.1 200 OK\r\n", "Connection closed gracefully."},
  };
  // clang-format on
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer(c.first, true);
    EXPECT_EQ(MessageOf([&] { f.Http.Get("http://h/"); }), c.second) << c.first;
  }
}

TEST(ReadBody, LengthChunkedAndToEnd) {
  struct Case {
    std::string Answer;
    bool CloseAtEnd;
    std::string Body;
  } const cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", false, "hello world"},
      // A length of 0 is an empty body: nothing is awaited on the kept connection.
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, ""},
      // A length that is no number counts as absent: the body runs to the end.
      {"HTTP/1.1 200 OK\r\nContent-Length: none\r\n\r\nrest", true, "rest"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5 \r\nhello\r\n0\r\n\r\n", false, "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\n\r\n", false, "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", false,
       "abc0123456789"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nhi\r\n0\r\nX-Sum: 1\r\nX-B: 2\r\n\r\n", false,
       "hi"},
      // "Chunked" is not "chunked": the body runs to the end of the stream.
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nhi\r\n", true, "2\r\nhi\r\n"},
      {"HTTP/1.0 200 OK\r\n\r\nuntil\r\nclose", true, "until\r\nclose"},
  };
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer(c.Answer, c.CloseAtEnd);
    std::vector<std::string> notices;
    f.Http.OnStatus = [&](const std::string& s) { notices.push_back(s); };
    EXPECT_EQ(f.Http.Get("http://h/"), c.Body) << c.Answer;
    const bool chunked = c.Answer.find("chunked") != std::string::npos;
    EXPECT_EQ(notices, chunked ? std::vector<std::string>{"Chunk Started"} : std::vector<std::string>{}) << c.Answer;
  }
}

TEST(ReadBody, KeptConnectionServesTheNextRequestInStep) {
  THttpFixture f;
  f.Answer(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\none\r\n0\r\nX-Trailer: t\r\n\r\n"
      "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
  EXPECT_EQ(f.Http.Get("http://h:80/1"), "one");
  EXPECT_TRUE(f.Http.Connected());
  EXPECT_EQ(f.Http.Get("http://h:80/2"), "two");
  ASSERT_EQ(f.State->Written.size(), 1u);
  EXPECT_NE(f.State->Written[0].find("GET /2 HTTP/1.1"), std::string::npos);
}

TEST(ReadBody, UrlWithoutPortReconnects) {
  THttpFixture f;
  f.Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na").Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb");
  EXPECT_EQ(f.Http.Get("http://h/1"), "a");
  EXPECT_EQ(f.Http.Get("http://h/2"), "b");
  EXPECT_EQ(f.State->Endpoints, (std::vector<std::string>{"h:80", "h:80"}));
}

std::string Interim(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "HTTP/1.1 100 Continue\r\n\r\n";
  return s;
}

TEST(InterimAnswers, PostSkipsAtMostOneThousand) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  struct Case {
    THttpMethod Method;
    std::string Answer;
    int Code;
  } const cases[] = {
      {hmPost, Interim(1) + ok, 200},    {hmPost, Interim(1) + "HTTP/1.1 102 Processing\r\n\r\n" + ok, 200},
      {hmPost, Interim(1000) + ok, 200}, {hmPost, Interim(1001) + ok, 100},
      {hmGet, Interim(1) + ok, 100},
  };
  for (const auto& c : cases) {
    THttpFixture f;
    f.State->Piece = 4096;
    f.Answer(c.Answer);
    const TPostBody body = TPostLines{"x"};
    std::string received;
    try {
      f.Http.PerformRequest(c.Method, "http://h/", &body, &received);
      EXPECT_EQ(received, "ok");
    } catch (const HttpProtocolError& e) {
      EXPECT_EQ(e.ErrorCode, 100);
    }
    EXPECT_EQ(f.Http.ResponseCode, c.Code) << c.Answer.size();
  }
}

TEST(InterimAnswers, ErrorInsideTheLoopIsSwallowed) {
  THttpFixture f;
  f.Answer(Interim(1) + "HTTP/1.1 1xx\r\n\r\n");
  const TPostBody body = TPostLines{};
  try {
    f.Http.PerformRequest(hmPost, "http://h/", &body, nullptr);
    ADD_FAILURE() << "class 1 answer accepted";
  } catch (const HttpProtocolError& e) {
    EXPECT_EQ(e.ErrorCode, 100);
  }
}

TEST(Redirects, FollowedRefusedAndBounded) {
  const std::string moved =
      "HTTP/1.1 302 Found\r\nLocation: http://other:81/new\r\nContent-Length: 20\r\n\r\n"
      "a long redirect body";
  const std::string final = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal";
  {
    SCOPED_TRACE("followed to another host");
    THttpFixture f;
    f.Answer(moved).Answer(final);
    f.Http.HandleRedirects = true;
    EXPECT_EQ(f.Http.Get("http://h/old"), "final");
    EXPECT_EQ(f.State->Endpoints, (std::vector<std::string>{"h:80", "other:81"}));
    EXPECT_NE(f.State->Written[1].find("GET /new HTTP/1.1\r\nHost: other\r\n"), std::string::npos);
    EXPECT_EQ(f.Http.RedirectCount, 0);
  }
  {
    SCOPED_TRACE("relative location changed by the handler");
    THttpFixture f;
    // A relative location keeps the connection, so both answers come on it.
    f.Answer(moved + final);
    f.Http.HandleRedirects = true;
    std::vector<std::pair<std::string, int>> asked;
    f.Http.OnRedirect = [&](std::string& location, int count, bool& handled) {
      asked.emplace_back(location, count);
      location = "/changed";
      EXPECT_TRUE(handled);
    };
    EXPECT_EQ(f.Http.Get("http://h:80/old"), "final");
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"http://other:81/new", 1}}));
    EXPECT_NE(f.State->Written[0].find("GET /changed HTTP/1.1\r\nHost: h\r\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("refused by the handler");
    THttpFixture f;
    f.Answer(moved).Answer(final);
    f.Http.HandleRedirects = true;
    f.Http.OnRedirect = [](std::string&, int, bool& handled) { handled = false; };
    EXPECT_EQ(f.Http.Get("http://h/old"), "");
    EXPECT_EQ(f.Http.ResponseCode, 302);
    EXPECT_EQ(f.State->Endpoints.size(), 1u);
  }
  {
    SCOPED_TRACE("accepted without following");
    THttpFixture f;
    f.Answer(moved);
    f.Http.OnRedirect = [](std::string& location, int, bool& handled) {
      location = "/accepted";
      handled = true;
    };
    f.Http.Head("http://h/old");
    EXPECT_EQ(f.Http.Response.Location, "/accepted");
    EXPECT_EQ(f.Http.ResponseCode, 302);
  }
  {
    SCOPED_TRACE("redirect loop ends at the maximum");
    THttpFixture f;
    for (int i = 0; i < 5; ++i) f.Answer("HTTP/1.1 302 Found\r\nLocation: http://h/loop\r\n\r\n");
    f.Http.HandleRedirects = true;
    f.Http.RedirectMaximum = 3;
    f.Http.Head("http://h/loop");
    EXPECT_EQ(f.State->Endpoints.size(), 3u);
    EXPECT_EQ(f.Http.ResponseCode, 302);
    EXPECT_EQ(f.Http.RedirectCount, 0);
  }
}

TEST(Bounds, EachBoundEndsWithItsOwnError) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* Name;
    std::string Answer;
    std::function<void(TFakeState&)> Setup;
    THttpBound Bound;
    const char* Message;
  } const cases[] = {
      {"no answer", "", {}, THttpBound::Read, "Read time-out: no data within 50 ms"},
      {"stall in headers", ok + "Server: x\r\n", {}, THttpBound::Read, "Read time-out: no data within 50 ms"},
      {"stall in body",
       ok + "Content-Length: 5\r\n\r\nab",
       {},
       THttpBound::Read,
       "Read time-out: no data within 50 ms"},
      {"connect", "", [](TFakeState& s) { s.ConnectTimesOut = true; }, THttpBound::Connect,
       "Connect time-out: no connection to h:80 within 40 ms"},
      {"write", "", [](TFakeState& s) { s.WriteStalls = true; }, THttpBound::Write,
       "Write time-out: the peer took no data within 60 ms"},
      {"long status line",
       "HTTP/1.1 200 " + std::string(40, 'O') + "\r\n\r\n",
       {},
       THttpBound::LineLength,
       "Line length bound: a line exceeds 32 bytes"},
      {"endless line", std::string(100, 'x'), {}, THttpBound::LineLength, "Line length bound: a line exceeds 32 bytes"},
      {"header count",
       ok + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n",
       {},
       THttpBound::HeaderCount,
       "Header count bound: more than 3 header lines"},
      {"trailer count",
       ok + "Transfer-Encoding: chunked\r\n\r\n0\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n",
       {},
       THttpBound::HeaderCount,
       "Header count bound: more than 3 trailer lines"},
      {"content length",
       ok + "Content-Length: 11\r\n\r\n",
       {},
       THttpBound::BodySize,
       "Body size bound: the body exceeds 10 bytes"},
      {"chunks",
       ok + "Transfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n6\r\nabcdef\r\n0\r\n\r\n",
       {},
       THttpBound::BodySize,
       "Body size bound: the body exceeds 10 bytes"},
      {"huge chunk size",
       ok + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n",
       {},
       THttpBound::BodySize,
       "Body size bound: the body exceeds 10 bytes"},
      {"to end",
       ok + "\r\n" + std::string(11, 'b'),
       {},
       THttpBound::BodySize,
       "Body size bound: the body exceeds 10 bytes"},
  };
  for (const auto& c : cases) {
    THttpFixture f;
    f.Answer(c.Answer);
    if (c.Setup) c.Setup(*f.State);
    f.Http.Bounds.ConnectTimeoutMs = 40;
    f.Http.Bounds.ReadTimeoutMs = 50;
    f.Http.Bounds.WriteTimeoutMs = 60;
    f.Http.Bounds.MaxLineLength = 32;
    f.Http.Bounds.MaxHeaderCount = 3;
    f.Http.Bounds.MaxBodySize = 10;
    try {
      f.Http.Get("http://h/");
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const HttpBoundExceeded& e) {
      EXPECT_EQ(e.Bound, c.Bound) << c.Name;
      EXPECT_STREQ(e.what(), c.Message) << c.Name;
    }
  }
}

TEST(Bounds, LinesUpToTheBoundAreAccepted) {
  THttpFixture f;
  f.Http.Bounds.MaxLineLength = 17;
  f.Http.Bounds.MaxHeaderCount = 2;
  f.Http.Bounds.MaxBodySize = 4;
  f.Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX: 0123456789abcd\r\n\r\nbody");
  EXPECT_EQ(f.Http.Get("http://h/"), "body");
}

}  // namespace

}  // namespace lmr
