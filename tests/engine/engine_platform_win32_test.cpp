// The registry and library adapters on Windows (under Wine in the test run):
// registry entries written below the tests' own key, never the engine's (run
// on a machine with an engine, the tests must not change it), and a stand-in
// service-control library built beside this test in standin\Binn.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text/wide_win32.h"
#include "engine/engine_fakes.h"
#include "engine/engine_probes.h"
#include "engine/engine_stage.h"
#include "sysinfo/version_text.h"
#include "stage/page_captions.h"
#include "registry_view_win32.h"
#include "test_support.h"

namespace lmr {
namespace {

const wchar_t kScratchKey[] = L"SOFTWARE\\LMRTSWizardTests\\Engine";
// The machine the engine probes see in these tests: below the tests' own key.
const char kMachineRoot[] = "SOFTWARE\\LMRTSWizardTests\\Machine";

// The machine's registry seen from kMachineRoot: the probes read the real
// adapter under their own key paths, and the fixtures stay the tests' own.
class OwnMachineRegistry : public TRegistry {
 public:
  std::unique_ptr<TRegistryKey> OpenKey(const std::string& path, std::uint32_t access) override {
    return MachineRegistry().OpenKey(std::string(kMachineRoot) + "\\" + path, access);
  }
};

HKEY CreateKey(const std::string& path) {
  HKEY key = nullptr;
  EXPECT_EQ(test::CreateMachineKey(Wide(path), key), ERROR_SUCCESS) << path;
  return key;
}

// An engine key as the probes see it, below kMachineRoot.
HKEY CreateEngineKey(const std::string& path) { return CreateKey(std::string(kMachineRoot) + "\\" + path); }

// Removes kMachineRoot with everything below it.
void DeleteOwnMachine() { test::DeleteMachineTree(Wide(kMachineRoot)); }

void SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetDword(HKEY key, const wchar_t* name, DWORD number) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// Deletes the keys in the order given, each after its subkeys.
void DeleteKeys(const std::vector<std::string>& leafFirst) {
  for (const std::string& path : leafFirst) test::DeleteMachineKey(Wide(path));
}

std::string CurrentFolder() {
  wchar_t buffer[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, buffer);
  return Narrow(buffer);
}

TEST(RegistryAdapter, ReadsValuesOfTheMachineRegistry) {
  HKEY key = CreateKey(Narrow(kScratchKey));
  SetString(key, L"Text", L"\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430");  // "Кириллица"
  SetString(key, L"Empty", L"");
  SetDword(key, L"AllBits", 0xFFFFFFFFu);
  const BYTE blob[] = {1, 2, 3, 4};
  RegSetValueExW(key, L"Blob", 0, REG_BINARY, blob, sizeof blob);
  RegCloseKey(key);

  {
    TRegistryReader reader(MachineRegistry(), Narrow(kScratchKey));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.ReadString("Text"), "\xCA\xE8\xF0\xE8\xEB\xEB\xE8\xF6\xE0");
    EXPECT_EQ(reader.ReadString("Empty"), "");
    EXPECT_EQ(reader.ReadInteger("AllBits"), -1);
    EXPECT_FALSE(reader.HasValue("Missing"));
    try {
      reader.ReadInteger("Blob");
      ADD_FAILURE() << "a binary value read as an integer";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Registry value \"Blob\" of key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\LMRTSWizardTests\\Engine\" "
                "is not a 4-byte integer");
    }
    EXPECT_THROW(reader.ReadString("AllBits"), std::runtime_error);
  }
  EXPECT_FALSE(TRegistryReader(MachineRegistry(), "SOFTWARE\\LMRTSWizardTests\\Absent").IsOpen());
  DeleteKeys({Narrow(kScratchKey), "SOFTWARE\\LMRTSWizardTests"});
}

