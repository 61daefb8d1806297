/*
 * Win32 report file. CreateFileW with share mode 0 opens the file exclusively, and each piece goes
 * straight to WriteFile, with the written count left unchecked.
 */
#include <windows.h>

#include <stdexcept>

#include "common/text/wide_win32.h"
#include "report/report_file.h"

namespace lmr {
namespace {

class Win32ReportFile : public ReportFile {
 public:
  explicit Win32ReportFile(HANDLE h) : h_(h) {}
  ~Win32ReportFile() override { CloseHandle(h_); }
  void Write(std::string_view bytes) override {
    DWORD written = 0;
    WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

 private:
  HANDLE h_;
};

}  // namespace

std::unique_ptr<ReportFile> CreateReportFile(const std::string& fileName) {
  // Share mode 0: nobody else opens the report while the wizard runs.
  HANDLE h = CreateFileW(Wide(fileName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("Cannot create file " + fileName);
  return std::make_unique<Win32ReportFile>(h);
}

bool ReportFileHeld(const std::string& fileName) {
  HANDLE h =
      CreateFileW(Wide(fileName).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  // Only a sharing violation counts as held; a missing file or any other error gives false.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace lmr
