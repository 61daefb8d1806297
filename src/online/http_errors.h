#pragma once
// Errors of the HTTP transport. Every one is a std::runtime_error whose
// message is what the online client shows after "ES: ".

#include <stdexcept>
#include <string>

namespace lmr {

class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The TCP layer: name resolution, connect, read, write, peer closed mid-read.
class TcpError : public HttpError {
 public:
  using HttpError::HttpError;
};

// A status line whose code is not a number.
class HttpConvertError : public HttpError {
 public:
  using HttpError::HttpError;
};

// A final answer outside class 2, or a refused redirect; the message is the
// status line without its protocol word ("404 Not Found").
class HttpProtocolError : public HttpError {
 public:
  HttpProtocolError(int code, const std::string& text) : HttpError(text), ErrorCode(code) {}
  int ErrorCode;
};

enum class THttpBound { Connect, Read, Write, LineLength, HeaderCount, BodySize };

// One of the limits in THttpBounds was reached; the message names it.
class HttpBoundExceeded : public HttpError {
 public:
  HttpBoundExceeded(THttpBound bound, const std::string& message) : HttpError(message), Bound(bound) {}
  THttpBound Bound;
};

}  // namespace lmr
