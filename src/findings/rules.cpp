/*
 * Turns run facts into findings by walking each area's rule table in stage order. Each rule's
 * evaluate returns its outcomes, and each outcome becomes one finding. The finding's id gains the
 * outcome's subject when the rule id ends in a dot, "%s" in its texts is replaced by the subject,
 * and its remedy comes from the outcome or else from the rule by verdict. The shared outcome
 * builders and size formatting used by the area tables are defined here as well.
 */
#include "findings/rules.h"

#include <string>

#include "findings/rule_table.h"

namespace lmr {
namespace rules {

Outcome Passed(std::string observed) { return {Verdict::Ok, std::move(observed), "", "", std::nullopt, ""}; }
Outcome Informed(std::string observed) { return {Verdict::Info, std::move(observed), "", "", std::nullopt, ""}; }
Outcome Failed(Verdict verdict, std::string observed, std::string reason) {
  return {verdict, std::move(observed), std::move(reason), "", std::nullopt, ""};
}
Outcome Skipped(std::string reason, std::string observed) {
  return {Verdict::NotChecked, std::move(observed), std::move(reason), "", std::nullopt, ""};
}
Outcomes One(Outcome outcome) { return {std::move(outcome)}; }

Outcome YesNoCheck(const std::optional<bool>& fact, Outcome notReached, Outcome passed, Outcome failed) {
  if (!fact) return notReached;
  return *fact ? passed : failed;
}

std::string SizeText(std::int64_t mib) {
  if (mib < 1024) return std::to_string(mib) + " MiB";
  // Tenths of a GiB, rounded half up: 1536 MiB gives (15360 + 512) / 1024 = 15 tenths, shown as
  // "1.5 GiB", and 2048 MiB gives 20 tenths, shown as "2 GiB".
  const std::int64_t tenths = (mib * 10 + 512) / 1024;
  // From 100 GiB up, and for whole values, the tenths are rounded to whole GiB: 122880 MiB gives
  // 1200 tenths, shown as "120 GiB".
  if (tenths >= 1000 || tenths % 10 == 0) return std::to_string((tenths + 5) / 10) + " GiB";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
}

// Whole MiB rounded down, so 1048575 bytes give 0.
std::int64_t MiBOf(std::uint64_t bytes) { return static_cast<std::int64_t>(bytes / (1024 * 1024)); }

}  // namespace rules

namespace {

using rules::Outcome;
using rules::Rule;

const LocalizedText kGeneralNotCheckedRemedy = {
    "Проверка не выполнена: устраните причину, указанную выше, и запустите мастер снова.",
    "This check did not run: deal with the reason given, then run the wizard again."};

// The areas in the order the findings are listed: the stages' order.
rules::RuleTable (*const kAreas[])() = {&rules::SystemRules,   &rules::EngineRules, &rules::InstallRules,
                                        &rules::DatabaseRules, &rules::HealthRules, &rules::NetworkRules};

std::string WithSubject(const std::string& text, const std::string& subject) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each "%s" becomes the subject. A lone "%" at the end compares as one character, fails the
    // match and is copied as it is.
    if (text.compare(i, 2, "%s") == 0) {
      out += subject;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

LocalizedText WithSubject(const LocalizedText& text, const std::string& subject) {
  return {WithSubject(text.ru, subject), WithSubject(text.en, subject)};
}

const LocalizedText& RemedyFor(const Rule& rule, Verdict verdict) {
  switch (verdict) {
    case Verdict::Error: return rule.errorRemedy;
    case Verdict::Warning: return rule.warningRemedy;
    case Verdict::NotChecked:
      // A rule's own not-checked remedy is used only when its English text is set.
      return rule.notCheckedRemedy.en.empty() ? kGeneralNotCheckedRemedy : rule.notCheckedRemedy;
    case Verdict::Ok:
    case Verdict::Info: break;
  }
  return rules::kNoRemedy;
}

}  // namespace

std::vector<Finding> EvaluateFindings(const RunFacts& run) {
  std::vector<Finding> findings;
  for (const auto area : kAreas) {
    for (const Rule& rule : area()) {
      // The outcomes come back as a temporary vector, so their strings can be moved into the
      // finding.
      for (Outcome& o : rule.evaluate(run)) {
        Finding f;
        f.id = rule.id;
        // A trailing dot marks a rule with one finding per subject: "db.connect." with subject
        // "LumaroSchool" gives "db.connect.LumaroSchool".
        if (f.id.back() == '.') f.id += o.subject;
        f.verdict = o.verdict;
        f.title = WithSubject(rule.title, o.subject);
        f.observed = std::move(o.observed);
        f.reason = std::move(o.reason);
        // An outcome's own remedy takes the place of the rule's, and either one still gets its
        // "%s" filled in.
        f.remedy = WithSubject(o.remedy ? *o.remedy : RemedyFor(rule, o.verdict), o.subject);
        f.route = std::move(o.route);
        findings.push_back(std::move(f));
      }
    }
  }
  return findings;
}

}  // namespace lmr
