#pragma once
// Whether the installation page's typed folders exist, asked without the
// window ever waiting: a folder on a share whose server is down, or on a
// drive that never answers, may take tens of seconds or forever to say.
//
// This is the bookkeeping only, driven by the window's thread: the platform
// runs each check it is told to start on a worker, reports its answer back
// (Answered) and, if the check has not answered within its bound,
// BoundPassed. Each edit (slot) has at most one check running; texts typed
// meanwhile replace one another as the one wanted next. A check past its
// bound counts as "does not exist" and is left behind as stuck, and the
// wanted text may start at once; only kStuckChecksMax stuck checks per slot
// are allowed, after which the slot waits for one of them to end, so
// threads never pile up without limit.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lmr {

class FolderChecks {
 public:
  enum Slot { kServer, kClient, kSlots };
  static constexpr std::size_t kStuckChecksMax = 4;

  // A check to start now: does the folder `path` exist?
  struct Start {
    Slot slot;
    std::uint32_t id;
    std::string path;
  };

  // The edits' texts as they are now (UTF-8); an empty text names no folder
  // and needs no check. A text whose last answer was its bound passing is
  // asked again. Returns the checks to start.
  std::vector<Start> Want(const std::string& server, const std::string& client);
  // A check's answer, in time or late. It counts only while the text it
  // checked is still the slot's; a stale one is dropped.
  std::vector<Start> Answered(std::uint32_t id, bool exists);
  // The check's bound passed without an answer: "does not exist".
  std::vector<Start> BoundPassed(std::uint32_t id);

  // The rule: enabled when one of the folders exists, disabled when neither
  // does; none while an answer that could change it is still awaited, the
  // button then keeping the state it has.
  std::optional<bool> Enabled() const;

  // The check of the slot that is running within its bound, if any.
  std::optional<std::uint32_t> Running(Slot slot) const;
  std::size_t Stuck(Slot slot) const { return slots_[slot].stuck.size(); }

 private:
  struct Check {
    std::uint32_t id;
    std::string path;
  };
  struct SlotState {
    std::string wanted;
    std::optional<bool> exists = false;  // for `wanted`; an empty text names no folder
    bool byBound = false;                // `exists` is false only because the bound passed
    std::optional<Check> running;
    std::map<std::uint32_t, std::string> stuck;  // past their bound, not ended: the path each checks
  };

  void Want(Slot slot, const std::string& text, std::vector<Start>& starts);
  // Starts the wanted text's check when it needs one and the slot may.
  void StartIfNeeded(Slot slot, std::vector<Start>& starts);
  // The slot whose running or stuck check has this id.
  std::optional<Slot> SlotOf(std::uint32_t id) const;

  SlotState slots_[kSlots];
  std::uint32_t nextId_ = 1;
};

}  // namespace lmr
