/*
 * Provides two ways to get a report file. One first moves an earlier report aside. Queued posts
 * every piece to a WriterThread, so the pieces are written on that thread in the order they were
 * posted.
 */
#include "report/report_file.h"

#include <stdexcept>

#include "common/files/file_system.h"
#include "common/text/text1251.h"
#include "common/threads/writer_thread.h"

namespace lmr {
namespace {

class Queued : public ReportFile {
 public:
  Queued(std::shared_ptr<ReportFile> file, WriterThread& writer) : file_(std::move(file)), writer_(writer) {}
  ~Queued() override {
    // The last reference is moved into a posted task, so the file is released on the writer thread
    // after the earlier pieces.
    writer_.Post([file = std::move(file_)]() mutable { file.reset(); });
  }
  void Write(std::string_view bytes) override {
    // Each task owns a copy of the piece and shares the file, so it depends on neither the
    // caller's buffer nor this object.
    writer_.Post([file = file_, piece = std::string(bytes)] { file->Write(piece); });
  }
  bool SettleForCrash(std::uint32_t ms) noexcept override { return writer_.SettleForCrash(ms); }
  // Writes directly on the calling thread, bypassing the queue.
  void WriteSettled(std::string_view bytes) noexcept override { file_->Write(bytes); }

 private:
  std::shared_ptr<ReportFile> file_;
  WriterThread& writer_;
};

}  // namespace

std::unique_ptr<ReportFile> CreateReportFileKeepingPrevious(const std::string& fileName,
                                                            const std::string& previousName) {
  // Checked before anything is moved, so a report another process holds keeps its name and
  // content.
  if (ReportFileHeld(fileName)) throw std::runtime_error("Cannot create file " + fileName);
  const std::string path = Cp1251ToUtf8(fileName);
  // When the earlier report cannot be moved aside, creating the new one says why.
  if (FileExists(path)) MoveFileReplacing(path, Cp1251ToUtf8(previousName));
  return CreateReportFile(fileName);
}

std::unique_ptr<ReportFile> QueuedReportFile(std::shared_ptr<ReportFile> file, WriterThread& writer) {
  return std::make_unique<Queued>(std::move(file), writer);
}

}  // namespace lmr
