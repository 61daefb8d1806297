#pragma once
// The report's bytes as written so far, kept beside the file: the file is
// held without sharing while the run goes on, and an anonymized copy made
// meanwhile reads them from here. A report is a few dozen KiB.
#include <memory>
#include <mutex>
#include <string>

#include "report/report_file.h"

namespace lmr {

class ReportBytes {
 public:
  void Append(std::string_view bytes);
  std::string Copy() const;

 private:
  mutable std::mutex lock_;
  std::string bytes_;
};

// A report file that appends each piece to bytes as it writes it to file.
std::unique_ptr<ReportFile> ReportFileKeepingBytes(std::shared_ptr<ReportFile> file,
                                                   std::shared_ptr<ReportBytes> bytes);

}  // namespace lmr