// The engine's protocol list is a list of strings, and the firewall's rules
// are found by listing a key's values.
TEST(RegistryAdapter, ReadsListsOfStringsAndNamesTheValues) {
  HKEY key = CreateKey(Narrow(kScratchKey));
  const wchar_t list[] = L"tcp\0np\0\u041A\0";  // a third entry "К" (0xCA in windows-1251)
  RegSetValueExW(key, L"ProtocolList", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list), sizeof list);
  const wchar_t none[] = L"\0";
  RegSetValueExW(key, L"None", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(none), sizeof none);
  SetString(key, L"Rule {1}", L"v2.10|Action=Allow|");
  RegCloseKey(key);
  {
    TRegistryReader reader(MachineRegistry(), Narrow(kScratchKey));
    EXPECT_EQ(reader.ReadStrings("ProtocolList"), (std::vector<std::string>{"tcp", "np", "\xCA"}));
    EXPECT_TRUE(reader.ReadStrings("None").empty());
    EXPECT_THROW(reader.ReadStrings("Rule {1}"), std::runtime_error);
    const std::unique_ptr<TRegistryKey> open = MachineRegistry().OpenKey(Narrow(kScratchKey), kKeyRead);
    ASSERT_NE(open, nullptr);
    std::vector<std::string> names = open->ValueNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"None", "ProtocolList", "Rule {1}"}));
  }
  DeleteKeys({Narrow(kScratchKey), "SOFTWARE\\LMRTSWizardTests"});
}

// The whole probe path on the engine's own keys, first absent, then with the
// stand-in library answering each state code.
TEST(EngineProbesOnWindows, AbsentThenInstalledEngine) {
  DeleteOwnMachine();
  OwnMachineRegistry registry;
  TLibraryLoader& loader = MachineLibraryLoader();
  std::string text = "stale";
  EXPECT_FALSE(EngineInstalled(registry));
  EXPECT_FALSE(EngineAutoStart(registry));
  EXPECT_FALSE(EngineStateText(registry, loader, text));
  EXPECT_FALSE(LoginModeText(registry, QueryOSVersionFigures().dwPlatformId, text));
  EXPECT_FALSE(EngineCollationName(registry, text));

  HKEY engine = CreateEngineKey(kEngineKey);
  SetDword(engine, L"LoginMode", 0xFFFFFFFFu);
  SetString(engine, L"DefaultCollationName", L"Cyrillic_General_CI_AS");
  RegCloseKey(engine);
  HKEY service = CreateEngineKey(kEngineServiceKey);
  SetDword(service, L"Start", 2);
  RegCloseKey(service);
  HKEY clientSetup = CreateEngineKey(kEngineClientSetupKey);
  SetString(clientSetup, L"SQLPath", Wide(CurrentFolder() + "\\standin"));
  RegCloseKey(clientSetup);

  EXPECT_TRUE(EngineInstalled(registry));
  EXPECT_TRUE(EngineAutoStart(registry));
  EXPECT_TRUE(LoginModeText(registry, QueryOSVersionFigures().dwPlatformId, text));
  EXPECT_EQ(text, "The Microsoft Windows NT\xAE default is Windows Authentication Mode");
  EXPECT_TRUE(EngineCollationName(registry, text));
  EXPECT_EQ(text, "Cyrillic_General_CI_AS");
  for (const auto& [code, expected] : {std::pair<const char*, const char*>{"4", "Start"}, {"1", "Stop"}}) {
    SetEnvironmentVariableA("LMR_STANDIN_STATE", code);
    EXPECT_TRUE(EngineStateText(registry, loader, text)) << code;
    EXPECT_EQ(text, expected) << code;
    EXPECT_EQ(GetModuleHandleW(L"w95scm.dll"), nullptr) << "library not released";
  }

  // Without "SQLPath" the library is the one in the current folder.
  clientSetup = CreateEngineKey(kEngineClientSetupKey);
  RegDeleteValueW(clientSetup, L"SQLPath");
  RegCloseKey(clientSetup);
  const std::string testFolder = CurrentFolder();
  EXPECT_FALSE(EngineStateText(registry, loader, text));
  SetCurrentDirectoryW(Wide(testFolder + "\\standin\\Binn").c_str());
  std::int32_t code = 0;
  EXPECT_TRUE(EngineServiceState(registry, loader, code));
  EXPECT_EQ(code, 1);
  SetCurrentDirectoryW(Wide(testFolder).c_str());

  DeleteOwnMachine();
}

