/*
 * Gives the bytes free to the calling user on the volume that holds a path, or none when the
 * system call fails.
 */
#include <windows.h>

#include "common/text/wide_win32.h"
#include "install/installation_stage.h"

namespace lmr {

std::optional<std::uint64_t> VolumeFreeBytes(const std::string& path) {
  ULARGE_INTEGER freeToCaller{};
  if (!GetDiskFreeSpaceExW(WidePath(path).c_str(), &freeToCaller, nullptr, nullptr)) return std::nullopt;
  return freeToCaller.QuadPart;
}

}  // namespace lmr
