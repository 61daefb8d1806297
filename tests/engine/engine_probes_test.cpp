// The engine probes over an in-memory registry and a fake library loader.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_probes.h"
#include "engine/engine_fakes.h"

namespace lmr {
namespace {

using test::EngineMachine;
using test::kLibrary;
using test::TFakeLoader;

const char kNtDefault[] = "The Microsoft Windows NT\xAE default is Windows Authentication Mode";

// Only codes 1, 2, 4 and 7 have names; every other code, including 0, 3, 5, 6, 8 and -1, reads
// "Unknown".
TEST(EngineTexts, ServiceStateTexts) {
  const std::map<std::int32_t, std::string> expected = {
      {1, "Stop"},    {2, "Continue"}, {3, "Unknown"}, {4, "Start"},    {5, "Unknown"},
      {6, "Unknown"}, {7, "Pause"},    {0, "Unknown"}, {-1, "Unknown"}, {8, "Unknown"}};
  for (const auto& [code, text] : expected) EXPECT_EQ(ServiceStateText(code), text) << code;
}

// LoginModeText maps a mode and a platform to text: 0 and 2 both read "Mixed Mode", 1 reads
// "Windows Authentication Mode", and -1 stands for the platform's default, which differs between
// NT and 9x and is "Unknown" on any other platform.
TEST(EngineTexts, LoginModeAndDefaultTexts) {
  struct Case {
    std::int32_t mode;
    std::uint32_t platform;
    std::string text;
  };
  const Case cases[] = {
      {0, kPlatformWin32NT, "Mixed Mode"},
      {1, kPlatformWin32NT, "Windows Authentication Mode"},
      {2, kPlatformWin32NT, "Mixed Mode"},
      {5, kPlatformWin32NT, "Unknown"},
      {-2, kPlatformWin32NT, "Unknown"},
      {-1, kPlatformWin32NT, kNtDefault},
      {-1, kPlatformWin32Windows, "The Microsoft Windows 9x default is Mixed Mode, with no sa password"},
      {-1, 0, "Unknown"},
      {-1, 3, "Unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoginModeText(c.mode, c.platform), c.text) << c.mode << " on platform " << c.platform;
  }
  // The -1 text on NT is the default text itself, so both tests rely on the same kNtDefault
  // string.
  EXPECT_EQ(DefaultLoginModeText(kPlatformWin32NT), kNtDefault);
}

// The product logs in with a SQL Server login: only a mixed mode lets it.
TEST(EngineTexts, LoginModeAllowsSqlLogins) {
  // The answer is three-way: std::nullopt where the mode or the platform gives no verdict. Mode -1
  // follows the platform default, so it is false on NT but true on 9x.
  struct Case {
    std::int32_t mode;
    std::uint32_t platform;
    std::optional<bool> allowed;
  };
  const Case cases[] = {
      {0, kPlatformWin32NT, true},         {2, kPlatformWin32NT, true},
      {1, kPlatformWin32NT, false},        {-1, kPlatformWin32NT, false},
      {-1, kPlatformWin32Windows, true},   {-1, 0, std::nullopt},
      {5, kPlatformWin32NT, std::nullopt}, {-2, kPlatformWin32Windows, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoginModeAllowsSqlLogins(c.mode, c.platform), c.allowed) << c.mode << " on platform " << c.platform;
  }
}

// An empty registry: the integer outputs keep their 99, while every string output is cleared to ""
// on failure. No file is checked, because without the client-setup key no library path is formed.
TEST(EngineRegistryProbes, MachineWithoutTheEngine) {
  TMemoryRegistry registry;
  TFakeLoader loader;
  std::int32_t number = 99;
  std::string text = "stale";
  EXPECT_FALSE(EngineInstalled(registry));
  EXPECT_FALSE(EngineAutoStart(registry));
  EXPECT_FALSE(EngineServiceState(registry, loader, number));
  EXPECT_FALSE(EngineStateText(registry, loader, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(EngineLoginMode(registry, number));
  // Assigning "stale" inside the call resets the text before each probe, so the check on the next
  // line proves that this probe cleared it.
  EXPECT_FALSE(LoginModeText(registry, kPlatformWin32NT, text = "stale"));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(EngineCollationName(registry, text = "stale"));
  EXPECT_EQ(text, "");
  EXPECT_EQ(number, 99);
  EXPECT_TRUE(loader.checked.empty());
}

// Every key grants reading only, as HKEY_LOCAL_MACHINE does to a process
// without elevation: the engine is still found.
TEST(EngineRegistryProbes, ReadOnlyKeysStillShowTheEngine) {
  // EngineMachine grants kKeyRead on the three keys instead of full access.
  TMemoryRegistry registry = EngineMachine(kKeyRead);
  TFakeLoader loader;
  // Code 4 reads "Start", and the LoginMode of 2 imported by EngineMachine reads "Mixed Mode".
  loader.files[kLibrary] = {TFakeLoader::Kind::Answers, 4};
  std::string text;
  EXPECT_TRUE(EngineInstalled(registry));
  EXPECT_TRUE(EngineAutoStart(registry));
  EXPECT_TRUE(EngineStateText(registry, loader, text));
  EXPECT_EQ(text, "Start");
  EXPECT_TRUE(LoginModeText(registry, kPlatformWin32NT, text));
  EXPECT_EQ(text, "Mixed Mode");
  EXPECT_TRUE(EngineCollationName(registry, text));
  EXPECT_EQ(text, "Cyrillic_General_CI_AS");
}

// Each start type gets a fresh machine. Only 2 counts as auto-start, and a service key without a
// Start value gives false rather than raising.
TEST(EngineRegistryProbes, AutoStartOnlyForStartTypeTwo) {
  for (std::uint32_t start : {0u, 1u, 2u, 3u, 4u}) {
    TMemoryRegistry registry = EngineMachine();
    registry.SetInteger(kEngineServiceKey, "Start", start);
    EXPECT_EQ(EngineAutoStart(registry), start == 2) << start;
  }
  TMemoryRegistry withoutStart;
  withoutStart.AddKey(kEngineServiceKey);
  EXPECT_FALSE(EngineAutoStart(withoutStart));
}

// The value is stored unsigned. 0xFFFFFFFF comes back from EngineLoginMode as -1, which is why it
// yields the NT default text rather than "Unknown".
TEST(EngineRegistryProbes, LoginModeFromTheRegistry) {
  const std::map<std::uint32_t, std::string> expected = {{0, "Mixed Mode"},
                                                         {1, "Windows Authentication Mode"},
                                                         {2, "Mixed Mode"},
                                                         {0xFFFFFFFFu, kNtDefault},
                                                         {5, "Unknown"}};
  for (const auto& [stored, text] : expected) {
    TMemoryRegistry registry = EngineMachine();
    registry.SetInteger(kEngineKey, "LoginMode", stored);
    std::string found;
    EXPECT_TRUE(LoginModeText(registry, kPlatformWin32NT, found)) << stored;
    EXPECT_EQ(found, text) << stored;
  }
  TMemoryRegistry allBits = EngineMachine();
  allBits.SetInteger(kEngineKey, "LoginMode", 0xFFFFFFFFu);
  std::int32_t mode = 0;
  EXPECT_TRUE(EngineLoginMode(allBits, mode));
  EXPECT_EQ(mode, -1);

  // The engine key alone makes EngineInstalled true even without LoginMode. The login text then
  // fails and is left empty.
  TMemoryRegistry withoutMode;
  withoutMode.AddKey(kEngineKey);
  std::string text = "stale";
  EXPECT_TRUE(EngineInstalled(withoutMode));
  EXPECT_FALSE(LoginModeText(withoutMode, kPlatformWin32NT, text));
  EXPECT_EQ(text, "");
}

// An empty collation value is a success with an empty name, while an absent value is a failure;
// both leave the name empty.
TEST(EngineRegistryProbes, CollationPresentEmptyOrAbsent) {
  TMemoryRegistry registry = EngineMachine();
  std::string name;
  registry.SetString(kEngineKey, "DefaultCollationName", "");
  EXPECT_TRUE(EngineCollationName(registry, name = "stale"));
  EXPECT_EQ(name, "");

  TMemoryRegistry withoutName;
  withoutName.AddKey(kEngineKey);
  EXPECT_FALSE(EngineCollationName(withoutName, name = "stale"));
  EXPECT_EQ(name, "");
}

// A value of the wrong type raises std::runtime_error in each probe instead of being treated as
// absent. This holds for SQLPath too, inside EngineServiceState.
TEST(EngineRegistryProbes, WrongValueTypesRaise) {
  TMemoryRegistry registry = EngineMachine();
  registry.SetString(kEngineServiceKey, "Start", "2");
  registry.SetOther(kEngineKey, "LoginMode");
  registry.SetInteger(kEngineKey, "DefaultCollationName", 1);
  registry.SetInteger(kEngineClientSetupKey, "SQLPath", 1);
  TFakeLoader loader;
  std::int32_t number = 0;
  std::string text;
  EXPECT_THROW(EngineAutoStart(registry), std::runtime_error);
  EXPECT_THROW(EngineLoginMode(registry, number), std::runtime_error);
  EXPECT_THROW(EngineCollationName(registry, text), std::runtime_error);
  EXPECT_THROW(EngineServiceState(registry, loader, number), std::runtime_error);
}

// The path is the SQLPath folder plus "\Binn\w95scm.dll", and a trailing backslash is not doubled.
// An empty SQLPath keeps the leading "\", a missing value gives the bare file name, and a missing
// key gives "".
TEST(EngineLibrary, PathFromSqlPath) {
  struct Case {
    bool keyPresent;
    const char* sqlPath;  // null: no "SQLPath" value
    std::string path;
  };
  const Case cases[] = {
      {true, "C:\\Program Files\\Microsoft SQL Server\\80\\Tools", kLibrary},
      {true, "C:\\Program Files\\Microsoft SQL Server\\80\\Tools\\", kLibrary},
      {true, "", "\\Binn\\w95scm.dll"},
      {true, nullptr, "w95scm.dll"},
      {false, nullptr, ""},
  };
  for (const Case& c : cases) {
    TMemoryRegistry registry;
    if (c.keyPresent) registry.AddKey(kEngineClientSetupKey);
    if (c.sqlPath) registry.SetString(kEngineClientSetupKey, "SQLPath", c.sqlPath);
    EXPECT_EQ(EngineLibraryPath(registry), c.path) << (c.sqlPath ? c.sqlPath : "(none)");
  }
  // A folder windows-1251 cannot name keeps its letters on the way to the loader.
  TMemoryRegistry registry;
  // The value is set as UTF-8, and the path that comes back carries the same UTF-8 letters.
  registry.SetUtf8String(kEngineClientSetupKey, "SQLPath", u8"D:\\Schüler\\SQL");
  EXPECT_EQ(EngineLibraryPath(registry), u8"D:\\Schüler\\SQL\\Binn\\w95scm.dll");
}

// Three failures leave the code at -5 and make no call: a missing file, a failed load and a
// missing export. Only a library that answers is called, exactly once, with "MSSQLServer" and a
// null reserved pointer. live returning to 0 shows that every loaded library was released.
TEST(EngineLibrary, ServiceStateByLibraryOutcome) {
  struct Case {
    const char* what;
    bool exists;
    TFakeLoader::Kind kind;
    bool called;
  };
  const Case cases[] = {
      {"no file", false, TFakeLoader::Kind::Answers, false},
      {"does not load", true, TFakeLoader::Kind::DoesNotLoad, false},
      {"no export", true, TFakeLoader::Kind::NoExport, false},
      {"answers", true, TFakeLoader::Kind::Answers, true},
  };
  for (const Case& c : cases) {
    TMemoryRegistry registry = EngineMachine();
    TFakeLoader loader;
    if (c.exists) loader.files[kLibrary] = {c.kind, 7};
    std::int32_t code = -5;
    EXPECT_EQ(EngineServiceState(registry, loader, code), c.called) << c.what;
    EXPECT_EQ(code, c.called ? 7 : -5) << c.what;
    EXPECT_EQ(loader.calls, c.called ? std::vector<std::string>{"MSSQLServer, null"} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(loader.live, 0) << c.what << ": library not released";
  }
}

// The exception from the export passes out of EngineServiceState. The library is still released,
// and the code keeps -5.
TEST(EngineLibrary, ReleasedWhenTheCallRaises) {
  TMemoryRegistry registry = EngineMachine();
  TFakeLoader loader;
  loader.files[kLibrary] = {TFakeLoader::Kind::Raises, 0};
  std::int32_t code = -5;
  EXPECT_THROW(EngineServiceState(registry, loader, code), std::runtime_error);
  EXPECT_EQ(loader.live, 0);
  EXPECT_EQ(code, -5);
}

// The file loaded is the file checked, by its absolute path, also when the
// registry gives no folder and the name is looked for in the current folder.
TEST(EngineLibrary, LoadsExactlyTheCheckedFile) {
  // Without SQLPath the registry keeps only the client-setup key, so the bare name is resolved by
  // the fake FullPath to C:\Work\w95scm.dll.
  for (bool withSqlPath : {true, false}) {
    TMemoryRegistry registry = EngineMachine();
    if (!withSqlPath) {
      registry = TMemoryRegistry();
      registry.AddKey(kEngineClientSetupKey);
    }
    const std::string expected = withSqlPath ? kLibrary : "C:\\Work\\w95scm.dll";
    TFakeLoader loader;
    loader.files[expected] = {TFakeLoader::Kind::Answers, 1};
    std::string text;
    EXPECT_TRUE(EngineStateText(registry, loader, text));
    EXPECT_EQ(text, "Stop");
    // One checked entry and one loaded entry, both the same absolute path, show that the file
    // checked is the file loaded. Code 1 reads "Stop".
    EXPECT_EQ(loader.checked, std::vector<std::string>{expected});
    EXPECT_EQ(loader.loaded, std::vector<std::string>{expected});
  }
}

}  // namespace
}  // namespace lmr
