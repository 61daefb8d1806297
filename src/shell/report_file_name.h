#pragma once
#include <string>

namespace lmr {

// The report's name from the program file's name (without folder): every
// occurrence of its extension removed, then ".xml" appended. Wizard.exe gives
// Wizard.xml, a.exe.tool.exe gives a.tool.xml, Wizard gives Wizard.xml.
std::string ReportFileNameFor(const std::string& programFileName);

// A file's path in a folder given on the command line, with one separator
// between them: "D:\r" and "D:\r\" both give "D:\r\name".
std::string PathInFolder(const std::string& folder, const std::string& name);

// Where an earlier run's report is kept: Wizard.xml gives Wizard.previous.xml.
std::string PreviousReportFileName(const std::string& reportFileName);

}  // namespace lmr
