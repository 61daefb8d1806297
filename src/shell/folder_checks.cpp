/*
 * Keeps, for each slot, the wanted text, its known answer, and its running and stuck checks. Want,
 * Answered and BoundPassed update that state, and each returns the checks to start, gathered by
 * StartIfNeeded. Enabled reads both slots together. Ids come from one counter shared by both
 * slots, so an id finds its slot.
 */
#include "shell/folder_checks.h"

namespace lmr {

std::vector<FolderChecks::Start> FolderChecks::Want(const std::string& server, const std::string& client) {
  std::vector<Start> starts;
  Want(kServer, server, starts);
  Want(kClient, client, starts);
  return starts;
}

void FolderChecks::Want(Slot slot, const std::string& text, std::vector<Start>& starts) {
  SlotState& s = slots_[slot];
  // A new text drops its slot's old answer; an empty text is known to name no folder and so needs
  // no check.
  if (text != s.wanted) {
    s.wanted = text;
    s.exists = text.empty() ? std::optional<bool>(false) : std::nullopt;
    s.byBound = false;
  } else if (s.byBound) {
    // It may answer now: the share's server may be back.
    s.exists.reset();
    s.byBound = false;
  }
  StartIfNeeded(slot, starts);
}

void FolderChecks::StartIfNeeded(Slot slot, std::vector<Start>& starts) {
  SlotState& s = slots_[slot];
  // Nothing starts while the answer is known, a check is already running, or the stuck checks have
  // reached kStuckChecksMax.
  if (s.exists || s.running || s.stuck.size() >= kStuckChecksMax) return;
  const std::uint32_t id = nextId_++;
  s.running = Check{id, s.wanted};
  starts.push_back({slot, id, s.wanted});
}

std::optional<FolderChecks::Slot> FolderChecks::SlotOf(std::uint32_t id) const {
  for (int n = 0; n < kSlots; ++n) {
    const SlotState& s = slots_[n];
    if ((s.running && s.running->id == id) || s.stuck.count(id)) return static_cast<Slot>(n);
  }
  return std::nullopt;
}

std::vector<FolderChecks::Start> FolderChecks::Answered(std::uint32_t id, bool exists) {
  std::vector<Start> starts;
  const std::optional<Slot> slot = SlotOf(id);
  if (!slot) return starts;
  SlotState& s = slots_[*slot];
  if (s.running && s.running->id == id) {
    // An answer for a text the user has since changed is dropped, but the running check still
    // ends, so the newer text can start.
    if (s.running->path == s.wanted) {
      s.exists = exists;
      s.byBound = false;
    }
    s.running.reset();
  } else {
    // A late answer still tells the truth about its text, unless a newer
    // answer already did.
    const auto late = s.stuck.find(id);
    // A late answer counts only while the slot has no answer or only the bound's "missing", so it
    // never overrides an answer from a newer check.
    if (late->second == s.wanted && (!s.exists || s.byBound)) {
      s.exists = exists;
      s.byBound = false;
    }
    s.stuck.erase(late);
  }
  StartIfNeeded(*slot, starts);
  return starts;
}

std::vector<FolderChecks::Start> FolderChecks::BoundPassed(std::uint32_t id) {
  std::vector<Start> starts;
  for (int n = 0; n < kSlots; ++n) {
    SlotState& s = slots_[n];
    if (!s.running || s.running->id != id) continue;
    // Past its bound the check counts as "missing" only if its text is still wanted; it moves to
    // stuck either way, which frees the slot.
    if (s.running->path == s.wanted) {
      s.exists = false;
      s.byBound = true;
    }
    s.stuck.emplace(id, s.running->path);
    s.running.reset();
    StartIfNeeded(static_cast<Slot>(n), starts);
  }
  return starts;
}

std::optional<bool> FolderChecks::Enabled() const {
  bool allMissing = true;
  for (const SlotState& s : slots_) {
    // Example: server true gives true; server false with client unanswered gives none; both false
    // give false.
    if (s.exists == true) return true;
    if (s.exists != false) allMissing = false;
  }
  if (allMissing) return false;
  return std::nullopt;
}

std::optional<std::uint32_t> FolderChecks::Running(Slot slot) const {
  const SlotState& s = slots_[slot];
  if (!s.running) return std::nullopt;
  return s.running->id;
}

}  // namespace lmr
