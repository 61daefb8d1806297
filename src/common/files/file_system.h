#pragma once
// File-system calls the utilities and stages need. Paths and names are UTF-8,
// so a folder named in letters windows-1251 lacks is still found; on Windows
// they reach the system through the W APIs. Only where a name enters the
// report does it become windows-1251.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lmr {

constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrNormal = 0x80;

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Reads the whole file in pieces of bounded size; the callback returns false
// to stop early. False when the file cannot be opened or a read fails.
bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& onPiece);

// Enumerates "<folder>*.*" (folder ends with a separator) with every kind of
// entry, "." and ".." included as the system gives them. False when the
// folder cannot be enumerated.
bool EnumerateFolder(const std::string& folder,
                     const std::function<void(const std::string& name, std::uint32_t attributes)>& onEntry);

// Writes the whole file anew through a temporary file beside it, flushed to
// the disk and then renamed over the file: a reader (or a later run after a
// kill) finds the old contents or the new, never a part. Throws naming the
// path when it cannot; the temporary file is then gone.
void ReplaceFileContents(const std::string& path, const std::string& bytes);

// Renames a file, replacing any file of the target name. False when it cannot.
bool MoveFileReplacing(const std::string& from, const std::string& to);

// Deletes a file. True when it is gone (also when there was none).
bool RemoveFile(const std::string& path);

}  // namespace lmr
