#include "report/xml_log_provider.h"

#include <chrono>

#include "report/xml_text.h"

namespace lmr {

// The report's prolog and its line ends ("\n\r", as support's tools have
// always read them) stay byte for byte.

namespace {

std::string NamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

TTavXMLLogProvider::TTavXMLLogProvider(const std::string& fileName)
    : TTavXMLLogProvider(CreateReportFile(fileName), fileName) {}

TTavXMLLogProvider::TTavXMLLogProvider(std::unique_ptr<ReportFile> file, const std::string& fileName)
    : file_(std::move(file)), rootName_(XmlName(XMLEscape(NamePart(fileName)))) {
  // LF CR (in that order) after the declaration and the root tag, as stored
  // reports have it.
  Put("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r" + XMLTag(false, rootName_) + "\n\r");
}

TTavXMLLogProvider::~TTavXMLLogProvider() {
  std::lock_guard<std::timed_mutex> guard(lock_);
  Put(XMLTag(true, rootName_));
}

int TTavXMLLogProvider::OpenNode(const std::string& name) {
  std::lock_guard<std::timed_mutex> guard(lock_);
  std::string tag = XMLTag(false, name);
  if (tag.empty()) return 0;
  Put(tag);
  stack_.push_back(XmlName(name));
  return static_cast<int>(stack_.size()) - 1;
}

void TTavXMLLogProvider::CloseNode(int index) {
  std::lock_guard<std::timed_mutex> guard(lock_);
  if (index < 0 || static_cast<size_t>(index) >= stack_.size()) return;
  for (int i = static_cast<int>(stack_.size()) - 1; i >= index; --i) {
    Put(XMLTag(true, stack_[i]));
    stack_.pop_back();
  }
}

void TTavXMLLogProvider::CloseAllForCrash(std::uint32_t settleMs) noexcept {
  const bool locked = lock_.try_lock_for(std::chrono::seconds(1));
  if (!finished_) {
    finished_ = true;
    // A medium that does not take the earlier pieces would take no end tags either.
    if (file_->SettleForCrash(settleMs)) {
      // Each tag in pieces: building one would allocate.
      for (size_t i = stack_.size(); i-- > 0;) {
        file_->WriteSettled("</");
        file_->WriteSettled(stack_[i]);
        file_->WriteSettled(">");
      }
      file_->WriteSettled("</");
      file_->WriteSettled(rootName_);
      file_->WriteSettled(">");
    }
  }
  if (locked) lock_.unlock();
}

void TTavXMLLogProvider::WriteValue(const std::string& name, const std::string& value) {
  std::string element = XMLElement(value, name, true);
  std::lock_guard<std::timed_mutex> guard(lock_);
  if (!element.empty()) Put(element);
}

void TTavXMLLogProvider::Put(std::string_view bytes) {
  if (!finished_) file_->Write(bytes);
}

}  // namespace lmr
