// The installation stage over scratch folders in the working directory, a
// fake version lookup, a fake free-space query and an in-memory registry:
// the "LumaroOptions" section byte for byte and the values handed on; the
// folder work off the calling thread, and a folder that never answers.
#include "install/installation_stage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "common/files/list_files.h"
#include "common/text/text1251.h"
#include "install/install_test_support.h"
#include "report/xml_text.h"
#include "test_support.h"

namespace lmr {
namespace {

namespace fs = std::filesystem;
using test::Crlf;
using test::Files;
using test::IniLines;
using test::Value;

// Relative paths, so the fixture lives in the working directory; the stage gets these with forward
// slashes and joins file names to them with a backslash, as the expected lookup paths show.
const char kRoot[] = "install_stage_fixture";
const char kServer[] = "install_stage_fixture/server";
const char kClient[] = "install_stage_fixture/client";
const char kMediaFile[] = "install_stage_fixture/client/axTavMedia.ocx";
const char kReport[] = "I.xml";
// The report's head and tail as the writer produces them: the root element takes the report file's
// name and the head ends in "\n\r", so every expected report is kHead, then the section, then
// kTail.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<I.xml>\n\r";
const std::string kTail = "</I.xml>";

// Stands in for the machine's sources: versions come from a map keyed by the full path asked, and
// every call records its thread and argument so the cases can check which lookups ran, on which
// thread and how often.
class FakeSources : public InstallationSources {
 public:
  // The hold is awaited before anything is recorded, so a held lookup appears in `asked` and
  // `threads` only after release; a raising lookup is recorded before it throws, so it still
  // counts.
  std::string FileVersion(const std::string& path) override {
    if (path == holdOn) hold.wait();
    threads.push_back(std::this_thread::get_id());
    asked.push_back(path);
    if (path == raiseOn) throw std::runtime_error("version lookup failed for " + path);
    return Version(path);
  }
  // Gives the same answer for any path; an empty optional stands for a failed query, which the
  // cases expect to appear as "0MB".
  std::optional<std::uint64_t> FreeBytes(const std::string& path) override {
    threads.push_back(std::this_thread::get_id());
    freeAsked.push_back(path);
    return freeBytes;
  }
  // The in-memory registry is handed out by reference, so whatever a case sets on `registry`
  // before the run is what the stage reads.
  TRegistry& Registry() override { return registry; }
  std::uint32_t FolderBoundMs() const override { return folderBoundMs; }

  // Paths without an entry get "FV not stored.", the same text the machine case expects for files
  // that carry no version resource.
  std::string Version(const std::string& path) const {
    auto found = versions.find(path);
    return found == versions.end() ? "FV not stored." : found->second;
  }
  // The versions it gives for the files of `folder`, by the names listed there.
  std::function<std::string(const std::string&)> VersionsIn(const std::string& folder) const {
    // Joins with a backslash, the separator the stage uses, so the expected listing finds the same
    // entries; the lambda keeps `this`, so the fake must outlive it.
    return [this, folder](const std::string& name) { return Version(folder + "\\" + name); };
  }

