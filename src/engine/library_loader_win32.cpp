#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "common/files/file_system.h"
#include "common/text/wide_win32.h"
#include "common/win32_handle.h"
#include "engine/library_loader.h"

namespace lmr {

namespace {

// The export's own convention; __cdecl is the only one on x86-64 as well.
typedef LONG(__cdecl* TStateExport)(const char* service, void* reserved);

// The library stays loaded while anything holds it: a state call left
// running past its bound holds it too.
class TWin32Library : public TLoadedLibrary {
 public:
  explicit TWin32Library(std::shared_ptr<HINSTANCE__> module) : module_(std::move(module)) {}

  TServiceStateFunction ServiceStateExport(const std::string& name) override {
    FARPROC proc = GetProcAddress(module_.get(), name.c_str());
    if (!proc) return {};
    auto function = reinterpret_cast<TStateExport>(reinterpret_cast<void*>(proc));
    return [function, module = module_](const char* service, void* reserved) {
      // The reserved argument is passed as it is; the wizard passes none.
      return CallWithin("the engine's service library", kServiceLibraryBoundMs,
                        [function, module, name = std::string(service), reserved] {
                          return static_cast<std::int32_t>(function(name.c_str(), reserved));
                        });
    };
  }

 private:
  std::shared_ptr<HINSTANCE__> module_;
};

class TWin32Loader : public TLibraryLoader {
 public:
  std::string FullPath(const std::string& path) override {
    const std::wstring wide = WidePath(path);
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::vector<wchar_t> buffer(size + 1, L'\0');
    if (GetFullPathNameW(wide.c_str(), size + 1, buffer.data(), nullptr) == 0) return path;
    return PathFromWide(buffer.data());
  }

  bool FileExists(const std::string& absolutePath) override { return lmr::FileExists(absolutePath); }

  // With an absolute path, LOAD_WITH_ALTERED_SEARCH_PATH makes the library's
  // own folder the first place its dependencies are looked for. Loading runs
  // the library's entry point, so it runs on a worker under the library's
  // bound; a library that loads after the bound is released there.
  std::unique_ptr<TLoadedLibrary> Load(const std::string& absolutePath) override {
    std::shared_ptr<HINSTANCE__> module =
        CallWithin("the engine's service library", kServiceLibraryBoundMs, [path = WidePath(absolutePath)] {
          HMODULE loaded = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
          return loaded ? std::shared_ptr<HINSTANCE__>(loaded, ModuleFreer()) : std::shared_ptr<HINSTANCE__>();
        });
    if (!module) return nullptr;
    return std::make_unique<TWin32Library>(std::move(module));
  }
};

}  // namespace

TLibraryLoader& MachineLibraryLoader() {
  static TWin32Loader loader;
  return loader;
}

}  // namespace lmr
