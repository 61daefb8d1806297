#include "sysinfo/windows_facts.h"

#include "common/text/text1251.h"

namespace lmr {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

namespace {

std::string StringValue(const TRegistryKey* key, const char* name) {
  if (!key) return std::string();
  const std::optional<TRegistryValue> value = key->Value(name);
  if (!value || value->type != TRegistryType::String) return std::string();
  return Cp1251ToUtf8(value->text);
}

}  // namespace

WindowsFacts ReadWindowsFacts(TRegistry& registry, const RealVersion& version) {
  const std::unique_ptr<TRegistryKey> key = registry.OpenKey(kCurrentVersionKey, kKeyRead);
  WindowsFacts w;
  w.productName = StringValue(key.get(), "ProductName");
  w.editionId = StringValue(key.get(), "EditionID");
  // Windows 10 20H2 and later name the release in DisplayVersion; earlier
  // ones in ReleaseId; before Windows 10 only the service pack says more.
  for (const char* name : {"DisplayVersion", "ReleaseId", "CSDVersion"}) {
    w.displayVersion = StringValue(key.get(), name);
    if (!w.displayVersion.empty()) break;
  }
  w.major = version.major;
  w.minor = version.minor;
  w.build = version.build;
  w.is64Bit = version.is64Bit;
  return w;
}

}  // namespace lmr
