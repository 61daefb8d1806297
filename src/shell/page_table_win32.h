#pragma once
// The pages that run a stage, in the order a person walks them: the one
// place where the window meets the stages.
#include <vector>

#include "stage/stage_context.h"

namespace lmr {

const std::vector<PageEntry>& StagePages();

}  // namespace lmr
