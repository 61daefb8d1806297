#pragma once
// The wizard's own deadlines for every wait on the outside world, whatever a
// driver or a peer does (see bounded_call.h). Milliseconds.
#include <cstdint>

namespace lmr {

inline constexpr std::uint32_t kDatabaseLoginBoundMs = 15000;      // one connection's open
inline constexpr std::uint32_t kDatabaseStatementBoundMs = 30000;  // one statement with all its rows
inline constexpr std::uint32_t kHttpExchangeBoundMs = 60000;       // one online check, resolution to answer
inline constexpr std::uint32_t kNameResolutionBoundMs = 10000;     // one host name lookup
inline constexpr std::uint32_t kPortProbeBoundMs = 1000;           // one local port probe
inline constexpr std::uint32_t kInternetStateBoundMs = 10000;      // the internet connection state
inline constexpr std::uint32_t kAdapterTableBoundMs = 10000;       // the network adapter table
inline constexpr std::uint32_t kServiceLibraryBoundMs = 10000;     // the engine's service state call
inline constexpr std::uint32_t kFolderBoundMs = 20000;             // one operation on a typed folder
inline constexpr std::uint32_t kFolderCheckBoundMs = 3000;         // whether a folder being typed exists

}  // namespace lmr
