#pragma once
// What each stage found, handed over as it writes its section, for the
// findings rules (rules.h). A check its stage did not reach stays empty
// (std::nullopt); the rules then say why from the stage's state and the
// checks it depends on. Every text here is UTF-8 (a report value is
// converted from windows-1251 when it is handed over); no password is ever
// kept here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lmr {

enum class StageState { NotRun, Done, Error };

// One diagnostic record of the database driver: the SQLSTATE, the error
// number (the server's, or the driver's own) and the text.
struct DriverRecord {
  std::string sqlState;
  std::int32_t native = 0;
  std::string text;
};

// A check that passes, or fails for a reason the report has no place for:
// the driver's text, "cancelled at the SA prompt", the bound and the peer.
// A connection's check also keeps the driver's records, whether the server
// gave no answer within the login bound, and the server it went to (its
// reachability, when probed, is in DatabaseFacts::reach under that name).
struct CheckOutcome {
  bool passed = false;
  std::string reason;
  std::vector<DriverRecord> records;
  bool noAnswer = false;
  std::string server;
  bool cancelled = false;  // the SA prompt was cancelled after this failure
};

// The true Windows name, from the registry's CurrentVersion values and the
// real version call (which does not lie for compatibility).
struct WindowsFacts {
  std::string productName;     // ProductName, e.g. "Windows 10 Pro" (also on Windows 11)
  std::string editionId;       // EditionID, e.g. "Professional"
  std::string displayVersion;  // DisplayVersion, else ReleaseId, else the service pack
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  bool is64Bit = false;  // the machine's Windows, not this 32-bit process
};

struct DriveFacts {
  std::string root;  // "C:\"
  std::int64_t totalMiB = 0;
  std::int64_t freeMiB = 0;
  bool readable = true;  // false: the size query failed, the figures are zero
  bool answered = true;  // false: ... because it did not answer within kDriveProbeBoundMs
};

struct SystemFacts {
  std::string time;
  std::string computer;
  std::string user;
  std::string versionText;  // the report's "OSVersion"
  std::optional<WindowsFacts> windows;
  std::string cpu;
  std::uint64_t totalPhysBytes = 0;
  std::optional<std::vector<DriveFacts>> drives;
};

struct EngineFacts {
  std::optional<bool> installed;
  std::optional<bool> autoStart;
  std::optional<std::string> state;  // the report's "State" text ("Error" when unreadable)
  std::optional<bool> running;
  // The report's "LoginMode" text; sqlLoginsAllowed is empty when the mode
  // could not be read or is not one of the known ones.
  std::optional<std::string> loginModeText;
  std::optional<bool> sqlLoginsAllowed;
  std::optional<std::string> collation;
};

struct FolderFacts {
  std::string path;
  bool found = false;
};

// A content folder named in "DbEngine.ini".
struct ContentFacts {
  std::string path;  // empty when the entry is missing or empty
  bool exists = false;
  std::optional<std::uint64_t> freeBytes;  // of the volume holding it
};

enum class MediaControlState { Registered, NotRegistered, FileMissing };

struct InstallFacts {
  std::optional<FolderFacts> server;
  std::optional<FolderFacts> client;
  std::optional<bool> configFound;  // "DbEngine.ini" in the server folder
  // The database names the configuration gives slots 1, 5 and 4; they mean
  // something only when configFound holds true.
  std::string dbName1, dbName5, dbName4;
  std::optional<ContentFacts> tavContent;
  std::optional<ContentFacts> schoolContent;
  std::optional<MediaControlState> mediaControl;
  std::string mediaControlPath;  // the registered file, when there is one
};

// One named database slot (1, 5 or 4) and what the stage found for it.
struct DatabaseSlotFacts {
  std::string slot;  // "1", "5", "4"
  std::string name;  // as the configuration names it
  std::optional<bool> exists;
  std::optional<CheckOutcome> connect;  // under the product's login
  std::optional<bool> ownedByProduct;   // sp_MShasdbaccess lists it with the product's login
};

