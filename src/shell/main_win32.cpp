#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <exception>
#include <memory>

#include "common/threads/bounded_call.h"
#include "common/text/wide_win32.h"
#include "shell/main_window_win32.h"

namespace {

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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  KeepTheCurrentFolderOutOfTheLibrarySearch();
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  OleInitialize(nullptr);  // the folder dialog needs it
  std::unique_ptr<lmr::TdtmdlLMRSkinData> skin;
  std::unique_ptr<lmr::TfmMain> main;
  try {
    skin = std::make_unique<lmr::TdtmdlLMRSkinData>(lmr::ProgramFolder());
    main = std::make_unique<lmr::TfmMain>(instance, *skin);
  } catch (const std::exception& e) {
    // No report, no window: say why and end.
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
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && focus &&
        GetClassNameW(focus, cls, 16) && lstrcmpiW(cls, L"Button") == 0 &&
        (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      continue;
    }
    if (main->Handle() && IsDialogMessageW(main->Handle(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  main.reset();  // closes the report
  skin.reset();
  OleUninitialize();
  // A call left running past its bound (a stuck driver) must neither keep
  // the program from ending nor run into globals the exit frees.
  if (lmr::AbandonedCallsRunning() > 0) TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
