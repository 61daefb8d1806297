#pragma once
// The streaming XML report writer. Every call goes straight to the file;
// only the names of open elements are held in memory.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "report/report_file.h"

namespace lmr {

class TTavXMLLogProvider {
 public:
  // Creates the report file (replacing an older one) and writes the
  // declaration and the root start tag. Throws "Cannot create file <name>".
  explicit TTavXMLLogProvider(const std::string& fileName);
  // For tests and callers that provide their own file.
  TTavXMLLogProvider(std::unique_ptr<ReportFile> file, const std::string& fileName);
  // Writes the root end tag; elements still open stay open.
  virtual ~TTavXMLLogProvider();

  TTavXMLLogProvider(const TTavXMLLogProvider&) = delete;
  TTavXMLLogProvider& operator=(const TTavXMLLogProvider&) = delete;

  // Writes "<name>" and returns the element's index in the open stack;
  // an empty name writes nothing and returns 0.
  virtual int OpenNode(const std::string& name);
  // Closes every element from the top of the stack down to index, innermost
  // first; an index outside the stack does nothing.
  virtual void CloseNode(int index);
  // "<name>escaped value</name>" CR LF; an empty name writes nothing.
  void WriteValue(const std::string& name, const std::string& value);

  // For a run that is ending on a crash, on whichever thread crashed: lets
  // the pieces already written reach the file (at most settleMs), then
  // writes the end tag of every open element, innermost first, then the
  // root end tag, so the report parses. The writer writes nothing after it.
  // Allocates nothing; waits for the writer's lock at most a second (the
  // thread that holds it may be the one that crashed).
  void CloseAllForCrash(std::uint32_t settleMs) noexcept;

 private:
  void Put(std::string_view bytes);
  // Between the window's thread, which writes, and a crash on any thread.
  std::timed_mutex lock_;
  std::unique_ptr<ReportFile> file_;
  // Names of the open elements as written, so closing needs no new text.
  std::vector<std::string> stack_;
  std::string rootName_;
  bool finished_ = false;
};

}  // namespace lmr
