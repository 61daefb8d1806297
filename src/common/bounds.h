#pragma once
// The wizard's own deadlines for every wait on the outside world, whatever a
// driver or a peer does (see bounded_call.h). Milliseconds.
#include <cstddef>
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
inline constexpr std::uint32_t kDriveProbeBoundMs = 10000;         // one drive's type and size (a disk may spin up)

// The way to a database server, asked step by step only after a connection
// to it failed (name resolution has kNameResolutionBoundMs). On a LAN each
// answers in milliseconds. The first step left unanswered ends the probe, so
// past the lookup a silent host costs one of these bounds.
inline constexpr std::uint32_t kSqlBrowserAnswerBoundMs = 2000;   // the instance's port over UDP 1434
inline constexpr std::uint32_t kSqlServerConnectBoundMs = 3000;   // the TCP connect to the server's port
inline constexpr std::uint32_t kSqlPreloginAnswerBoundMs = 3000;  // the server's answer to PRELOGIN

// The parts of one online check (the whole is kHttpExchangeBoundMs), and
// what a server or proxy may make the wizard hold; the service's answers are small.
inline constexpr std::uint32_t kHttpConnectBoundMs = 10000;        // TCP connect, name resolution excluded
inline constexpr std::uint32_t kHttpReadBoundMs = 30000;           // each wait for more bytes
inline constexpr std::uint32_t kHttpWriteBoundMs = 30000;          // each wait for the peer to take bytes
inline constexpr std::size_t kHttpMaxLineBytes = 8192;             // status, header, chunk-size line
inline constexpr std::size_t kHttpMaxHeaders = 100;                // header lines of one answer (and trailer)
inline constexpr std::size_t kHttpMaxBodyBytes = 4 * 1024 * 1024;  // body held in memory

// The files beside the window (report, findings), written by one thread.
inline constexpr std::uint32_t kStartupFilesBoundMs = 10000;      // start-up's moves and the report's creation
inline constexpr std::uint32_t kWriteStallNoticeMs = 10000;       // a write this long: the user is told, once
inline constexpr std::uint32_t kWriterCloseBoundMs = 10000;       // closing waits this long for the last writes
inline constexpr std::uint32_t kExitCallsEndBoundMs = 2000;       // at exit: a connection's end still running
inline constexpr std::uint32_t kCrashReportSettleBoundMs = 3000;  // a crash lets earlier writes finish this long
// Each file an anonymized copy reads (report, findings, page, map); a run's
// files stay within a few hundred KiB, and the copy holds each a few times over.
inline constexpr std::size_t kAnonSourceMaxBytes = 16 * 1024 * 1024;

// Caps on what a database peer can make the wizard hold, past which the
// statement fails. Generous for the real queries: a big school database lists
// about 100,000 objects, so ten times that; fields are names (at most 128
// characters) and short texts, and the longest text SQL Server keeps outside
// text columns, 8,000 characters, comes as 16,000 bytes of UTF-16 (how the
// driver hands text over, and what the cap counts), so four times that.
inline constexpr std::size_t kDatabaseStatementMaxRows = 1000000;  // rows of one statement
inline constexpr std::size_t kDatabaseFieldMaxBytes = 65536;       // one text field

}  // namespace lmr
