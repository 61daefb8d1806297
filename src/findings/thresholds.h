#pragma once
// Where the findings draw their lines. The support guides state the same
// numbers (tests/release/check-guides.sh compares them).
#include <cstddef>
#include <cstdint>

namespace lmr {

inline constexpr std::int64_t kDriveFreeErrorMiB = 500;      // a drive with less free is an error
inline constexpr std::int64_t kDriveFreeWarningMiB = 2048;   // ... a warning below this
inline constexpr std::int64_t kDriveFreeWarningPercent = 10; // ... or below this share of the drive
inline constexpr std::int64_t kContentDriveFreeWarningMiB = 2048;  // a content folder's drive
inline constexpr std::size_t kMissingObjectsShown = 5;       // names listed of the objects the lists lack

}  // namespace lmr
