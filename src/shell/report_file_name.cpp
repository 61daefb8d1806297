/*
 * Derives the report's file names and joins them to the folder given on the command line.
 */
#include "shell/report_file_name.h"

namespace lmr {

std::string ReportFileNameFor(const std::string& programFileName) {
  size_t dot = programFileName.find_last_of('.');
  // The extension runs from the last dot, dot included. A name ending in a dot gives ".", so
  // "a.b." loses both dots and becomes "ab.xml".
  std::string ext = dot == std::string::npos ? std::string() : programFileName.substr(dot);
  if (ext.empty()) return programFileName + ".xml";
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = programFileName.find(ext, pos)) != std::string::npos; pos = hit + ext.size()) {
    out.append(programFileName, pos, hit - pos);
  }
  out.append(programFileName, pos, std::string::npos);
  return out + ".xml";
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

std::string PreviousReportFileName(const std::string& reportFileName) {
  // Four characters are cut whatever they are, so the name is expected to end in ".xml", as
  // ReportFileNameFor's results do.
  const std::string stem = reportFileName.substr(0, reportFileName.size() - 4);  // without ".xml"
  return stem + ".previous.xml";
}

}  // namespace lmr
