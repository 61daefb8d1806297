// POSIX twin of the system texts, for the native build.
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/local_time.h"
#include "common/text/system_text.h"

namespace lmr {

// Read errno before any other call can change it. The CR LF ending gives the text the same ending
// as the system's message texts.
std::string SystemErrorText() { return std::string(std::strerror(errno)) + "\r\n"; }
// Socket calls report their failures through errno here as well.
std::string SocketErrorText() { return SystemErrorText(); }

std::string CurrentUserName() {
  const passwd* pw = getpwuid(geteuid());
  // No password entry for the user gives an empty name.
  return pw ? pw->pw_name : "";
}

std::string LocalComputerName() {
  char buffer[260] = {0};
  // Passing one byte less than the zeroed buffer keeps a terminator in place even if the name is
  // cut short.
  gethostname(buffer, sizeof buffer - 1);
  return buffer;
}

LocalTimeParts ReadLocalTime() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  std::tm tm;
  localtime_r(&tv.tv_sec, &tm);
  // struct tm counts months from 0 and years from 1900. The milliseconds come from the
  // microseconds of gettimeofday.
  return {tm.tm_mday,
          tm.tm_mon + 1,
          tm.tm_year + 1900,
          tm.tm_hour,
          tm.tm_min,
          tm.tm_sec,
          static_cast<int>(tv.tv_usec / 1000)};
}

std::string LocalTimeIso8601() {
  const std::time_t now = std::time(nullptr);
  std::tm tm;
  localtime_r(&now, &tm);
  const LocalTimeParts parts{tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
  // tm_gmtoff is in seconds east of UTC, so 10800 becomes an offset of +180 minutes.
  return FormatIso8601(parts, static_cast<int>(tm.tm_gmtoff / 60));
}

}  // namespace lmr
