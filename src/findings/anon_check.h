#pragma once
// The checks an anonymized copy passes before it is kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "findings/anon_collect.h"
#include "findings/anon_map.h"

namespace lmr {

// The kind of the first value of the map that still stands in one of the
// files, read in every form any of them uses: as windows-1251 and as UTF-8,
// raw, with character references and with JSON escapes; letter case aside.
std::optional<AnonKind> FindLeak(const AnonSources& copy, const PseudonymMap& map);

// The names of the report's elements in document order, or nothing when it
// is not well-formed: one root after the declaration, tags that nest, text
// without a bare '<' and only character references after '&'.
std::optional<std::vector<std::string>> XmlElementOrder(std::string_view xml);

// The report as it stands with the end tags of its open elements added,
// innermost first: a report still being written, or cut by a kill, as the
// closed document it will be. Unchanged when nothing is open.
std::string ClosedReport(std::string_view xml);

}  // namespace lmr
