#pragma once
#include <string>

namespace lmr {

struct LocalTimeParts {
  int day, month, year, hour, minute, second, milliseconds;
};

// Each "%d" of the format takes the next of day, month, year, hour, minute,
// second, milliseconds, in plain decimal; "%%" is one "%". An empty format
// means "%d.%d %dг %d:%d:%d:%d" (the "г" a windows-1251 byte).
std::string FormatLocalTime(const std::string& format, const LocalTimeParts& t);

LocalTimeParts ReadLocalTime();

// "2026-12-12T23:40:05+03:00": the time with its offset from UTC in minutes
// (east positive).
std::string FormatIso8601(const LocalTimeParts& t, int utcOffsetMinutes);

// The local time now with the offset in force now, in that form.
std::string LocalTimeIso8601();

inline std::string LocalTimeText(const std::string& format) { return FormatLocalTime(format, ReadLocalTime()); }

}  // namespace lmr