  std::map<std::string, std::string> versions;  // by the full path asked
  std::string raiseOn;
  std::string holdOn;  // its version lookup waits until `hold` is ready
  // Shared so the held lookup can wait on it while the test keeps the promise; it is only awaited
  // when `holdOn` is set and matches the path asked.
  std::shared_future<void> hold;
  // Free-space queries are recorded here too, which is why the thread count runs one above the
  // lookup count in the off-thread case.
  std::vector<std::thread::id> threads;  // of every lookup
  std::optional<std::uint64_t> freeBytes;
  // The stage's own folder bound unless a case lengthens it for slow work.
  std::uint32_t folderBoundMs = kFolderBoundMs;
  TMemoryRegistry registry;
  std::vector<std::string> asked;
  std::vector<std::string> freeAsked;
};

// What one run leaves behind: the report file's bytes, the waits the host was asked for, the text
// of any exception, and the findings.
struct StageRun {
  std::string report;
  std::vector<std::uint32_t> waits;
  std::string error;
  InstallFacts facts;
};

// The writer lives in its own block so it is destroyed before the file is read; an exception the
// stage lets out is kept as text, so a case can check both the error and the partly written
// section.
StageRun RunStage(const std::string& server, const std::string& client, const std::shared_ptr<FakeSources>& sources,
                  InstallationResult& result) {
  StageRun r;
  {
    TTavXMLLogProvider writer(kReport);
    // Every call throws, and RunStage catches it, so a stage that touched a progress list would
    // end with a non-empty error instead of passing.
    struct NoSteps : StepProtocol {
      void BeginStep(const std::string&) override { throw std::logic_error("the page has no progress list"); }
      void EndStep() override { throw std::logic_error("the page has no progress list"); }
    } steps;
    // The wait is recorded instead of slept, so a run costs no real second and a case can tell
    // whether the wait was asked for at all.
    StageHost host{writer, steps, [&](std::uint32_t ms) { r.waits.push_back(ms); }};
    try {
      RunInstallationStage(host, server, client, sources, result, r.facts);
    } catch (const std::exception& e) {
      r.error = e.what();
    }
  }
  // Read only after the block, when the writer no longer exists, so the file holds everything it
  // wrote, closing tags included.
  r.report = test::ReadAll(kReport);
  return r;
}

// Each case starts from an empty fixture, since listings, lookup counts and whether the
// configuration file exists all depend on what lies there.
void Fresh() {
  fs::remove_all(kRoot);
  fs::create_directories(kRoot);
}

// Folder and file names are UTF-8, as the stage takes them.
void MakeFolder(const std::string& folder, const std::vector<std::string>& files) {
  // u8path hands the UTF-8 name to the file system whole; each file gets non-empty contents.
  fs::create_directories(fs::u8path(folder));
  for (const std::string& f : files) test::WriteAll(folder + "/" + f, "contents of " + f);
}

// clang-format off
const std::vector<std::string> kFullIni = {
    "[Server]",           "LocateFiles=D:\\Tavel\\Content", "LocateFiles2=E:\\School",
    "[Database1]",        "SQLAlias=LumaroTav",             "ServerName=SRV1",
    "[database4]",        "sqlalias=LumaroSearch",          "SERVERNAME=SRV4",
    "[Database5]",        "SQLAlias=LumaroSchool",          "ServerName=SRV5",
    "[Tav]",              "DBName=TavFallback",             "ServerName=TAVSRV"};
// clang-format on

// First choices missing or failing: the fallbacks and the sentinels.
// clang-format off
const std::vector<std::string> kFallbackIni = {
    "[Server]",    "LocateFiles=",         "[Database1]", "SQLAlias=LumaroTav",  // no ServerName
    "[Tav]",       "DBName=TavDb",         "ServerName=TAVSRV",
    "[Search]",    "DBName=error",         "ServerName=SRV4",  // the fallback's sentinel stays
    "[Database5]", "SQLAlias=error",       "ServerName=SRV5"};  // "error" is no sentinel of slot 5

// Sentinels compared with letter case; an empty value counts as found.
const std::vector<std::string> kSentinelIni = {
    "[Database1]", "SQLAlias=error", "ServerName=SRV1",  // the sentinel itself: fall back
    "[Tav]",       "DBName=",        "ServerName=",
    "[Database4]", "SQLAlias=Error", "ServerName=SRV4",  // "Error" is no sentinel of slot 4
    "[Database5]", "SQLAlias=x",     "ServerName=Error", "[School]", "ServerName=SCH"};
// clang-format on

// A literal's bytes, zero bytes included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N - 1 drops the literal's terminating zero while the length-taking constructor keeps embedded
  // zeros; Bytes("A\0B") is three bytes, where building from the pointer alone would stop after
  // "A".
  return std::string(literal, N - 1);
}

// The expected database name and server of slots 1, 4 and 5, in that order.
struct Slots {
  std::string name1, server1, name4, server4, name5, server5;
};

// Each case builds the folders, configuration file, registry and free-space answer, then composes
// the whole expected section from the same helpers; 3670016 bytes is 3.5 MiB and shows as "4MB",
// 2621440 is 2.5 MiB and shows as "2MB".
TEST(RunInstallationStage, SectionAndValuesByInstallation) {
  struct Case {
    const char* what;
    bool server;               // make the server folder
    const char* serverSuffix;  // how the folder is typed
    std::optional<std::vector<std::string>> ini;
    bool client;
    std::function<void(TMemoryRegistry&)> media;
    std::optional<std::uint64_t> freeBytes;
    std::string tavPath, schoolPath, freeText;
    Slots slots;
    bool found;
    // Empty where no client folder exists, since then no axTavMedia element is written.
    std::string media_;  // "axTavMedia" text
  };
  // The default value names a file the client folder creates, so this gives "Install" only where
  // that folder exists; with neither folder the registration is present but unreported.
  const auto registered = [](TMemoryRegistry& r) { r.SetString(kMediaControlKey, "", kMediaFile); };
  // clang-format off
  const Case cases[] = {
      {"both folders, full configuration", true, "", kFullIni, true, registered, 5368709120ull,
       "D:\\Tavel\\Content", "E:\\School", "5120MB",
       {"LumaroTav", "SRV1", "LumaroSearch", "SRV4", "LumaroSchool", "SRV5"}, true, "Install"},
      {"server folder typed with its backslash", true, "\\", kFullIni, false, registered, 2621440,
       "D:\\Tavel\\Content", "E:\\School", "2MB",
       {"LumaroTav", "SRV1", "LumaroSearch", "SRV4", "LumaroSchool", "SRV5"}, true, ""},
      {"fallbacks", true, "", kFallbackIni, true, nullptr, 3670016, "", "", "4MB",
       {"TavDb", "TAVSRV", "error", "SRV4", "error", "SRV5"}, true, "Not Install"},
      {"sentinels by letter case", true, "", kSentinelIni, false, nullptr, std::nullopt, "", "", "0MB",
       {"", "", "Error", "SRV4", "Error", "SCH"}, true, ""},
      {"empty configuration file", true, "", std::vector<std::string>{}, false, nullptr, 0, "", "", "0MB",
       {"error", "error", "error", "error", "Error", "Error"}, true, ""},
      {"server folder without configuration", true, "", std::nullopt, false, nullptr, std::nullopt, "", "", "0MB",
       {}, false, ""},
      {"client only, empty registration", false, "", std::nullopt, true,
       [](TMemoryRegistry& r) { r.SetString(kMediaControlKey, "", ""); }, std::nullopt, "", "", "", {}, false,
       "Not Install"},
      {"client only, registration names a missing file", false, "", std::nullopt, true,
       [](TMemoryRegistry& r) { r.SetString(kMediaControlKey, "", "install_stage_fixture/none.ocx"); },
       std::nullopt, "", "", "", {}, false, "Not Install"},
      {"client only, key without a default value", false, "", std::nullopt, true,
       [](TMemoryRegistry& r) { r.SetString(kMediaControlKey, "Other", kMediaFile); }, std::nullopt, "", "", "",
       {}, false, "Not Install"},
      {"client only, key that refuses reading", false, "", std::nullopt, true,
       [](TMemoryRegistry& r) {
         // The key is added with 0 before its value is set, which by the case's name makes it
         // refuse reading; the stage is expected to report "Not Install" rather than raise.
         r.AddKey(kMediaControlKey, 0);
         r.SetString(kMediaControlKey, "", kMediaFile);
       },
       std::nullopt, "", "", "", {}, false, "Not Install"},
      {"neither folder", false, "", std::nullopt, false, registered, 0, "", "", "", {}, false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    Fresh();
    const auto sources = std::make_shared<FakeSources>();
    sources->freeBytes = c.freeBytes;
    // The registry is filled before the run, since the stage reads it during the client part.
    if (c.media) c.media(sources->registry);
    if (c.server) {
      // Only DbEngine.exe gets a version; readme.txt and any DbEngine.ini fall to "FV not
      // stored.".
      MakeFolder(kServer, {"DbEngine.exe", "readme.txt"});
      // An empty vector writes an empty file, which still counts as found with every slot at its
      // sentinel; no vector means no file at all and `found` false.
      if (c.ini) test::WriteAll(std::string(kServer) + "/DbEngine.ini", Crlf(*c.ini));
      sources->versions[std::string(kServer) + "\\DbEngine.exe"] = "1.2.0.15";
    }
    if (c.client) {
      MakeFolder(kClient, {"axTavMedia.ocx", "Lumaro.exe"});
      sources->versions[std::string(kClient) + "\\Lumaro.exe"] = "2.0.1.5";
    }
    // The "\\" suffix types the folder with its trailing backslash; the typed text is kept as
    // ServerFolder while the lookups must still show no doubled separator.
    const std::string serverText = std::string(kServer) + c.serverSuffix;
    InstallationResult result;
    StageRun r = RunStage(serverText, kClient, sources, result);

    // A missing folder gives an Information element in place of the listing, content paths, free
    // space and INI lines.
    std::string server = "<Server>";
    if (c.server) {
      server += Files("ServerFiles", kServer, sources->VersionsIn(kServer)) + Value("TavContentPath", c.tavPath) +
                Value("SchoolContentPath", c.schoolPath) + Value("SCPDiskFreeSpace", c.freeText) + "<INI>" +
                (c.ini ? IniLines(*c.ini) : "") + "</INI>";
    } else {
      server += Value("Information", "Server path not found");
    }
    server += "</Server>";
    std::string client = "<Client>";
    client += c.client ? Files("ClientFiles", kClient, sources->VersionsIn(kClient)) + Value("axTavMedia", c.media_)
                       : Value("Information", "Client path not found");
    client += "</Client>";

    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.report, kHead + "<LumaroOptions>" + server + client + "</LumaroOptions>" + kTail) << c.what;
    // A completed stage asks for exactly one wait of 1000 ms.
    EXPECT_EQ(r.waits, std::vector<std::uint32_t>{1000}) << c.what;
    EXPECT_EQ(result.ServerFolder, serverText) << c.what;
    EXPECT_EQ(result.ClientFolder, kClient) << c.what;
    EXPECT_EQ(result.ServerConfigFound, c.found) << c.what;
    EXPECT_EQ(result.TavContentPath, c.tavPath) << c.what;
    EXPECT_EQ(result.SchoolContentPath, c.schoolPath) << c.what;
    // The configuration path is the server folder plus "\\DbEngine.ini" whenever the folder
    // exists, even where the file does not.
    EXPECT_EQ(result.ConfigFilePath, c.server ? std::string(kServer) + "\\DbEngine.ini" : "") << c.what;
    EXPECT_EQ(result.DbName1, c.slots.name1) << c.what;
    EXPECT_EQ(result.DbServer1, c.slots.server1) << c.what;
    EXPECT_EQ(result.DbName4, c.slots.name4) << c.what;
    EXPECT_EQ(result.DbServer4, c.slots.server4) << c.what;
    EXPECT_EQ(result.DbName5, c.slots.name5) << c.what;
    EXPECT_EQ(result.DbServer5, c.slots.server5) << c.what;
    // Slots 2, 3 and 6 are left empty by every case.
    EXPECT_EQ(result.DbName2 + result.DbName3 + result.DbName6, "") << c.what;
    // The findings see the same, and tell a registration naming a missing file apart.
    ASSERT_TRUE(r.facts.server && r.facts.client) << c.what;
    EXPECT_EQ(r.facts.server->found, c.server) << c.what;
    EXPECT_EQ(r.facts.configFound.value_or(false), c.found) << c.what;
    // The findings keep slot 5's name only when the configuration was found.
    EXPECT_EQ(r.facts.dbName5, c.found ? c.slots.name5 : "") << c.what;
    EXPECT_EQ(r.facts.tavContent.has_value(), c.found) << c.what;
    if (c.found) EXPECT_EQ(r.facts.schoolContent->path, c.schoolPath) << c.what;
    // An absent state maps to "", matching cases without a client folder; FileMissing gets its own
    // suffix so the missing-file case is told apart from the other "Not Install" states.
    const std::string media = !r.facts.mediaControl                                     ? ""
                              : *r.facts.mediaControl == MediaControlState::Registered  ? "Install"
                              : *r.facts.mediaControl == MediaControlState::FileMissing ? "Not Install (file missing)"
                                                                                        : "Not Install";
    EXPECT_EQ(media,
              std::string(c.what).find("missing file") != std::string::npos ? c.media_ + " (file missing)" : c.media_)
        << c.what;
    // The free space asked is the school content folder's, once, and only with a server folder.
    EXPECT_EQ(sources->freeAsked, c.server ? std::vector<std::string>{c.schoolPath} : std::vector<std::string>{})
        << c.what;
    // Every listed file is looked up inside its folder, without a doubled separator.
    std::size_t listed = (c.server ? ListFiles(kServer).size() : 0) + (c.client ? 2 : 0);
    // The server count comes from the listing itself, since it includes DbEngine.ini when written;
    // each listed file is asked exactly once, the two client files included.
    EXPECT_EQ(sources->asked.size(), listed) << c.what;
    for (const std::string& p : sources->asked) {
      // Catches the backslash-typed server folder being joined with a second separator.
      EXPECT_EQ(p.find("\\\\"), std::string::npos) << c.what << ": " << p;
    }
  }
  // Leaves the working directory without the fixture.
  fs::remove_all(kRoot);
}

// A folder typed in letters windows-1251 lacks is found and listed: the
// names reach the file system whole and only the report's texts are 1251,
// where such a letter becomes '?'. The content path read from the ANSI
// configuration file reaches the free-space query with its Cyrillic intact.
TEST(RunInstallationStage, FolderNamedOutsideWindows1251) {
  Fresh();
  // "ü" and the Kazakh letters have no windows-1251 code, while the Cyrillic of "Отчёт" has.
  const std::string server = std::string(kRoot) + u8"/Schüler Қазақ";
  MakeFolder(server, {u8"Отчёт.exe", u8"Ödev.txt"});
  // The configuration file holds windows-1251 bytes, as an ANSI file would.
  test::WriteAll(server + "/DbEngine.ini", Crlf({"[Server]", Utf8To1251(u8"LocateFiles2=E:\\Школа")}));
  const auto sources = std::make_shared<FakeSources>();
  // The version map is keyed by the UTF-8 path, so a hit shows the name reached the lookup
  // unconverted.
  sources->versions[server + u8"\\Отчёт.exe"] = "1.2.0.15";
  InstallationResult result;
  // No client text: only the server part matters here.
  StageRun r = RunStage(server, "", sources, result);

  EXPECT_EQ(r.error, "");
  const std::string listed = Files("ServerFiles", server, sources->VersionsIn(server));
  EXPECT_NE(listed.find(Utf8To1251(u8"Отчёт.exe Version: 1.2.0.15")), std::string::npos) << listed;
  // "Ö" has no windows-1251 code and becomes '?' in the report.
  EXPECT_NE(listed.find("?dev.txt Version: FV not stored."), std::string::npos) << listed;
  EXPECT_NE(r.report.find(listed), std::string::npos) << r.report;
  EXPECT_EQ(r.report.find("Server path not found"), std::string::npos) << r.report;
  EXPECT_TRUE(result.ServerConfigFound);
  EXPECT_EQ(result.SchoolContentPath, Utf8To1251(u8"E:\\Школа"));
  // The content path read as windows-1251 reaches the free-space query converted back to UTF-8.
  EXPECT_EQ(sources->freeAsked, std::vector<std::string>{u8"E:\\Школа"});
  fs::remove_all(kRoot);
}

// A source that raises leaves the stage with its error; every opened element
// is closed and the wait does not happen.
TEST(RunInstallationStage, RaisingSourceLeavesTheSectionClosed) {
  // Each case raises at a different point and states the section as it must stand when the error
  // leaves the stage.
  struct Case {
    const char* what;
    std::string raiseOn;
    std::function<void(TMemoryRegistry&)> media;
    std::string error;
    std::function<std::string(const FakeSources&)> written;  // the section's content
  };
  // clang-format off
  const Case cases[] = {
      {"server file version", std::string(kServer) + "\\DbEngine.exe", nullptr,
       "version lookup failed for install_stage_fixture/server\\DbEngine.exe",
       [](const FakeSources&) { return std::string("<Server><ServerFiles></ServerFiles></Server>"); }},
      {"client file version", std::string(kClient) + "\\Lumaro.exe", nullptr,
       "version lookup failed for install_stage_fixture/client\\Lumaro.exe",
       [](const FakeSources& s) {
         // The server part completes, with "0MB" since the fake's free space is left empty, then
         // the client listing opens and closes with no entries.
         return "<Server>" + Files("ServerFiles", kServer, s.VersionsIn(kServer)) +
                Value("TavContentPath", "D:\\Tavel\\Content") + Value("SchoolContentPath", "E:\\School") +
                Value("SCPDiskFreeSpace", "0MB") + "<INI>" + IniLines(kFullIni) +
                "</INI></Server><Client><ClientFiles></ClientFiles></Client>";
       }},
      {"media registration of another type", "", [](TMemoryRegistry& r) { r.SetInteger(kMediaControlKey, "", 1); },
       "Registry value \"\" of key \"HKEY_LOCAL_MACHINE\\" + std::string(kMediaControlKey) + "\" is not a string",
       [](const FakeSources& s) {
         // A non-string default value raises with the key's full name; the client files are listed
         // but no axTavMedia follows.
         return "<Server>" + Files("ServerFiles", kServer, s.VersionsIn(kServer)) +
                Value("TavContentPath", "D:\\Tavel\\Content") + Value("SchoolContentPath", "E:\\School") +
                Value("SCPDiskFreeSpace", "0MB") + "<INI>" + IniLines(kFullIni) + "</INI></Server><Client>" +
                Files("ClientFiles", kClient, s.VersionsIn(kClient)) + "</Client>";
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    Fresh();
    MakeFolder(kServer, {"DbEngine.exe"});
    test::WriteAll(std::string(kServer) + "/DbEngine.ini", Crlf(kFullIni));
    MakeFolder(kClient, {"Lumaro.exe"});
    const auto sources = std::make_shared<FakeSources>();
    sources->raiseOn = c.raiseOn;
    if (c.media) c.media(sources->registry);
    InstallationResult result;
    // Both folders and the full configuration every time; only where the stage raises differs.
    StageRun r = RunStage(kServer, kClient, sources, result);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(r.report, kHead + "<LumaroOptions>" + c.written(*sources) + "</LumaroOptions>" + kTail) << c.what;
    // A failed stage never asks for the wait.
    EXPECT_TRUE(r.waits.empty()) << c.what;
  }
  fs::remove_all(kRoot);
}

// Configuration files that are no proper text: the lines as read up to the
// first zero byte, the slots as the profile rules give them, whatever the size.
TEST(RunInstallationStage, ConfigurationFileOfAnyBytes) {
  // 70001 bytes per filler line, over 64 KiB; the ';' lines are comments to the profile, so the
  // tail's ServerName=SRV1 still lands in [Database1] after roughly 1500 filler lines.
  const std::string longLine = ";" + std::string(70000, 'x');
  std::string huge = "[Database1]\r\nSQLAlias=Big\r\n";
  std::vector<std::string> hugeLines = {"[Database1]", "SQLAlias=Big"};
  // Grows until at least 100 MiB; the expected lines track each addition.
  while (huge.size() < 100u * 1024 * 1024) {
    huge += longLine + "\r\n";
    hugeLines.push_back(longLine);
  }
  const std::vector<std::string> hugeTail = {"ServerName=SRV1", "[Database5]", "SQLAlias=School", "ServerName=SRV5"};
  huge += Crlf(hugeTail);
  hugeLines.insert(hugeLines.end(), hugeTail.begin(), hugeTail.end());

  // The lines show how bytes split: in the binary case a lone CR and a lone LF each end a line, so
  // "\n\n\r" gives two empty lines, and with no section read slots 1 and 4 hold "error" while slot
  // 5 holds "Error".
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // the "Line" texts before escaping
    Slots slots;
  };
  // clang-format off
  const Case cases[] = {
      {"binary bytes", Bytes("\x01\xFF\xFE<&>\x98\x1F\r\x80\n\n\r[\xC0]=\x7F"),
       {Bytes("\x01\xFF\xFE<&>\x98\x1F"), "\x80", "", "", "[\xC0]=\x7F"},
       {"error", "error", "error", "error", "Error", "Error"}},
      {"zero bytes end the lines, not the profile",
       Bytes("[Database1]\r\nSQLAlias=A\0hidden\r\nServerName=S1\r\n"),
       {"[Database1]", "SQLAlias=A"},
       {"A", "S1", "error", "error", "Error", "Error"}},
      {"duplicate sections and keys: the first wins",
       "[Database5]\nSQLAlias=one\nsqlalias=two\nServerName=S5\n[DATABASE5]\nServerName=later\n",
       {"[Database5]", "SQLAlias=one", "sqlalias=two", "ServerName=S5", "[DATABASE5]", "ServerName=later"},
       {"error", "error", "error", "error", "one", "S5"}},
      {"100 MB in lines over 64 KiB", huge, hugeLines, {"Big", "SRV1", "error", "error", "School", "SRV5"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Fresh();
    MakeFolder(kServer, {});
    test::WriteAll(std::string(kServer) + "/DbEngine.ini", c.bytes);
    const auto sources = std::make_shared<FakeSources>();
    // The file is read once per value looked up: on a loaded machine a
    // hundred megabytes may take longer than a share is given.
    sources->folderBoundMs = 10 * 60 * 1000;
    InstallationResult result;
    const StageRun r = RunStage(kServer, "", sources, result);

    // Only DbEngine.ini lies in the server folder, and with no client folder the client part is
    // the Information element.
    std::string expected = kHead + "<LumaroOptions><Server><ServerFiles>" +
                           Value("File0", "DbEngine.ini Version: FV not stored.") + "</ServerFiles>" +
                           Value("TavContentPath", "") + Value("SchoolContentPath", "") +
                           Value("SCPDiskFreeSpace", "0MB") + "<INI>";
    // Lines go through XMLElement, so bytes such as '<', '&' and control characters are expected
    // in whatever form that builder gives them.
    for (std::size_t n = 0; n < c.lines.size(); ++n)
      expected += XMLElement(c.lines[n], "Line" + std::to_string(n), true);
    expected +=
        "</INI></Server><Client>" + Value("Information", "Client path not found") + "</Client></LumaroOptions>" + kTail;
    EXPECT_EQ(r.error, "") << c.what;
    // EXPECT_TRUE on the comparison keeps a failure from printing both hundred-megabyte texts.
    EXPECT_TRUE(r.report == expected) << c.what << ": the report differs";
    EXPECT_TRUE(result.ServerConfigFound) << c.what;
    // In the duplicate case slot 5 gives "one|S5": the first key and the first section win, with
    // [DATABASE5] matched regardless of letter case.
    EXPECT_EQ(result.DbName1 + "|" + result.DbServer1, c.slots.name1 + "|" + c.slots.server1) << c.what;
    EXPECT_EQ(result.DbName4 + "|" + result.DbServer4, c.slots.name4 + "|" + c.slots.server4) << c.what;
    EXPECT_EQ(result.DbName5 + "|" + result.DbServer5, c.slots.name5 + "|" + c.slots.server5) << c.what;
  }
  fs::remove_all(kRoot);
}

// Ten thousand entries: every one listed once, in the folder's order, each
// looked up inside the folder.
TEST(RunInstallationStage, FolderOfTenThousandFiles) {
  Fresh();
  fs::create_directories(kClient);
  for (int i = 0; i < 10000; ++i) test::WriteAll(std::string(kClient) + "/f" + std::to_string(i) + ".dll", "");
  const auto sources = std::make_shared<FakeSources>();
  // Even indices get a version and odd ones fall to "FV not stored.", so both kinds alternate
  // through the listing.
  for (int i = 0; i < 10000; i += 2)
    sources->versions[std::string(kClient) + "\\f" + std::to_string(i) + ".dll"] = "1." + std::to_string(i);
  InstallationResult result;
  // An empty server text yields "Server path not found"; the registry is empty, so the media
  // control shows "Not Install".
  const StageRun r = RunStage("", kClient, sources, result);
  const std::string expected = kHead + "<LumaroOptions><Server>" + Value("Information", "Server path not found") +
                               "</Server><Client>" + Files("ClientFiles", kClient, sources->VersionsIn(kClient)) +
                               Value("axTavMedia", "Not Install") + "</Client></LumaroOptions>" + kTail;
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.report == expected) << "the report differs";
  EXPECT_EQ(ListFiles(kClient).size(), 10000u);
  // Each of the ten thousand names is asked once.
  EXPECT_EQ(sources->asked.size(), 10000u);
  fs::remove_all(kRoot);
}

// The folder work, version lookups and free space included, runs on workers,
// so the window's thread is free to answer meanwhile.
TEST(RunInstallationStage, FolderWorkRunsOffTheCallingThread) {
  Fresh();
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("f" + std::to_string(i) + ".exe");
  // 150 files plus DbEngine.ini in the server folder and one in the client make 152 lookups.
  MakeFolder(kServer, names);
  test::WriteAll(std::string(kServer) + "/DbEngine.ini", Crlf(kFullIni));
  MakeFolder(kClient, {"Lumaro.exe"});
  const auto sources = std::make_shared<FakeSources>();
  InstallationResult result;
  const StageRun r = RunStage(kServer, kClient, sources, result);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(sources->asked.size(), 152u);
  // 153 records: the 152 lookups and the one free-space query, each on a thread other than the
  // caller's.
  ASSERT_EQ(sources->threads.size(), 153u);
  for (const std::thread::id& id : sources->threads) EXPECT_NE(id, std::this_thread::get_id());
  fs::remove_all(kRoot);
}

// A version lookup that never answers ends the stage at the folder bound with
// the folder named; the section closes and the abandoned lookup keeps the
// sources it uses alive until it ends.
TEST(RunInstallationStage, FolderThatNeverAnswersEndsAtTheFolderBound) {
  Fresh();
  MakeFolder(kServer, {"DbEngine.exe"});
  MakeFolder(kClient, {"Lumaro.exe"});
  std::promise<void> release;
  auto sources = std::make_shared<FakeSources>();
  // Only the server's DbEngine.exe lookup blocks, until `release` is set near the end.
  sources->holdOn = std::string(kServer) + "\\DbEngine.exe";
  sources->hold = release.get_future().share();
  // Watches the fake without keeping it alive; once the test's own pointer is reset only the
  // abandoned lookup can hold it.
  std::weak_ptr<FakeSources> watched = sources;
  InstallationResult result;
  const auto start = std::chrono::steady_clock::now();
  const StageRun r = RunStage(kServer, kClient, sources, result);
  const auto took = std::chrono::steady_clock::now() - start;
  sources.reset();
  // The error names the server folder as typed.
  EXPECT_EQ(r.error, "no answer from install_stage_fixture/server within 20 s");
  // The server listing is closed empty and the client part never opens.
  EXPECT_EQ(r.report, kHead + "<LumaroOptions><Server><ServerFiles></ServerFiles></Server></LumaroOptions>" + kTail);
  EXPECT_TRUE(r.waits.empty());
  // The run lasts at least the bound and less than five seconds past it.
  EXPECT_GE(took, std::chrono::milliseconds(kFolderBoundMs));
  EXPECT_LT(took, std::chrono::milliseconds(kFolderBoundMs + 5000));
  EXPECT_FALSE(watched.expired()) << "the abandoned lookup lost its sources";
  release.set_value();
  // Polls up to 500 times at 10 ms, about five seconds, for the released lookup to finish and drop
  // the fake.
  for (int i = 0; i < 500 && (!watched.expired() || AbandonedCallsRunning() > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(AbandonedCallsRunning(), 0u);
  fs::remove_all(kRoot);
}

// Bytes over 1048576, rounded to the nearest whole MiB with halves going to the even one: 524288
// is 0.5 and gives "0MB", 1572864 is 1.5 and gives "2MB", 2621440 is 2.5 and also gives "2MB";
// 2^50 gives 2^30.
TEST(FreeSpaceText, WholeMebibytesTiesToEven) {
  // clang-format off
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0MB"},          {524288, "0MB"},       {524289, "1MB"},      {1572864, "2MB"},
      {2621440, "2MB"},    {3670016, "4MB"},      {5368709120ull, "5120MB"},
      {1048575, "1MB"},    {(1ull << 50), "1073741824MB"}};
  // clang-format on
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FreeSpaceText(bytes), text) << bytes;
}

// The real volume query: the working folder answers; an empty text and a folder that does not
// exist give no value.
TEST(VolumeFreeBytes, AnswersForAFolderAndFailsForNone) {
  EXPECT_TRUE(VolumeFreeBytes(".").has_value());
  EXPECT_FALSE(VolumeFreeBytes("").has_value());
  EXPECT_FALSE(VolumeFreeBytes("no_such_folder_here\\inside").has_value());
}

// Without the file the entry reader clears both texts and answers false.
TEST(ReadDatabaseEntry, MissingFileClearsTheSlot) {
  // Both start as "old" so the clearing shows.
  std::string name = "old", server = "old";
  EXPECT_FALSE(ReadDatabaseEntry("no_such_folder_here\\DbEngine.ini", "Database1", "SQLAlias", "error", name, server));
  EXPECT_EQ(name, "");
  EXPECT_EQ(server, "");
}

}  // namespace
}  // namespace lmr