enum class ObjectListState { NoReferenceList, NoConnection, QueryFailed, Compared };

// The product database's objects of one kind against "DBObjects_<kind>.txt".
struct ObjectListFacts {
  std::string kind;  // "Func", "Proc", "Table"
  ObjectListState state = ObjectListState::NoReferenceList;
  std::string reason;  // the query's error, for QueryFailed
  std::size_t missingCount = 0;
  std::vector<std::string> firstMissing;  // the first few, in the database's order
};

// A health query's answer: its values, or the query's error.
template <class T>
struct QueryAnswer {
  std::optional<T> value;  // empty when the query failed
  std::string error;
};

// The engine as it names itself (SERVERPROPERTY).
struct ServerVersionFacts {
  std::string productVersion;  // "8.00.2039"
  std::string productLevel;    // "SP4", "RTM"
  std::string edition;         // "Desktop Engine", "Express Edition", ...
};

struct DatabaseStatusFacts {
  std::string status;    // DATABASEPROPERTYEX 'Status': "ONLINE", "SUSPECT", "OFFLINE", ...
  std::string recovery;  // DATABASEPROPERTYEX 'Recovery': "FULL", "SIMPLE", "BULK_LOGGED"
};

// The database's files as master knows them, in 8 KiB pages.
struct DatabaseFilesFacts {
  std::int64_t dataPages = 0;
  std::int64_t logPages = 0;
};

// The last backups msdb records; an age is empty when there was none.
struct BackupFacts {
  std::optional<std::int64_t> fullAgeHours;
  std::string lastFull;  // "2026-12-01 22:00", the server's time
  std::optional<std::int64_t> logAgeHours;
  std::string lastLog;
};

// One product database's health, asked as SA; a part is empty when it was not asked.
struct DatabaseHealthFacts {
  std::string name;  // as the configuration names it
  std::optional<QueryAnswer<DatabaseStatusFacts>> status;
  std::optional<QueryAnswer<DatabaseFilesFacts>> files;
  std::optional<QueryAnswer<BackupFacts>> backups;
};

// The network libraries of the engine on this machine, as its registry holds them.
struct EngineNetworkFacts {
  std::string instance;                // "MSSQLSERVER" or the named instance
  bool registered = false;             // the instance's network keys were found
  bool sql2000 = true;                 // SQL Server 2000 / MSDE keys, else those of 2005 and later
  std::vector<std::string> protocols;  // 2000: ProtocolList ("tcp", "np", ...)
  bool tcpEnabled = false;
  std::optional<std::uint16_t> tcpPort;  // empty: dynamic or not set
  std::string program;                   // sqlservr.exe, when the registry names its folder
};

enum class FirewallPolicyKind { Xp, Vista };

// One firewall profile that is on, and whether it lets the engine in.
struct FirewallProfileFacts {
  std::string name;               // "StandardProfile", "DomainProfile", "PublicProfile"
  bool exceptionsAllowed = true;  // XP/2003: DoNotAllowExceptions is not set
  bool portOpen = false;
  bool programAllowed = false;
};

// Windows Firewall as its policy keys hold it.
struct FirewallFacts {
  bool found = false;  // the policy keys exist
  FirewallPolicyKind kind = FirewallPolicyKind::Xp;
  std::vector<FirewallProfileFacts> onProfiles;  // the profiles that are on
};

