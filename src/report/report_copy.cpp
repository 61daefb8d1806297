/*
 * Keeping sends every normal write both to the wrapped report file and to a shared ReportBytes.
 * The mutex in ReportBytes lets another thread take a Copy of everything appended so far while
 * writes go on.
 */
#include "report/report_copy.h"

namespace lmr {
namespace {

class Keeping : public ReportFile {
 public:
  Keeping(std::shared_ptr<ReportFile> file, std::shared_ptr<ReportBytes> bytes)
      : file_(std::move(file)), bytes_(std::move(bytes)) {}
  void Write(std::string_view bytes) override {
    file_->Write(bytes);
    // The piece is appended only after the file write has returned.
    bytes_->Append(bytes);
  }
  bool SettleForCrash(std::uint32_t ms) noexcept override { return file_->SettleForCrash(ms); }
  // A crash's last piece allocates nothing, so it is not kept.
  void WriteSettled(std::string_view bytes) noexcept override { file_->WriteSettled(bytes); }

 private:
  std::shared_ptr<ReportFile> file_;
  std::shared_ptr<ReportBytes> bytes_;
};

}  // namespace

void ReportBytes::Append(std::string_view bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  bytes_.append(bytes);
}

std::string ReportBytes::Copy() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The copy is taken under the lock, so later appends do not change the caller's snapshot.
  return bytes_;
}

std::unique_ptr<ReportFile> ReportFileKeepingBytes(std::shared_ptr<ReportFile> file,
                                                   std::shared_ptr<ReportBytes> bytes) {
  return std::make_unique<Keeping>(std::move(file), std::move(bytes));
}

}  // namespace lmr
