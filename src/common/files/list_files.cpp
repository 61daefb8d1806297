/*
 * Lists a folder's entries in three steps: it makes the folder end in a separator, checks that it
 * exists, then filters what EnumerateFolder reports through ListsEntry.
 */
#include "common/files/list_files.h"

#include "common/files/file_system.h"

namespace lmr {

bool ListsEntry(const std::string& name, std::uint32_t attributes) {
  return name != "." && name != ".." && attributes != kAttrDirectory;
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::string path = folder;
  // "C:\data" becomes "C:\data\", and an empty folder becomes "\".
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  std::vector<std::string> names;
  if (!DirectoryExists(path)) return names;
  EnumerateFolder(path, [&](const std::string& name, std::uint32_t attributes) {
    if (ListsEntry(name, attributes)) names.push_back(name);
  });
  return names;
}

}  // namespace lmr
