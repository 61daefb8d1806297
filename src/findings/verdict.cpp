/*
 * Maps each Verdict to its findings-file name and back through one shared table, so both
 * directions stay in step.
 */
#include "findings/verdict.h"

namespace lmr {
namespace {

struct VerdictRow {
  Verdict verdict;
  const char* name;
};

const VerdictRow kVerdictNames[] = {
    {Verdict::Ok, "ok"},
    {Verdict::Info, "info"},
    {Verdict::Warning, "warning"},
    {Verdict::Error, "error"},
    {Verdict::NotChecked, "not_checked"},
};

}  // namespace

const char* VerdictName(Verdict verdict) {
  for (const VerdictRow& row : kVerdictNames) {
    if (row.verdict == verdict) return row.name;
  }
  // A value missing from the table is written as not_checked.
  return "not_checked";
}

std::optional<Verdict> VerdictFromName(std::string_view name) {
  for (const VerdictRow& row : kVerdictNames) {
    // The match is exact and case-sensitive.
    if (name == row.name) return row.verdict;
  }
  return std::nullopt;
}

}  // namespace lmr