// How the way to a database server ended, step by step: the name as the
// drivers read it, a client alias, the name's addresses, the instance's port
// from the SQL Server Browser, a TCP connect, a PRELOGIN without login.
enum class ReachCause {
  Reached,          // the server answered PRELOGIN
  NoServerName,     // the text names no server the probe can read
  NotTcp,           // a prefix or a client alias sends it over another protocol
  NotResolved,      // the name gives no address
  ResolveSilent,    // the lookup did not end within its bound
  BrowserSilent,    // no answer on UDP 1434 within its bound
  BrowserRefused,   // nothing listens on UDP 1434
  InstanceUnknown,  // the browser answered without that instance
  InstanceNoTcp,    // the instance has no TCP port (TCP/IP is off for it)
  TcpRefused,       // nothing listens at the port
  TcpSilent,        // no answer to the connect within its bound
  TcpFailed,        // the connect failed otherwise (see detail)
  NotSqlServer,     // something answers PRELOGIN that is not SQL Server
  PreloginSilent,   // connected, and no PRELOGIN answer within its bound
};

enum class PortSource { Given, Default, ClientDefault, Alias, Browser };

struct ReachFacts {
  std::string server;    // as the slots name it
  std::string alias;     // the client alias's entry (ConnectTo), when the name has one
  std::string host;      // the name looked up
  std::string instance;  // empty: the default instance
  bool local = false;    // "(local)", "." or the machine's own name
  std::vector<std::string> addresses;
  std::uint16_t port = 0;
  PortSource portSource = PortSource::Default;
  std::string version;  // the server's, from its PRELOGIN answer ("8.0.2039")
  ReachCause cause = ReachCause::Reached;
  std::uint32_t boundMs = 0;  // the bound of the step that went unanswered
  std::string detail;         // the system's words for a failure
};

struct DatabaseFacts {
  std::optional<CheckOutcome> master;  // "Master" as SA
  std::vector<DatabaseSlotFacts> slots;
  std::vector<ObjectListFacts> objects;  // one per kind compared or skipped
  // The engine's and the product databases' health, asked as SA.
  std::optional<QueryAnswer<ServerVersionFacts>> version;
  std::vector<DatabaseHealthFacts> health;
  // The engine on this machine; empty when the server is another computer.
  std::string server;         // the server the configuration names (slot 1), UTF-8
  std::string otherComputer;  // that server's computer when it is not this one
  std::optional<EngineNetworkFacts> engineNetwork;
  std::optional<FirewallFacts> firewall;
  std::vector<ReachFacts> reach;  // each server a failed connection went to, once
};

struct PortFacts {
  std::uint16_t port = 0;
  bool open = false;
};

// The proxy settings the product keeps; never the password.
struct ProxyFacts {
  bool useProxy = false;
  std::string server;
  std::uint16_t port = 0;
  std::string user;
  bool useAuthorization = false;
  std::string serviceAddress;
};

enum class OnlineState { NoAddress, SettingsUnreadable, Reachable, Unreachable };

struct OnlineFacts {
  OnlineState state = OnlineState::NoAddress;
  std::string url;     // the service URL asked
  std::string reason;  // why it was not reached or not asked: status, refusal, bound, the settings' error
};

struct NetworkFacts {
  std::optional<std::vector<PortFacts>> ports;
  std::optional<bool> admin;
  std::optional<bool> elevated;  // empty where the system has no elevation (before Vista) or it was unreadable
  std::optional<bool> networkPresent;
  std::optional<bool> internet;
  std::string internetKind;
  std::optional<ProxyFacts> proxy;
  std::optional<OnlineFacts> online;
  // Why the settings and the online check did not go ahead, when the stage
  // skipped them without an error: which earlier stage or check they waited for.
  std::string onlineSkippedBecause;
};

// How a stage ended.
struct StageStatus {
  StageState state = StageState::NotRun;
  std::string error;  // the message of the error that ended it
};

// A stage's facts with how the stage ended.
template <class T>
struct StageFacts : StageStatus {
  T facts;
};

struct RunFacts {
  StageFacts<SystemFacts> system;
  StageFacts<EngineFacts> engine;
  StageFacts<InstallFacts> installation;
  StageFacts<DatabaseFacts> database;
  StageFacts<NetworkFacts> network;
};

}  // namespace lmr
