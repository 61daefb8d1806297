// The machine's findings: Windows and the drives' free space.
#include "findings/rule_table.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "common/bounds.h"
#include "common/threads/bounded_call.h"
#include "findings/windows_name.h"

namespace lmr::rules {
namespace {

// Where this area's findings draw their lines. The support guides state the
// same numbers (tests/release/check-guides.sh reads them here).
constexpr std::int64_t kDriveFreeErrorMiB = 500;       // a drive with less free is an error
// Applied after the error line, so a drive between 500 and 2047 MiB free is a Warning rather than
// an Error.
constexpr std::int64_t kDriveFreeWarningMiB = 2048;    // ... a warning below this
// Checked only when the drive's total size is known and above zero, and only after both MiB lines
// have passed.
constexpr std::int64_t kDriveFreeWarningPercent = 10;  // ... or below this share of the drive

// A recognised Windows version is shown by its display name. The raw version text is the fallback,
// and with neither the finding is not reached.
Outcomes WindowsRule(const RunFacts& r) {
  const SystemFacts& s = r.system.facts;
  if (s.windows) return One(Informed(WindowsDisplayName(*s.windows)));
  if (!s.versionText.empty()) return One(Informed(s.versionText));
  return One(NotReached(r.system, "system", "the Windows version could not be read"));
}

// Gives nothing when the drive list was read, because each drive then gets its own outcome from
// DriveRules. Only an unread list is reported here.
Outcomes DriveListRule(const RunFacts& r) {
  if (r.system.facts.drives) return {};
  return One(NotReached(r.system, "system", "the list of drives could not be read"));
}

// "C:\" → "C"; a root of another shape stays as it is, less its separator.
std::string DriveName(const std::string& root) {
  if (root.size() >= 2 && root[1] == ':') return root.substr(0, 1);
  // Every trailing separator is removed, not just one. For example, "\\srv\share\" becomes
  // "\\srv\share".
  std::string name = root;
  while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  return name;
}

Outcome DriveOutcome(const DriveFacts& d) {
  // An unanswered drive and an unreadable size are skipped rather than failed, since no free space
  // is known for them.
  if (!d.answered) return Skipped("drive " + d.root + " did not answer within " + BoundText(kDriveProbeBoundMs));
  if (!d.readable) return Skipped("the size of drive " + d.root + " could not be read");
  std::string observed = SizeText(d.freeMiB) + " free of " + SizeText(d.totalMiB);
  // A zero total would divide by zero in the percentage, so the share is shown and checked only
  // above zero.
  const bool share = d.totalMiB > 0;
  // Integer division truncates the percentage. For example, 300 MiB free of 4000 MiB shows "7 %".
  if (share) observed += " (" + std::to_string(d.freeMiB * 100 / d.totalMiB) + " %)";
  // The lines are checked from most to least severe, and the first match decides. For example,
  // 5000 MiB free of 100000 MiB passes both MiB lines, but 5000 × 100 < 100000 × 10, so it gives a
  // 10 % Warning.
  if (d.freeMiB < kDriveFreeErrorMiB) {
    return Failed(Verdict::Error, observed, "less than " + SizeText(kDriveFreeErrorMiB) + " free");
  }
  if (d.freeMiB < kDriveFreeWarningMiB) {
    return Failed(Verdict::Warning, observed, "less than " + SizeText(kDriveFreeWarningMiB) + " free");
  }
  if (share && d.freeMiB * 100 < d.totalMiB * kDriveFreeWarningPercent) {
    return Failed(Verdict::Warning, observed,
                  "less than " + std::to_string(kDriveFreeWarningPercent) + " % of the drive free");
  }
  return Passed(observed);
}

// Returns no outcomes when the drive list is absent, a case DriveListRule reports. Each drive's
// outcome takes the drive's short name as its subject.
Outcomes DriveRules(const RunFacts& r) {
  Outcomes outcomes;
  if (!r.system.facts.drives) return outcomes;
  for (const DriveFacts& d : *r.system.facts.drives) {
    Outcome o = DriveOutcome(d);
    o.subject = DriveName(d.root);
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

// Finding ids are read by support's tools: each stays byte for byte.
const Rule kSystemRules[] = {
    {"system.windows", {"Версия Windows", "Windows version"}, kNoRemedy, kNoRemedy, kNoRemedy, &WindowsRule},
    {"system.drives",
     {"Свободное место на дисках", "Free space on the drives"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &DriveListRule},
    {"system.drive.",
     {"Свободное место на диске %s:", "Free space on drive %s:"},
     {"Освободите место на диске %s: удалите ненужные файлы, очистите корзину и временные папки "
      "(Свойства диска → Очистка диска). Без места базы данных SQL Server и их журналы не могут расти, "
      "и «Люмаро» перестаёт сохранять данные.",
      "Free space on drive %s: delete files no longer needed, empty the Recycle Bin and the temporary "
      "folders (drive Properties → Disk Cleanup). Without room the SQL Server databases and their logs "
      "cannot grow, and Lumaro stops saving data."},
     {"На диске %s мало места: освободите его заранее (ненужные файлы, корзина, Свойства диска → "
      "Очистка диска), чтобы базы данных и журналы SQL Server могли расти.",
      "Drive %s is running short of space: free some in good time (files no longer needed, the Recycle "
      "Bin, drive Properties → Disk Cleanup) so that the databases and SQL Server's logs can grow."},
     {"Размер диска %s не прочитан: проверьте диск (Свойства диска → Сервис → Выполнить проверку) и "
      "запустите мастер снова.",
      "The size of drive %s could not be read: check the drive (drive Properties → Tools → Check now) "
      "and run the wizard again."},
     &DriveRules},
};

}  // namespace

// The table's size is taken from kSystemRules itself by std::size.
RuleTable SystemRules() { return {kSystemRules, std::size(kSystemRules)}; }

}  // namespace lmr::rules
