/*
 * Reads values from HKEY_LOCAL_MACHINE through the Win32 registry API, behind the TRegistry and
 * TRegistryKey interfaces. MachineRegistry hands out one process-wide TWin32Registry. Its OpenKey
 * opens a key and wraps the HKEY in a TWin32Key, which cannot be copied and closes the key when
 * destroyed, so each open key has one owner. Value turns the stored bytes into text and a path, a
 * list of strings or a number, by the stored type. ValueNames lists the key's value names.
 */
#include <windows.h>

#include <vector>

#include "common/text/wide_win32.h"
#include "common/registry/registry.h"

namespace lmr {

namespace {

class TWin32Key : public TRegistryKey {
 public:
  explicit TWin32Key(HKEY key) : key_(key) {}
  ~TWin32Key() override { RegCloseKey(key_); }
  TWin32Key(const TWin32Key&) = delete;
  TWin32Key& operator=(const TWin32Key&) = delete;

  std::optional<TRegistryValue> Value(const std::string& name) const override {
    const std::wstring wideName = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    // Called first with no buffer, so it reports only the type and the byte size the data needs.
    if (RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // Room for a terminator the stored string may lack.
    std::vector<BYTE> data(size + sizeof(wchar_t), 0);
    if (RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    TRegistryValue value;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      value.type = TRegistryType::String;
      // Size is in bytes. "ab" stored with its terminator is 6 bytes, which gives 3 units; the
      // loop below trims the trailing NUL to leave "ab".
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      value.text = Narrow(text);
      value.path = PathFromWide(text);
    } else if (type == REG_MULTI_SZ) {
      value.type = TRegistryType::MultiString;
      const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
      const std::size_t units = size / sizeof(wchar_t);
      // Each string ends at a NUL, and the list ends at an empty string or at the end of the data.
      // "a\0bc\0\0" yields "a" and "bc".
      for (std::size_t at = 0; at < units && text[at] != L'\0';) {
        std::size_t end = at;
        while (end < units && text[end] != L'\0') ++end;
        value.items.push_back(Narrow(std::wstring(text + at, end - at)));
        at = end + 1;
      }
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
      value.type = TRegistryType::Integer;
      value.number = *reinterpret_cast<const DWORD*>(data.data());
    }
    return value;
  }

  std::vector<std::string> ValueNames() const override {
    std::vector<std::string> names;
    DWORD longest = 0;
    // Asks only for the longest value name, counted in characters without its terminator; the +1
    // below leaves room for it.
    if (RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
      return names;
    }
    std::vector<wchar_t> name(longest + 1);
    for (DWORD index = 0;; ++index) {
      // Reset on every pass, because RegEnumValueW overwrites it with the length of the name it
      // found.
      DWORD length = static_cast<DWORD>(name.size());
      const LONG result = RegEnumValueW(key_, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      // Ends at ERROR_NO_MORE_ITEMS, and also at any other error, so a failure partway through
      // returns the names read so far.
      if (result != ERROR_SUCCESS) break;
      names.push_back(Narrow(std::wstring(name.data(), length)));
    }
    return names;
  }

 private:
  HKEY key_;
};

class TWin32Registry : public TRegistry {
 public:
  // Always the 32-bit view (Wow6432Node on 64-bit Windows), named rather than
  // implied: that is where SQL Server 2000/MSDE and the 32-bit product
  // register, and the 64-bit build of the same sources must read what the
  // shipped 32-bit exe reads. 32-bit Windows ignores the flag.
  std::unique_ptr<TRegistryKey> OpenKey(const std::string& path, std::uint32_t access) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, access | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
      return nullptr;
    }
    // The new TWin32Key owns the handle from here on and closes it when it goes.
    return std::make_unique<TWin32Key>(key);
  }
};

}  // namespace

TRegistry& MachineRegistry() {
  // Built on the first call and shared by every later caller.
  static TWin32Registry registry;
  return registry;
}

}  // namespace lmr
