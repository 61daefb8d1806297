/*
 * Windows versions of the system texts and the local time. Each W API fills a zeroed wide buffer,
 * and Narrow turns that buffer into windows-1251 bytes, with any character 1251 cannot hold
 * becoming '?'. The ISO 8601 offset is derived from the time zone's bias for the part of the year
 * in force.
 */
#include <winsock2.h>
#include <windows.h>

#include "common/local_time.h"
#include "common/text/system_text.h"
#include "common/text/wide_win32.h"

namespace lmr {
namespace {

std::string MessageText(DWORD code) {
  wchar_t buffer[512] = {0};
  // Language 0 lets the system pick the message language. FORMAT_MESSAGE_IGNORE_INSERTS leaves any
  // %1-style placeholders as they are, because no arguments are passed.
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512, nullptr);
  return Narrow(buffer);
}

}  // namespace

std::string SystemErrorText() { return MessageText(GetLastError()); }
std::string SocketErrorText() { return MessageText(static_cast<DWORD>(WSAGetLastError())); }

std::string CurrentUserName() {
  wchar_t buffer[260] = {0};
  DWORD size = 260;
  // size is the buffer's capacity in characters going in, and the length written coming out.
  GetUserNameW(buffer, &size);
  return Narrow(buffer);
}

std::string LocalComputerName() {
  wchar_t buffer[260] = {0};
  DWORD size = 260;
  GetComputerNameW(buffer, &size);
  return Narrow(buffer);
}

LocalTimeParts ReadLocalTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::string LocalTimeIso8601() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  TIME_ZONE_INFORMATION zone;
  // Bias is UTC minus local time, in minutes; the part in force adds its own.
  LONG bias = 0;
  // Any other result leaves bias at 0, so the time is then stamped as UTC.
  switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_DAYLIGHT: bias = zone.Bias + zone.DaylightBias; break;
    case TIME_ZONE_ID_STANDARD: bias = zone.Bias + zone.StandardBias; break;
    case TIME_ZONE_ID_UNKNOWN: bias = zone.Bias; break;
    default: break;
  }
  // The sign flips because the bias is UTC minus local time. A Bias of -180 with a StandardBias of
  // 0 gives an offset of +180.
  return FormatIso8601({st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds},
                       static_cast<int>(-bias));
}

}  // namespace lmr
