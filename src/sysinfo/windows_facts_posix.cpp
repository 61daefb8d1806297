/*
 * Without Windows there is no version to ask, so none is given.
 */
#include "sysinfo/windows_facts.h"

namespace lmr {

std::optional<RealVersion> QueryRealVersion() { return std::nullopt; }

}  // namespace lmr