// The stage on the machine's registry and loader: a machine without the
// engine, then the engine installed with its service running and stopped.
// Loading runs the library's entry point, which a broken or hostile library
// may never return from: it runs on a worker, not on the window's thread.
TEST(EngineProbesOnWindows, TheLibraryEntryPointRunsOffTheCallingThread) {
  TLibraryLoader& loader = MachineLibraryLoader();
  const std::string path = loader.FullPath(CurrentFolder() + "\\standin\\Binn\\w95scm.dll");
  std::unique_ptr<TLoadedLibrary> library = loader.Load(path);
  ASSERT_NE(library, nullptr);
  HMODULE module = GetModuleHandleW(Wide(path).c_str());
  ASSERT_NE(module, nullptr);
  const auto* attached =
      reinterpret_cast<const DWORD*>(reinterpret_cast<void*>(GetProcAddress(module, "StandinAttachedOnThread")));
  ASSERT_NE(attached, nullptr);
  EXPECT_NE(*attached, 0u);
  EXPECT_NE(*attached, GetCurrentThreadId());
  EXPECT_TRUE(library->ServiceStateExport("SQLSCMGetLocalServiceStateA"));
}

TEST(EngineStageOnWindows, SectionAndFlagForAbsentRunningAndStoppedEngine) {
  struct Case {
    const char* what;
    const char* stateCode;  // null: no engine installed
    std::string section;
    bool running;
  };
  const std::string installed = "<Install>Yes</Install>\r\n<AutoStart>Yes</AutoStart>\r\n";
  const std::string settings =
      "<LoginMode>The Microsoft Windows NT\xAE default is Windows Authentication Mode</LoginMode>\r\n"
      "<DefCollationName>Cyrillic_General_CI_AS</DefCollationName>\r\n";
  const Case cases[] = {
      {"no engine", nullptr,
       "<Install>No</Install>\r\n<AutoStart>No</AutoStart>\r\n<State>Error</State>\r\n"
       "<LoginMode>Error</LoginMode>\r\n<DefCollationName>Error</DefCollationName>\r\n",
       false},
      {"running", "4", installed + "<State>Start</State>\r\n" + settings, true},
      {"stopped", "1", installed + "<State>Stop</State>\r\n" + settings, false},
  };
  OwnMachineRegistry registry;
  for (const Case& c : cases) {
    DeleteOwnMachine();
    if (c.stateCode) {
      HKEY engine = CreateEngineKey(kEngineKey);
      SetDword(engine, L"LoginMode", 0xFFFFFFFFu);
      SetString(engine, L"DefaultCollationName", L"Cyrillic_General_CI_AS");
      RegCloseKey(engine);
      HKEY service = CreateEngineKey(kEngineServiceKey);
      SetDword(service, L"Start", 2);
      RegCloseKey(service);
      HKEY clientSetup = CreateEngineKey(kEngineClientSetupKey);
      SetString(clientSetup, L"SQLPath", Wide(CurrentFolder() + "\\standin\\"));
      RegCloseKey(clientSetup);
      SetEnvironmentVariableA("LMR_STANDIN_STATE", c.stateCode);
    }
    test::TFakeProgressList list;
    FillProgressList(list, EngineStepCaptions());
    int current = -1;
    bool running = !c.running;
    std::vector<std::uint32_t> waits;
    EngineFacts facts;
    {
      TTavXMLLogProvider writer("W.xml");
      ProgressSteps steps(list, "Complite", current);
      StageHost host{writer, steps, [&](std::uint32_t ms) { waits.push_back(ms); }};
      RunEngineStage(host, registry, MachineLibraryLoader(), QueryOSVersionFigures().dwPlatformId, running, facts);
    }
    DeleteOwnMachine();
    EXPECT_EQ(test::ReadAll("W.xml"), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<W.xml>\n\r<MSDEOptions>" +
                                          c.section + "</MSDEOptions></W.xml>")
        << c.what;
    EXPECT_EQ(running, c.running) << c.what;
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"Install: Complite", "Auto-Start State: Complite", "Action State: Complite",
                                        "Login Mode: Complite", "Default Collation Name: Complite"}))
        << c.what;
    EXPECT_EQ(waits, std::vector<std::uint32_t>{1000}) << c.what;
    EXPECT_EQ(GetModuleHandleW(L"w95scm.dll"), nullptr) << c.what << ": library not released";
  }
}

}  // namespace
}  // namespace lmr
