#pragma once
// The installation page's stage: the "LumaroOptions" section of the report
// and the values the database and network stages take from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/bounds.h"
#include "common/registry/registry.h"
#include "findings/facts.h"
#include "stage/handed_values.h"
#include "stage/step_protocol.h"

namespace lmr {

// Registration of the product's media control under HKEY_LOCAL_MACHINE.
inline constexpr char kMediaControlKey[] =
    "SOFTWARE\\Classes\\CLSID\\{7BB5910B-3E29-4C24-A36C-265AC78590A4}\\InprocServer32";

// What the stage asks of the machine beyond plain files; paths are UTF-8.
class InstallationSources {
 public:
  virtual ~InstallationSources() = default;
  // The file's "FileVersion" text, or "FV not stored.".
  virtual std::string FileVersion(const std::string& path) = 0;
  // Bytes free to the calling user on the volume holding the path; none when
  // the query fails.
  virtual std::optional<std::uint64_t> FreeBytes(const std::string& path) = 0;
  // HKEY_LOCAL_MACHINE, for the media control's registration.
  virtual TRegistry& Registry() = 0;
  // How long one operation on a folder may take; tests on a loaded machine
  // widen it for a file of a hundred megabytes.
  virtual std::uint32_t FolderBoundMs() const { return kFolderBoundMs; }
};

// The free space of the volume holding the path, by the platform's call.
std::optional<std::uint64_t> VolumeFreeBytes(const std::string& path);

// Bytes as whole mebibytes, ties to even, followed by "MB".
std::string FreeSpaceText(std::uint64_t bytes);

// Each entry (a UTF-8 name) becomes its report text: the name in
// windows-1251, " Version: " and the version text of the file of that name
// inside the folder.
void AppendFileVersions(std::vector<std::string>& list, const std::string& folder, InstallationSources& sources);

// One database entry of the configuration file; both texts are cleared
// first, so a missing file leaves them empty and missing keys leave the
// sentinel. True when neither text equals the sentinel exactly.
bool ReadDatabaseEntry(const std::string& file, const std::string& section, const std::string& nameKey,
                       const std::string& sentinel, std::string& name, std::string& server);

// "LocateFiles" / "LocateFiles2" of section "Server" of the folder's
// "DbEngine.ini", the file's bytes; empty when the folder or the file is missing.
std::string ReadTavContentPath(const std::string& folder);
std::string ReadSchoolContentPath(const std::string& folder);

// Registered: the key opens for reading, its default value is a non-empty
// string and a file exists at that path; FileMissing: all but the file.
// `path` gets the registered file (UTF-8), if any. Raises when the default
// value is not a string. The file's existence is checked under folderBoundMs.
MediaControlState MediaComponentState(TRegistry& registry, std::string& path,
                                      std::uint32_t folderBoundMs = kFolderBoundMs);

// Writes "LumaroOptions" and fills `result` as it goes; the folders are UTF-8. An error leaves the
// stage with every opened element closed and without the closing wait. Each
// operation on the folders (and the content path) runs on a worker under
// the sources' folder bound, the listing's version reads a batch at a time; a call left
// running past the bound keeps its share of `sources`. `facts` gets each
// finding as it is written, and the content folders' existence and free space.
void RunInstallationStage(StageHost& host, const std::string& serverFolder, const std::string& clientFolder,
                          const std::shared_ptr<InstallationSources>& sources, InstallationResult& result,
                          InstallFacts& facts);

}  // namespace lmr
