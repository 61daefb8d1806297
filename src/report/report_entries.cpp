/*
 * Small helpers for report entries: yes or no text, a database value as text, and the last system
 * or socket error written as a value.
 */
#include "report/report_entries.h"

#include <cstdint>

#include "common/text/system_text.h"

namespace lmr {

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

std::string DbValueText(const DbValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  // Any alternative other than text or a 64-bit number gives empty text.
  return std::string();
}

void WriteSystemError(TTavXMLLogProvider& writer) { writer.WriteValue("SYSError", SystemErrorText()); }

void WriteSocketError(TTavXMLLogProvider& writer) { writer.WriteValue("WSAError", SocketErrorText()); }

}  // namespace lmr
