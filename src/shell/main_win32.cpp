#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <memory>

#include "common/text/text1251.h"
#include "common/text/wide_win32.h"
#include "common/threads/bounded_call.h"
#include "findings/run_exit.h"
#include "shell/command_line.h"
#include "shell/console_line_win32.h"
#include "shell/main_window_win32.h"

namespace {

using lmr::Cp1251ToUtf8;
using lmr::kExitNotStarted;
using lmr::NotStartedLine;
using lmr::RunOptions;
using lmr::TellConsole;
using lmr::Utf8To1251;
using lmr::Wide;

// No library is looked for in the current folder: that is where the report
// goes, often a share or a stick that may stall (and a library planted there
// would run as ours). Naming a folder for the search takes the current one
// out of it; the program's own folder is searched first anyway. (An empty
// name would do on Windows, but not under Wine.) SetDllDirectoryW came with
// XP SP1, so it is looked up.
void KeepTheCurrentFolderOutOfTheLibrarySearch() {
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set = kernel ? reinterpret_cast<SetDllDirectoryFn>(GetProcAddress(kernel, "SetDllDirectoryW")) : nullptr;
  if (set) set(lmr::ProgramFolder().c_str());
}

void ShowBox(const std::string& utf8, UINT icon) {
  MessageBoxW(nullptr, lmr::WidePath(utf8).c_str(), L"LMRTSWizard", MB_OK | icon);
}

// Why the run cannot start: with /auto on the console (nobody is at the
// window), else in a box. Nothing has been touched.
int NotStarted(const RunOptions& options, const std::string& why, const std::string& withUsage) {
  if (options.automatic) {
    TellConsole(NotStartedLine(why));
  } else {
    ShowBox(why + withUsage, MB_ICONERROR);
  }
  return kExitNotStarted;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int showCommand) {
  const lmr::ParsedCommandLine parsed = lmr::ParseCommandLine(lmr::PathFromWide(arguments ? arguments : L""));
  const RunOptions& options = parsed.options;
  if (options.usage) {
    ShowBox(lmr::kUsageText, MB_ICONINFORMATION);
    return 0;
  }
  if (!parsed.error.empty()) return NotStarted(options, parsed.error, std::string("\n\n") + lmr::kUsageText);
  // The report's name is windows-1251 bytes, as its root element holds it.
  if (Cp1251ToUtf8(Utf8To1251(options.outFolder)) != options.outFolder) {
    return NotStarted(options, "The folder " + options.outFolder + " cannot be named in windows-1251", "");
  }
  KeepTheCurrentFolderOutOfTheLibrarySearch();
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  std::unique_ptr<lmr::TdtmdlLMRSkinData> skin;
  std::unique_ptr<lmr::TfmMain> main;
  try {
    skin = std::make_unique<lmr::TdtmdlLMRSkinData>(lmr::ProgramFolder());
    main = std::make_unique<lmr::TfmMain>(instance, *skin, options);
  } catch (const std::exception& e) {
    // No report, no window: say why and end.
    if (options.automatic) {
      TellConsole(NotStartedLine(Cp1251ToUtf8(e.what())));
      return kExitNotStarted;
    }
    MessageBoxW(nullptr, lmr::Wide(e.what()).c_str(), L"LMRTSWizard", MB_OK | MB_ICONERROR);
    return 1;
  }
  main->Show(showCommand);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Tab moves between controls; Space presses the focused button, and so
    // does Enter (the dialog manager would send it to no button here).
    HWND focus = GetFocus();
    wchar_t cls[16] = {0};
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && focus && GetClassNameW(focus, cls, 16) &&
        lstrcmpiW(cls, L"Button") == 0 && (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      continue;
    }
    if (main->Handle() && IsDialogMessageW(main->Handle(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  const int exitCode = main->ExitCode();
  main.reset();  // closes the report
  skin.reset();
  // A call left running past its bound (a stuck driver) must neither keep
  // the program from ending nor run into globals the exit frees.
  if (lmr::AbandonedCallsRunning() > 0) TerminateProcess(GetCurrentProcess(), exitCode);
  return exitCode;
}
