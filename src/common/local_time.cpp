/*
 * Formats local-time parts as text, either through a "%d" template filled in a fixed order or as
 * an ISO 8601 stamp with a UTC offset.
 */
#include "common/local_time.h"

#include <cstdio>
#include <cstdlib>

#include "common/text/text1251.h"

namespace lmr {

std::string FormatLocalTime(const std::string& format, const LocalTimeParts& t) {
  static const std::string kDefault = Utf8To1251("%d.%d %dг %d:%d:%d:%d");
  const std::string& f = format.empty() ? kDefault : format;
  const int values[] = {t.day, t.month, t.year, t.hour, t.minute, t.second, t.milliseconds};
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    // Only seven values exist, so an eighth "%d" is copied literally.
    if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 'd' && next < 7) {
      out += std::to_string(values[next++]);
      ++i;
    } else if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += f[i];
    }
  }
  return out;
}

std::string FormatIso8601(const LocalTimeParts& t, int utcOffsetMinutes) {
  const int offset = std::abs(utcOffsetMinutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

}  // namespace lmr
