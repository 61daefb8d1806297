#include "install/installation_stage.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "common/files/file_system.h"
#include "common/files/list_files.h"
#include "common/files/load_lines.h"
#include "common/text/text1251.h"
#include "install/profile_reader.h"

namespace lmr {

// The element names and texts this stage writes ("path not found", the
// "FV not stored." version) are read by support's tools: each stays byte for
// byte as it is.

namespace {

// Version reads per bounded call: few thread starts, and the report lines of
// one batch written between two waits that process the window's messages.
constexpr std::size_t kVersionBatch = 64;

// One operation on a folder the user typed (or one named in its files): on a
// worker under the folder bound, as the share behind it may never answer.
template <class F>
auto OnFolder(std::uint32_t boundMs, const std::string& path, F call) {
  return CallWithin(path, boundMs, std::move(call));
}
template <class F>
auto OnFolder(const InstallationSources& sources, const std::string& path, F call) {
  return OnFolder(sources.FolderBoundMs(), path, std::move(call));
}

std::string WithBackslash(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

std::string ConfigFileIn(const std::string& folder) { return WithBackslash(folder) + "DbEngine.ini"; }

std::string ReadServerEntry(const std::string& folder, const std::string& key) {
  const std::string file = ConfigFileIn(folder);
  if (!DirectoryExists(folder) || !FileExists(file)) return "";
  return ReadProfileString(file, "Server", key, "");
}

struct SlotRow {
  const char* section;
  const char* nameKey;
  const char* sentinel;
};

// The fallback's own answer is ignored: it leaves what it read, sentinels included.
void FillSlot(const std::string& file, const SlotRow& first, const SlotRow& fallback, std::string& name,
              std::string& server) {
  if (!ReadDatabaseEntry(file, first.section, first.nameKey, first.sentinel, name, server))
    ReadDatabaseEntry(file, fallback.section, fallback.nameKey, fallback.sentinel, name, server);
}

void WriteFiles(TTavXMLLogProvider& w, const std::string& node, const std::string& folder,
                const std::shared_ptr<InstallationSources>& sources) {
  GuardedNode files(w, node);
  const std::vector<std::string> names = OnFolder(*sources, folder, [folder] { return ListFiles(folder); });
  for (std::size_t first = 0; first < names.size(); first += kVersionBatch) {
    std::vector<std::string> batch(names.begin() + first,
                                   names.begin() + std::min(names.size(), first + kVersionBatch));
    batch = OnFolder(*sources, folder, [folder, sources, batch = std::move(batch)]() mutable {
      AppendFileVersions(batch, folder, *sources);
      return std::move(batch);
    });
    for (std::size_t n = 0; n < batch.size(); ++n) w.WriteValue("File" + std::to_string(first + n), batch[n]);
  }
}

// What the server folder's configuration file gives, read in one operation.
struct ConfigFile {
  bool exists = false;
  std::optional<std::vector<std::string>> lines;
  InstallationResult slots;
};

ConfigFile ReadConfigFile(const std::string& path) {
  ConfigFile c;
  c.exists = FileExists(path);
  if (!c.exists) return c;
  c.lines = LoadLines(path);
  InstallationResult& s = c.slots;
  FillSlot(path, {"Database1", "SQLAlias", "error"}, {"Tav", "DBName", "error"}, s.DbName1, s.DbServer1);
  FillSlot(path, {"Database4", "SQLAlias", "error"}, {"Search", "DBName", "error"}, s.DbName4, s.DbServer4);
  FillSlot(path, {"Database5", "SQLAlias", "Error"}, {"School", "DBName", "Error"}, s.DbName5, s.DbServer5);
  return c;
}

// A content folder named in the configuration: whether it exists and the
// free space of its volume. Only for the findings, so a folder that does not
// answer within the bound counts as missing rather than ending the stage.
ContentFacts ContentFolderFacts(const std::string& path1251, const std::shared_ptr<InstallationSources>& sources) {
  ContentFacts c;
  c.path = Cp1251ToUtf8(path1251);
  if (c.path.empty()) return c;
  const std::string path = c.path;
  try {
    std::tie(c.exists, c.freeBytes) = OnFolder(*sources, path, [path, sources] {
      const bool exists = DirectoryExists(path);
      return std::make_pair(exists, exists ? sources->FreeBytes(path) : std::nullopt);
    });
  } catch (const std::exception&) {
    c.exists = false;
  }
  return c;
}

// How the server and the client parts open, inside their node: whether the
// folder exists, then its files; the rest of a part only for a folder found.
bool FolderPartFound(TTavXMLLogProvider& w, const std::string& part, const std::string& folder,
                     const std::shared_ptr<InstallationSources>& sources, std::optional<FolderFacts>& folderFacts) {
  const bool found = OnFolder(*sources, folder, [folder] { return DirectoryExists(folder); });
  folderFacts = FolderFacts{folder, found};
  if (!found) {
    w.WriteValue("Information", part + " path not found");
    return false;
  }
  WriteFiles(w, part + "Files", folder, sources);
  return true;
}

void RunServerPart(TTavXMLLogProvider& w, const std::shared_ptr<InstallationSources>& sources, InstallationResult& r,
                   InstallFacts& facts) {
  GuardedNode server(w, "Server");
  if (!FolderPartFound(w, "Server", r.ServerFolder, sources, facts.server)) return;
  const std::string folder = r.ServerFolder;
  r.TavContentPath = OnFolder(*sources, folder, [folder] { return ReadTavContentPath(folder); });
  w.WriteValue("TavContentPath", r.TavContentPath);
  r.SchoolContentPath = OnFolder(*sources, folder, [folder] { return ReadSchoolContentPath(folder); });
  w.WriteValue("SchoolContentPath", r.SchoolContentPath);
  // The file's text is windows-1251, the report's own code page.
  const std::string content = Cp1251ToUtf8(r.SchoolContentPath);
  const auto free = OnFolder(*sources, content, [sources, content] { return sources->FreeBytes(content); });
  w.WriteValue("SCPDiskFreeSpace", FreeSpaceText(free.value_or(0)));
  r.ConfigFilePath = ConfigFileIn(folder);
  GuardedNode ini(w, "INI");
  const std::string path = r.ConfigFilePath;
  const ConfigFile config = OnFolder(*sources, path, [path] { return ReadConfigFile(path); });
  facts.configFound = config.exists;
  if (!config.exists) return;
  if (config.lines) {
    for (std::size_t n = 0; n < config.lines->size(); ++n) w.WriteValue("Line" + std::to_string(n), (*config.lines)[n]);
  }
  const InstallationResult& s = config.slots;
  r.DbName1 = s.DbName1;
  r.DbServer1 = s.DbServer1;
  r.DbName4 = s.DbName4;
  r.DbServer4 = s.DbServer4;
  r.DbName5 = s.DbName5;
  r.DbServer5 = s.DbServer5;
  r.ServerConfigFound = true;
  facts.dbName1 = Cp1251ToUtf8(r.DbName1);
  facts.dbName5 = Cp1251ToUtf8(r.DbName5);
  facts.dbName4 = Cp1251ToUtf8(r.DbName4);
  facts.tavContent = ContentFolderFacts(r.TavContentPath, sources);
  facts.schoolContent = ContentFolderFacts(r.SchoolContentPath, sources);
}

void RunClientPart(TTavXMLLogProvider& w, const std::shared_ptr<InstallationSources>& sources,
                   const InstallationResult& r, InstallFacts& facts) {
  GuardedNode client(w, "Client");
  if (!FolderPartFound(w, "Client", r.ClientFolder, sources, facts.client)) return;
  const MediaControlState media =
      MediaComponentState(sources->Registry(), facts.mediaControlPath, sources->FolderBoundMs());
  w.WriteValue("axTavMedia", media == MediaControlState::Registered ? "Install" : "Not Install");
  facts.mediaControl = media;
}

}  // namespace

std::string FreeSpaceText(std::uint64_t bytes) {
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double mib = std::nearbyint(static_cast<double>(bytes) / 1024.0 / 1024.0);
  std::fesetround(mode);
  return std::to_string(static_cast<std::uint64_t>(mib)) + "MB";
}

void AppendFileVersions(std::vector<std::string>& list, const std::string& folder, InstallationSources& sources) {
  const std::string prefix = WithBackslash(folder);
  for (std::string& entry : list) entry = Utf8To1251(entry) + " Version: " + sources.FileVersion(prefix + entry);
}

bool ReadDatabaseEntry(const std::string& file, const std::string& section, const std::string& nameKey,
                       const std::string& sentinel, std::string& name, std::string& server) {
  name.clear();
  server.clear();
  if (!FileExists(file)) return false;
  name = ReadProfileString(file, section, nameKey, sentinel);
  server = ReadProfileString(file, section, "ServerName", sentinel);
  return name != sentinel && server != sentinel;
}

std::string ReadTavContentPath(const std::string& folder) { return ReadServerEntry(folder, "LocateFiles"); }

std::string ReadSchoolContentPath(const std::string& folder) { return ReadServerEntry(folder, "LocateFiles2"); }

MediaControlState MediaComponentState(TRegistry& registry, std::string& path, std::uint32_t folderBoundMs) {
  path.clear();
  TRegistryReader key(registry, kMediaControlKey);
  if (!key.IsOpen() || !key.HasValue("")) return MediaControlState::NotRegistered;
  path = key.ReadPath("");
  if (path.empty()) return MediaControlState::NotRegistered;
  // The registered file may lie on a share like the folders themselves.
  const bool exists = OnFolder(folderBoundMs, path, [path] { return FileExists(path); });
  return exists ? MediaControlState::Registered : MediaControlState::FileMissing;
}

void RunInstallationStage(StageHost& host, const std::string& serverFolder, const std::string& clientFolder,
                          const std::shared_ptr<InstallationSources>& sources, InstallationResult& result,
                          InstallFacts& facts) {
  TTavXMLLogProvider& w = host.ReportWriter;
  {
    GuardedNode section(w, "LumaroOptions");
    result.ServerFolder = serverFolder;
    result.ClientFolder = clientFolder;
    RunServerPart(w, sources, result, facts);
    RunClientPart(w, sources, result, facts);
  }
  host.Wait(1000);
}

}  // namespace lmr
