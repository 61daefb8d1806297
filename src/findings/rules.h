#pragma once
// The findings: every check of a run with its verdict, the reason behind a
// failure and the remedy, from the facts the stages handed over.
#include <vector>

#include "findings/facts.h"
#include "findings/finding.h"

namespace lmr {

// One finding per check (per drive and per database where there are several),
// in the order of the stages: system, engine, installation, database,
// network, online. A check without its fact is not_checked, with the reason.
std::vector<Finding> EvaluateFindings(const RunFacts& run);

}  // namespace lmr
