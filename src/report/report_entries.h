#pragma once
// The small texts and entries every stage writes into its section.
#include <string>

#include "common/db_value.h"
#include "report/xml_log_provider.h"

namespace lmr {

// "Yes" or "No".
const char* YesNo(bool yes);

// A database field's value as text: numbers in decimal, null and unassigned as empty.
std::string DbValueText(const DbValue& value);

// "SYSError": the text of the calling thread's last system error, written
// into whatever element is open.
void WriteSystemError(TTavXMLLogProvider& writer);
// "WSAError": the text of the last socket error.
void WriteSocketError(TTavXMLLogProvider& writer);

}  // namespace lmr
