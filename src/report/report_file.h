#pragma once
// The report's file: created anew, held without sharing while the writer
// lives, written through at every call so a killed run keeps what it wrote.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lmr {

class WriterThread;

class ReportFile {
 public:
  virtual ~ReportFile() = default;
  // One write call per piece; a short or failed write is not reported.
  virtual void Write(std::string_view bytes) = 0;
  // For a run ending on a crash: lets earlier pieces reach the file, at most
  // ms. True when a WriteSettled now follows all of them.
  virtual bool SettleForCrash(std::uint32_t) noexcept { return true; }
  // After SettleForCrash: writes at once, allocating nothing.
  virtual void WriteSettled(std::string_view bytes) noexcept { Write(bytes); }
};

// Creates (replacing) the named file (windows-1251 name) for exclusive use.
// Throws std::runtime_error "Cannot create file <name>" when that fails,
// including when another process holds the file.
std::unique_ptr<ReportFile> CreateReportFile(const std::string& fileName);

// Whether another process holds the named report (another wizard writing it).
bool ReportFileHeld(const std::string& fileName);

// As CreateReportFile, but an earlier report of that name is kept first as
// previousName, replacing an older one. A report another wizard still writes
// is left as it is, and nothing is touched: "Cannot create file <name>".
std::unique_ptr<ReportFile> CreateReportFileKeepingPrevious(const std::string& fileName,
                                                            const std::string& previousName);

// A report file whose pieces go, in order, to the writer thread: the caller
// never waits on the medium. The file is closed on the writer thread too,
// after the last piece.
std::unique_ptr<ReportFile> QueuedReportFile(std::shared_ptr<ReportFile> file, WriterThread& writer);

}  // namespace lmr
