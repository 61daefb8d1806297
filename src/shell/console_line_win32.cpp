#include "shell/console_line_win32.h"

#include <windows.h>

#include "common/win32_handle.h"

namespace lmr {
namespace {

std::wstring FromUtf8(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// The console calls are looked up rather than imported: the import table
// holds only functions checked against Windows XP SP2, and a console line
// is no reason for the program not to load.
struct ConsoleCalls {
  using GetStdHandleFn = HANDLE(WINAPI*)(DWORD);
  using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
  using WriteConsoleWFn = BOOL(WINAPI*)(HANDLE, const void*, DWORD, DWORD*, void*);
  GetStdHandleFn getStdHandle = nullptr;
  AttachConsoleFn attachConsole = nullptr;
  WriteConsoleWFn writeConsole = nullptr;

  ConsoleCalls() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    getStdHandle = reinterpret_cast<GetStdHandleFn>(GetProcAddress(kernel, "GetStdHandle"));
    attachConsole = reinterpret_cast<AttachConsoleFn>(GetProcAddress(kernel, "AttachConsole"));
    writeConsole = reinterpret_cast<WriteConsoleWFn>(GetProcAddress(kernel, "WriteConsoleW"));
  }
};

constexpr DWORD kAttachParentProcess = static_cast<DWORD>(-1);  // ATTACH_PARENT_PROCESS

}  // namespace

void TellConsole(const std::string& line) {
  const ConsoleCalls calls;
  if (calls.getStdHandle) {
    HANDLE out = calls.getStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = out && out != INVALID_HANDLE_VALUE ? GetFileType(out) : FILE_TYPE_UNKNOWN;
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
      const std::string bytes = line + "\r\n";
      DWORD written = 0;
      WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      return;
    }
  }
  if (!calls.attachConsole || !calls.writeConsole || !calls.attachConsole(kAttachParentProcess)) return;
  HANDLE opened = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return;
  const UniqueHandle console(opened);
  // The prompt the console already shows stands before the line: start on a new one.
  const std::wstring text = L"\r\n" + FromUtf8(line) + L"\r\n";
  DWORD written = 0;
  calls.writeConsole(console.get(), text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace lmr
