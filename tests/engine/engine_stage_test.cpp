// The engine stage over an in-memory registry and a fake library loader: the
// report section byte for byte, the progress marks, the flag and the wait.
#include "engine/engine_stage.h"
#include "common/text/text1251.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_fakes.h"
#include "stage/page_captions.h"
#include "test_support.h"

namespace lmr {
namespace {

using test::EngineMachine;
using test::kLibrary;
using test::TFakeLoader;
using test::TFakeProgressList;

// Counts the closings, which the report file, held without sharing while it
// is written, cannot show before the writer is gone.
class CountingWriter : public TTavXMLLogProvider {
 public:
  using TTavXMLLogProvider::TTavXMLLogProvider;
  // The count rises before the base writer closes the node, and the wait callback in RunStage
  // reads it; a stage that closes its section before waiting leaves it at 1 by then.
  void CloseNode(int index) override {
    ++closed;
    TTavXMLLogProvider::CloseNode(index);
  }
  // Starts at zero for each writer, and RunStage builds a new writer for every run, so counts
  // never carry over between cases.
  int closed = 0;
};

// Everything one stage run leaves behind, gathered by RunStage so each case compares plain values.
struct StageRun {
  // The whole report file, read only after the writer has been destroyed.
  std::string report;
  std::vector<std::string> lines;
  // Each millisecond count the stage passed to the host's wait callback, in call order.
  std::vector<std::uint32_t> waits;
  int closedAtWait = -1;  // CloseNode calls made when the wait began
  std::string error;      // empty when the stage returned normally
  // Seeded by the caller and handed to the stage, so after the run it holds whatever the stage
  // last set.
  bool running;
  // The findings the stage fills in, compared against the section it wrote.
  EngineFacts facts;
};

// Every RunStage call writes this file anew, so it always holds the latest run only.
const char kReport[] = "E.xml";
// The prolog and the root's opening exactly as the writer emits them; the break after each is
// \n\r, unlike the \r\n inside the section.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<E.xml>\n\r";
// The section's end tag and the root's end tag, with no line break between them.
const std::string kTail = "</MSDEOptions></E.xml>";

// Runs the stage once with a fresh progress list and report writer; an exception becomes error
// text instead of ending the test, so a failed run's report and marks can still be checked.
StageRun RunStage(TRegistry& registry, TLibraryLoader& loader, std::uint32_t platform, bool runningBefore) {
  StageRun r;
  r.running = runningBefore;
  TFakeProgressList list;
  // The list gets the stage's captions first, so the marks the stage adds can be compared with
  // Lines().
  FillProgressList(list, EngineStepCaptions());
  // The position before the first step, handed to ProgressSteps together with the list.
  int current = -1;
  {
    // Scoped by the braces so its destructor closes the report before ReadAll, since the file
    // cannot be read while the writer holds it.
    CountingWriter writer(kReport);
    ProgressSteps steps(list, "Complite", current);
    // The wait callback records its argument and how many closings had happened at that moment,
    // which shows whether the section ended before the wait began.
    StageHost host{writer, steps, [&](std::uint32_t ms) {
                     r.waits.push_back(ms);
                     r.closedAtWait = writer.closed;
                   }};
    // Only std::exception is caught; its message is what the RaisingProbe cases compare, and the
    // block's end still runs the writer's destructor.
    try {
      RunEngineStage(host, registry, loader, platform, r.running, r.facts);
    } catch (const std::exception& e) {
      r.error = e.what();
    }
  }
  // Read after the block, once the writer is gone.
  r.report = test::ReadAll(kReport);
  r.lines = list.lines;
  return r;
}

// The section's five elements as the stage writes them.
std::string Section(const std::string& install, const std::string& autoStart, const std::string& state,
                    const std::string& loginMode, const std::string& collation) {
  // Each element is followed by \r\n; the section's own end tag is left to kTail. For example,
  // Section("No", "No", "Error", "Error", "Error") begins
  // "<MSDEOptions><Install>No</Install>\r\n".
  return "<MSDEOptions><Install>" + install + "</Install>\r\n<AutoStart>" + autoStart + "</AutoStart>\r\n<State>" +
         state + "</State>\r\n<LoginMode>" + loginMode + "</LoginMode>\r\n<DefCollationName>" + collation +
         "</DefCollationName>\r\n";
}

// The progress lines after `marked` steps got their mark.
std::vector<std::string> Lines(std::size_t marked) {
  // The captions from EngineStepCaptions with the first `marked` carrying the "Complite" mark;
  // every successful case expects Lines(5).
  return test::MarkedLines(EngineStepCaptions(), marked, "Complite");
}

// Table-driven: each row sets up a machine, the library and its answers, and a platform, then
// expects one section, one flag and the findings that agree with them.
TEST(RunEngineStage, SectionAndFlagByMachine) {
  struct Case {
    const char* what;
    // When null the registry stays empty; otherwise EngineMachine() is built and this function
    // edits it.
    std::function<void(TMemoryRegistry&)> machine;  // changes to the engine machine; null: no engine at all
    bool library;                                   // the library is at its place
    // The rows show code 4 as Start and 2 as Continue, with the flag true; 1 as Stop and 7 as
    // Pause, with the flag false; and 3 as Unknown.
    std::int32_t firstCode;
    // Answers for later calls; the section shows the first answer while the flag follows the later
    // one, as the two "asked again" rows show.
    std::vector<std::int32_t> laterCodes;
    std::uint32_t platform;
    std::string section;
    bool running;
  };
  // Leaves EngineMachine() as it is.
  const auto same = [](TMemoryRegistry&) {};
  // clang-format off
  const Case cases[] = {
      {"no engine", nullptr, false, 0, {}, kPlatformWin32NT,
       Section("No", "No", "Error", "Error", "Error"), false},
      {"running", same, true, 4, {}, kPlatformWin32NT,
       Section("Yes", "Yes", "Start", "Mixed Mode", "Cyrillic_General_CI_AS"), true},
      {"stopped", same, true, 1, {}, kPlatformWin32NT,
       Section("Yes", "Yes", "Stop", "Mixed Mode", "Cyrillic_General_CI_AS"), false},
      {"continuing", same, true, 2, {}, kPlatformWin32NT,
       Section("Yes", "Yes", "Continue", "Mixed Mode", "Cyrillic_General_CI_AS"), true},
      {"paused", same, true, 7, {}, kPlatformWin32NT,
       Section("Yes", "Yes", "Pause", "Mixed Mode", "Cyrillic_General_CI_AS"), false},
      {"state 3", same, true, 3, {}, kPlatformWin32NT,
       Section("Yes", "Yes", "Unknown", "Mixed Mode", "Cyrillic_General_CI_AS"), false},
      {"installed without the library", same, false, 0, {}, kPlatformWin32NT,
       Section("Yes", "Yes", "Error", "Mixed Mode", "Cyrillic_General_CI_AS"), false},
      {"stopped when shown, running when asked again", same, true, 1, {4}, kPlatformWin32NT,
       Section("Yes", "Yes", "Stop", "Mixed Mode", "Cyrillic_General_CI_AS"), true},
      {"running when shown, stopped when asked again", same, true, 4, {1}, kPlatformWin32NT,
       Section("Yes", "Yes", "Start", "Mixed Mode", "Cyrillic_General_CI_AS"), false},
      {"manual start, Windows authentication",
       [](TMemoryRegistry& r) {
         // Start 3 shows as AutoStart No, and LoginMode 1 as Windows Authentication Mode.
         r.SetInteger(kEngineServiceKey, "Start", 3);
         r.SetInteger(kEngineKey, "LoginMode", 1);
       },
       true, 4, {}, kPlatformWin32NT,
       Section("Yes", "No", "Start", "Windows Authentication Mode", "Cyrillic_General_CI_AS"), true},
      {"login mode 0", [](TMemoryRegistry& r) { r.SetInteger(kEngineKey, "LoginMode", 0); }, true, 4, {},
       kPlatformWin32NT, Section("Yes", "Yes", "Start", "Mixed Mode", "Cyrillic_General_CI_AS"), true},
      {"login mode 5", [](TMemoryRegistry& r) { r.SetInteger(kEngineKey, "LoginMode", 5); }, true, 4, {},
       kPlatformWin32NT, Section("Yes", "Yes", "Start", "Unknown", "Cyrillic_General_CI_AS"), true},
      {"default login mode on NT",
       [](TMemoryRegistry& r) { r.SetInteger(kEngineKey, "LoginMode", 0xFFFFFFFFu); }, true, 4, {},
       kPlatformWin32NT,
       Section("Yes", "Yes", "Start", "The Microsoft Windows NT\xAE default is Windows Authentication Mode",
               "Cyrillic_General_CI_AS"),
       true},
      {"default login mode on 9x",
       [](TMemoryRegistry& r) { r.SetInteger(kEngineKey, "LoginMode", 0xFFFFFFFFu); }, true, 4, {},
       kPlatformWin32Windows,
       Section("Yes", "Yes", "Start", "The Microsoft Windows 9x default is Mixed Mode, with no sa password",
               "Cyrillic_General_CI_AS"),
       true},
      {"no login mode, empty collation, disabled service",
       [](TMemoryRegistry& r) {
         // The assignment at the end replaces the whole machine with only these three values, so
         // the missing LoginMode shows as Error and the empty collation name is written as an
         // empty element.
         TMemoryRegistry fresh;
         fresh.SetString(kEngineKey, "DefaultCollationName", "");
         // Start 4 shows as AutoStart No, like 3 in the case above.
         fresh.SetInteger(kEngineServiceKey, "Start", 4);
         fresh.SetString(kEngineClientSetupKey, "SQLPath", "C:\\Program Files\\Microsoft SQL Server\\80\\Tools\\");
         r = fresh;
       },
       true, 4, {}, kPlatformWin32NT, Section("Yes", "No", "Start", "Error", ""), true},
      {"keys that grant reading only", [](TMemoryRegistry& r) { r = EngineMachine(kKeyRead); }, true, 4, {},
       kPlatformWin32NT, Section("Yes", "Yes", "Start", "Mixed Mode", "Cyrillic_General_CI_AS"), true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Stays empty for the "no engine" row, which expects No, No and Error for everything.
    TMemoryRegistry registry;
    if (c.machine) {
      registry = EngineMachine();
      c.machine(registry);
    }
    TFakeLoader loader;
    // Without the library at its place the state reads Error and the flag is false, even though
    // the engine is installed.
    if (c.library) loader.files[kLibrary] = {TFakeLoader::Kind::Answers, c.firstCode};
    loader.laterCodes = c.laterCodes;
    // The flag starts opposite to the expected one, so leaving it alone fails.
    StageRun r = RunStage(registry, loader, c.platform, !c.running);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.report, kHead + c.section + kTail) << c.what;
    EXPECT_EQ(r.running, c.running) << c.what;
    // The findings get what was written, and whether the product's login can get in.
    EXPECT_EQ(r.facts.installed, c.machine != nullptr) << c.what;
    EXPECT_EQ(r.facts.running, c.running) << c.what;
    // Set in every row, the Error ones included.
    ASSERT_TRUE(r.facts.loginModeText) << c.what;
    // The facts hold UTF-8 while the report holds windows-1251, so the text is converted before it
    // is searched for in the expected section.
    const std::string mode = Utf8To1251(*r.facts.loginModeText);
    EXPECT_NE(c.section.find("<LoginMode>" + mode + "</LoginMode>"), std::string::npos) << c.what;
    // Any mode text containing "Mixed Mode", the 9x default included, means logins are allowed;
    // any containing "Windows Authentication Mode", the NT default included, means they are not;
    // Error and Unknown leave the value empty.
    const bool mixed = mode.find("Mixed Mode") != std::string::npos;
    const bool windowsOnly = mode.find("Windows Authentication Mode") != std::string::npos;
    EXPECT_EQ(r.facts.sqlLoginsAllowed, mixed         ? std::optional<bool>(true)
                                        : windowsOnly ? std::optional<bool>(false)
                                                      : std::nullopt)
        << c.what;
    // Every row reaches all five marks, the one with no engine included.
    EXPECT_EQ(r.lines, Lines(5)) << c.what;
    // Exactly one wait, of 1000 ms, in every row.
    EXPECT_EQ(r.waits, std::vector<std::uint32_t>{1000}) << c.what;
    EXPECT_EQ(r.closedAtWait, 1) << c.what << ": the wait must follow the section's closing";
    // The state is asked twice, each time loading and releasing the library.
    const std::vector<std::string> twice = {"MSSQLServer, null", "MSSQLServer, null"};
    // Each call is recorded as the service name and a null second argument; with no library at its
    // place nothing is called.
    EXPECT_EQ(loader.calls, c.library ? twice : std::vector<std::string>{}) << c.what;
    // Every load is matched by a release.
    EXPECT_EQ(loader.live, 0) << c.what;
  }
}

// A probe that raises leaves the stage with its own error: the lines reached
// are marked, the section is closed, later steps and the wait do not happen.
TEST(RunEngineStage, RaisingProbeEndsTheStageCleanly) {
  // Each row breaks one probe and names the stage's message, how far the marks got and what the
  // section held before its end tag.
  struct Case {
    const char* what;
    std::function<void(TMemoryRegistry&, TFakeLoader&)> setup;
    std::string error;
    // How many progress lines carry the mark when the stage stops.
    std::size_t stepsReached;
    std::string written;  // the section's elements before its end tag
    // The expected flag; RunStage starts it at the opposite value, so each row shows the stage set
    // it even though it stopped early.
    bool running;
  };
  // clang-format off
  const Case cases[] = {
      {"Start stored as a string",
       [](TMemoryRegistry& r, TFakeLoader&) { r.SetString(kEngineServiceKey, "Start", "2"); },
       "Registry value \"Start\" of key \"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\MSSQLSERVER\" "
       "is not a 4-byte integer",
       2, "<MSDEOptions><Install>Yes</Install>\r\n", true},
      {"SQLPath stored as an integer",
       [](TMemoryRegistry& r, TFakeLoader&) { r.SetInteger(kEngineClientSetupKey, "SQLPath", 1); },
       "Registry value \"SQLPath\" of key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft SQL "
       "Server\\80\\Tools\\ClientSetup\" is not a string",
       3, "<MSDEOptions><Install>Yes</Install>\r\n<AutoStart>Yes</AutoStart>\r\n", true},
      {"the library's call raises",
       [](TMemoryRegistry&, TFakeLoader& l) { l.files[kLibrary] = {TFakeLoader::Kind::Raises, 0}; },
       "access violation", 3, "<MSDEOptions><Install>Yes</Install>\r\n<AutoStart>Yes</AutoStart>\r\n", true},
      {"LoginMode of another type",
       [](TMemoryRegistry& r, TFakeLoader& l) {
         // SetOther stores a value that is neither an integer nor a string; code 1 lets State read
         // Stop before LoginMode fails, so the flag ends false.
         r.SetOther(kEngineKey, "LoginMode");
         l.files[kLibrary] = {TFakeLoader::Kind::Answers, 1};
         // clang-format on
       },
       "Registry value \"LoginMode\" of key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\" "
       "is not a 4-byte integer",
       4, "<MSDEOptions><Install>Yes</Install>\r\n<AutoStart>Yes</AutoStart>\r\n<State>Stop</State>\r\n", false},
      {"DefaultCollationName stored as an integer",
       [](TMemoryRegistry& r, TFakeLoader& l) {
         // Code 4 gets State and LoginMode through, so the failure comes at the collation, which
         // is the fifth step.
         r.SetInteger(kEngineKey, "DefaultCollationName", 1);
         l.files[kLibrary] = {TFakeLoader::Kind::Answers, 4};
       },
       "Registry value \"DefaultCollationName\" of key "
       "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\" is not a string",
       5,
       "<MSDEOptions><Install>Yes</Install>\r\n<AutoStart>Yes</AutoStart>\r\n<State>Start</State>\r\n"
       "<LoginMode>Mixed Mode</LoginMode>\r\n",
       true},
  };
  // Each row starts from the full EngineMachine() and breaks only what its setup touches.
  for (const Case& c : cases) {
    TMemoryRegistry registry = EngineMachine();
    TFakeLoader loader;
    c.setup(registry, loader);
    // The flag starts opposite to the expected one, as in the first test.
    StageRun r = RunStage(registry, loader, kPlatformWin32NT, !c.running);
    // The message is the stage's own, and it names the value and its full key.
    EXPECT_EQ(r.error, c.error) << c.what;
    // Even after an error the section's end tag and the root's follow what was written.
    EXPECT_EQ(r.report, kHead + c.written + kTail) << c.what;
    // The marks stop at the step that raised.
    EXPECT_EQ(r.lines, Lines(c.stepsReached)) << c.what;
    EXPECT_EQ(r.running, c.running) << c.what;
    // No wait follows a raising probe.
    EXPECT_TRUE(r.waits.empty()) << c.what;
    // The library is released even when its call raised.
    EXPECT_EQ(loader.live, 0) << c.what;
  }
}

}  // namespace
}  // namespace lmr
