/*
 * Runs the wizard's borderless, skinned main window: five pages of controls, each page's stage run
 * from its start button or, under /auto, by a walk posted page by page. The constructor starts the
 * report and findings files on writer_'s thread while it builds the window, then waits a bounded
 * time for them before any stage can write. Each stage runs through RunGuarded, which disables the
 * window, records the outcome in Facts and writes the findings. Results made on the writer thread
 * (findings errors, the anonymized copy) come back through lock-guarded shared slots and posted
 * messages. CloseFiles must release the crash guard and the report writer before the writer's
 * queue is drained; the destructor does this first.
 */
#include "shell/main_window_win32.h"

#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <shlobj.h>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "shell/control_tree_win32.h"
#include "common/text/text1251.h"
#include "common/threads/wait_pumping.h"
#include "common/text/wide_win32.h"
#include "shell/control_ids.h"
#include "shell/crash_guard_win32.h"
#include "stage/page_captions.h"
#include "report/report_file.h"
#include "shell/page_table_win32.h"
#include "shell/report_file_name.h"
#include "stage/stage_outcome.h"
#include "shell/shell_calls_win32.h"
#include "shell/summary_opener_win32.h"
#ifdef LMR_TEST_FAULTS
#include "shell/test_fault.h"
#endif
#include "shell/sa_password_dialog_win32.h"
#include "findings/finding_counts.h"
#include "findings/run_exit.h"
#include "common/files/file_system.h"
#include "shell/console_line_win32.h"

namespace lmr {
namespace {

// WindowProc is found through this class name, which the constructor registers before it creates
// the window.
constexpr wchar_t kClassName[] = L"TfmMain";
// How often the window looks whether the writer is held by its folder.
constexpr UINT_PTR kStallTimer = 1;
// Each tick lets NoticeStalledWrites compare the writer's busy time with kWriteStallNoticeMs, so
// the notice can come up to one tick after that bound passes.
constexpr UINT kStallTimerMs = 500;
// /auto: the next page's stage, posted so the window handles what came
// meanwhile (paints, the folder checks' answers) between two stages.
constexpr UINT kUnattendedStepMessage = WM_APP + 3;
// The writer thread has made (or refused) the anonymized copy.
constexpr UINT kAnonCopyDoneMessage = WM_APP + 4;
// Size of the borderless popup; WM_ERASEBKGND paints exactly this rectangle, so the panel, frame
// and caption bar follow these values.
constexpr int kClientWidth = 401;
constexpr int kClientHeight = 220;
constexpr int kCaptionHeight = 22;
// Pages sit inside the one-pixel frame below the caption bar.
constexpr int kPageLeft = 1;
// Add shifts every control by kPageLeft and kPageTop, so the coordinates in CreateControls are
// page-relative: the system list at (8, 32) lands at (9, 54) in the client area.
constexpr int kPageTop = kCaptionHeight;
// The band painted behind each page's title; the titles themselves are made 12 pixels narrower
// than it.
constexpr int kHeaderWidth = 399;
constexpr int kHeaderHeight = 25;
// Unpacks a 0xRRGGBB value into a COLORREF, which keeps its bytes the other way round: 0x336699
// gives RGB(0x33, 0x66, 0x99).
COLORREF Ref(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Turns a UTF-8 literal into windows-1251 bytes before widening it, the same byte form given to
// Wide elsewhere in this file; FolderText goes through PathFromWide instead where every letter
// must stay.
std::wstring W(const char* utf8) { return Wide(Utf8To1251(utf8)); }

// A list box seen as progress lines; texts cross the W API as UTF-16.
class ListBoxView : public ProgressListView {
 public:
  // Holds only the list's handle and owns nothing; it must not be used once the list box is
  // destroyed.
  explicit ListBoxView(HWND list) : list_(list) {}
  int Count() const override { return static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0)); }
  std::string Line(int index) const override {
    // LB_GETTEXTLEN counts characters without the terminator, hence the extra one in the buffer;
    // an index out of range gives LB_ERR and an empty line.
    LRESULT len = SendMessageW(list_, LB_GETTEXTLEN, index, 0);
    if (len == LB_ERR) return std::string();
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    SendMessageW(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    // Narrow gets the c_str, so the trailing NUL does not become part of the line.
    return Narrow(text.c_str());
  }
  void SetLine(int index, const std::string& text) override {
    // A list box has no message to replace an item's text, so the line is deleted and a new one
    // inserted at the same index; the count stays the same.
    SendMessageW(list_, LB_DELETESTRING, index, 0);
    SendMessageW(list_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  }
  void Append(const std::string& text) override {
    // Appends at the end because none of the lists made in CreateControls has LBS_SORT.
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  }

 private:
  HWND list_;
};

// A folder edit's text as a file-system name: UTF-8, every letter kept.
std::string FolderText(HWND h) {
  // The buffer again has room for the terminator; an empty edit gives an empty string.
  int len = GetWindowTextLengthW(h);
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  GetWindowTextW(h, &text[0], len + 1);
  return PathFromWide(text.c_str());
}

// The variable's value as the SA prompt's edit would hold it; nothing when unset.
std::optional<std::string> EnvironmentText(const char* name) {
  const std::wstring wide = Wide(name);
  // With no buffer the call returns the size needed including the terminator, so 0 means the
  // variable is unset or could not be read.
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), &value[0], size);
  // The second call returns the length without the terminator. A value that grew between the two
  // calls gives size or more and counts as unset rather than being cut; a set but empty variable
  // also returns 0 and counts as unset.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return Narrow(value);
}

// On BFFM_INITIALIZED the dialog preselects the path passed as start (BrowseFolder's start
// folder); TRUE says start is a path, not an item list. Every message returns 0.
int CALLBACK BrowseCallback(HWND dialog, UINT msg, LPARAM, LPARAM start) {
  if (msg == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

}  // namespace

// Cuts the executable's path after its last backslash, slash or colon and hands the bare name to
// ReportFileNameFor: "C:\x\Wiz.exe" gives "Wiz.exe". A path with none of these passes whole.
std::string TfmMain::ReportFileName() {
  wchar_t path[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string full = Narrow(path);
  size_t cut = full.find_last_of("\\/:");
  return ReportFileNameFor(cut == std::string::npos ? full : full.substr(cut + 1));
}

// Without /out the report name stays relative, so it lands in the current folder; with /out it is
// joined to that folder in windows-1251. Under /auto exitCode_ starts as kExitIncomplete until
// FinishUnattended sets it, so a walk that never finishes does not report success.
TfmMain::TfmMain(HINSTANCE instance, const TdtmdlLMRSkinData& skin, const RunOptions& options)
    : skin_(skin),
      options_(options),
      reportPath_(options.outFolder.empty() ? ReportFileName()
                                            : PathInFolder(Utf8To1251(options.outFolder), ReportFileName())),
      exitCode_(options.automatic ? kExitIncomplete : 0) {
  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = &TfmMain::WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);

  // Brushes and the font belong to this object; ReleaseWindow frees them, on the constructor's
  // failure path as well.
  const TSkinColors& c = skin_.Colors();
  captionBrush_ = CreateSolidBrush(Ref(c.caption));
  panelBrush_ = CreateSolidBrush(Ref(c.panel));
  headerBrush_ = CreateSolidBrush(Ref(c.tab));
  frameBrush_ = CreateSolidBrush(Ref(c.frame));
  listBrush_ = CreateSolidBrush(Ref(c.listbox));
  editBrush_ = CreateSolidBrush(Ref(c.edit));
  // A negative height asks for a 14-pixel character height rather than a 14-pixel cell.
  font_ = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  try {
    // The files first, on their own thread, while the window is built: an
    // earlier report and findings are kept as the previous ones, then the
    // report is created.
    writer_ = std::make_unique<WriterThread>();
    // Shared with the lambdas posted to the writer thread, which may run after this object's
    // members have changed.
    findings_ = std::make_shared<FindingsFiles>(Cp1251ToUtf8(reportPath_));
    struct Opened {
      std::shared_ptr<ReportFile> report;
      std::string error;
    };
    // Filled on the writer thread and read on this one only after Drain has succeeded, so the
    // shared result needs no lock.
    auto opened = std::make_shared<Opened>();
    // The lambda takes copies of the name and the folder instead of this, so the writer thread
    // touches no member of the window object.
    writer_->Post([opened, findings = findings_, name = reportPath_, out = options_.outFolder] {
      try {
        // Nothing is made in a folder that is not there, not even the folder.
        if (!out.empty() && !DirectoryExists(out)) {
          throw std::runtime_error("The folder " + Utf8To1251(out) + " does not exist");
        }
        // The earlier report is kept under the name PreviousReportFileName gives before the new
        // one is created; StartRun is reached only if that succeeded.
        opened->report = CreateReportFileKeepingPrevious(name, PreviousReportFileName(name));
        findings->StartRun();
      } catch (const std::exception& e) {
        // The failure travels back as text and is rethrown on this thread after the drain.
        opened->error = e.what();
      }
    });
    // Borderless: no system caption; the window draws its own caption bar.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"fmMain", WS_POPUP | WS_CLIPCHILDREN, 341, 141,
                            kClientWidth, kClientHeight, nullptr, nullptr, instance, this);
    // this goes in as the create parameter, so WindowProc binds the window to this object on
    // WM_NCCREATE, before CreateWindowExW returns.
    if (!hwnd_) throw std::runtime_error("Cannot create the main window");
    // Under /auto a prompt fed from the environment variable is made as well, and SaPrompt hands
    // out that one instead of the dialog.
    saPrompt_ = std::make_unique<SaPasswordDialog>(hwnd_);
    if (options_.automatic) {
      unattendedPrompt_ = std::make_unique<UnattendedPasswordPrompt>(EnvironmentText(kSaPasswordVariable));
    }
    // Controls are built and the first page shown while the writer may still be waiting on the
    // folder. The system list is filled here because OnPageShown fills lists only for the MSDE,
    // database and network pages.
    CreateControls();
    ShowPage(tsSystem);
    ListBoxView systemList(Item(ID_lbSysAnalysProgress));
    FillProgressList(systemList, SystemStepCaptions());
    const std::string& name = reportPath_;
    // A folder that does not answer within kStartupFilesBoundMs ends construction with an error
    // naming the report; the catch below then takes the window down.
    if (!writer_->Drain(kStartupFilesBoundMs)) {
      throw std::runtime_error("Cannot create file " + name + ": its folder did not answer within " +
                               BoundText(kStartupFilesBoundMs));
    }
    if (!opened->error.empty()) throw std::runtime_error(opened->error);
    // Report writes are queued on the writer thread, and ReportFileKeepingBytes keeps the written
    // bytes in reportBytes_, from which MakeAnonymizedCopyLater later makes its copy.
    ReportWriter = std::make_unique<TTavXMLLogProvider>(
        QueuedReportFile(ReportFileKeepingBytes(opened->report, reportBytes_), *writer_), name);
    OnlineClient = std::make_unique<TLMROLCSClient>();
    // Findings are written once before any stage runs, so findings files exist even if no stage
    // ever completes.
    WriteFindings();
    // The guard gets the report writer and the window; its last argument is true only when a
    // person is at the window.
    crashGuard_ = std::make_unique<CrashGuard>(*ReportWriter, hwnd_, !options_.automatic);
    // The stall timer is killed again in WM_DESTROY.
    SetTimer(hwnd_, kStallTimer, kStallTimerMs, nullptr);
  } catch (...) {
    // This object is about to be freed: its window must go first, or the
    // caller's message box would deliver the window's messages to it.
    ReleaseWindow();
    // The caller's catch in wWinMain reports the error; the window is gone by then.
    throw;
  }
}

TfmMain::~TfmMain() {
  // The files are closed before anything else. If their drain or any abandoned call does not end
  // within its bound, the process ends here with the current exit code and nothing below runs.
  const bool written = CloseFiles();
  // A call or a write still stuck past its bound (a driver, a folder) must
  // neither keep the program from ending nor run into what the exit frees.
  if (!written || !AbandonedCallsEndWithin(kExitCallsEndBoundMs)) TerminateProcess(GetCurrentProcess(), exitCode_);
  // The product connection ends on a worker, given a moment to finish: the
  // exit must not cut the driver off inside its disconnect.
  if (values_.ProductConnection) {
    // The empty lambda only carries the connection to the worker; the move leaves
    // values_.ProductConnection empty.
    StartUnwaited([c = std::shared_ptr<DbConnection>(std::move(values_.ProductConnection))] {});
    // A second bound, for that disconnect alone.
    if (!AbandonedCallsEndWithin(kExitCallsEndBoundMs)) TerminateProcess(GetCurrentProcess(), exitCode_);
  }
  OnlineClient.reset();
  ReleaseWindow();
}

bool TfmMain::CloseFiles() {
  // writer_ is missing only if construction failed before it was made. The crash guard goes first
  // so it never holds a released report writer; releasing ReportWriter queues the report's
  // closing, which the drain then waits for. Returns false when kWriterCloseBoundMs passes first.
  // Later calls find both already reset and only drain again.
  if (!writer_) return true;
  crashGuard_.reset();
  ReportWriter.reset();
  return writer_->Drain(kWriterCloseBoundMs);
}

void TfmMain::ReleaseWindow() {
  if (hwnd_) {
    // Detached first: what the window receives while it goes is no longer ours.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  // Also reached from the constructor's catch, which may come before the window exists.
  DeleteObject(font_);
  DeleteObject(captionBrush_);
  DeleteObject(panelBrush_);
  for (HBRUSH b : {headerBrush_, frameBrush_, listBrush_, editBrush_}) DeleteObject(b);
}

void TfmMain::Show(int showCommand) {
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  // Under /auto the first stage is posted rather than run here, so it starts from the message loop
  // after the first paint.
  if (options_.automatic) PostMessageW(hwnd_, kUnattendedStepMessage, 0, 0);
}

HWND TfmMain::Add(Page page, const wchar_t* cls, const char* utf8Text, DWORD style, int x, int y, int w, int h,
                  int id) {
  // Every control is a hidden child of the main window (no WS_VISIBLE), placed page-relative,
  // given the shared font and recorded under its page for ShowPage; the id travels as the HMENU
  // value.
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  HWND c = CreateWindowExW(0, cls, W(utf8Text).c_str(), WS_CHILD | style, kPageLeft + x, kPageTop + y, w, h, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  pageControls_[page].push_back(c);
  return c;
}

void TfmMain::CreateControls() {
  // The caption label is recorded under no page, so it stays visible on every page.
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  // A plain label lets clicks through to the caption bar, so it drags too.
  HWND caption = CreateWindowExW(0, L"STATIC", L"LMRTSWizard", WS_CHILD | WS_VISIBLE, 8, 3, 200, 16, hwnd_,
                                 reinterpret_cast<HMENU>(ID_lblCaption), inst, nullptr);
  SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  // Titles in Page order: title p gets id ID_Label1 + p, the id range WM_CTLCOLORSTATIC colours as
  // headers.
  const char* headers[kPages] = {"Информация о системе.", "Информация о конфигурации MSDE.",
                                 "Получение настроек \"Люмаро\"", "Database информация \"Люмаро\"",
                                 "Проверка сетевых настроек."};
  for (int p = 0; p < kPages; ++p) {
    Add(static_cast<Page>(p), L"STATIC", headers[p], 0, 6, 4, kHeaderWidth - 12, 17, ID_Label1 + p);
  }
  // The MSDE list takes a tab stop where the other lists are disabled.
  const DWORD list = WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
  // Buttons draw themselves with the skin's faces (the system's face without a skin).
  const DWORD button = WS_TABSTOP | BS_OWNERDRAW;
  Add(tsSystem, L"LISTBOX", "", list | WS_DISABLED, 8, 32, 377, 121, ID_lbSysAnalysProgress);
  Add(tsSystem, L"BUTTON", "Начать", button, 312, 160, 75, 25, ID_bsSkinButton2);
  Add(tsMSDEInstall, L"LISTBOX", "", list | WS_TABSTOP, 8, 32, 377, 121, ID_lbMSDEAnalysProgress);
  Add(tsMSDEInstall, L"BUTTON", "Начать", button, 312, 159, 75, 25, ID_bsSkinButton3);
  Add(tsLumaroInstall, L"STATIC", "Укажите путь к \"Люмаро\"", 0, 8, 32, 300, 17, ID_lbLumaroDestinationTitle);
  Add(tsLumaroInstall, L"STATIC", "Сервер", 0, 8, 58, 48, 17, ID_lbLMRDestServer);
  Add(tsLumaroInstall, L"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 56, 56, 305, 20, ID_edtLMRDestServer);
  Add(tsLumaroInstall, L"BUTTON", "...", button, 369, 56, 22, 20, ID_bsSkinPanel1);
  Add(tsLumaroInstall, L"STATIC", "Клиент", 0, 8, 82, 48, 17, ID_lbLMRDestClient);
  Add(tsLumaroInstall, L"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 56, 80, 305, 20, ID_edtLMRDestClient);
  Add(tsLumaroInstall, L"BUTTON", "...", button, 369, 80, 22, 20, ID_bsSkinPanel2);
  Add(tsLumaroInstall, L"BUTTON", "Проверить достоверность Case-набора", WS_TABSTOP | BS_AUTOCHECKBOX, 8, 112, 289, 17,
      ID_cbCRCScan);
  HWND gauge = Add(tsLumaroInstall, PROGRESS_CLASSW, "", 0, 8, 136, 289, 25, ID_pbScan);
  // The gauge runs from 0 to 100, coloured with the skin's gauge colour.
  SendMessageW(gauge, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessageW(gauge, PBM_SETBARCOLOR, 0, Ref(skin_.Colors().gauge));
  // This start button begins disabled; the folder checks' answers enable it through
  // ApplyFolderAnswer.
  Add(tsLumaroInstall, L"BUTTON", "Начать", button | WS_DISABLED, 312, 160, 75, 25, ID_btnSysAnalys);
  Add(tsLMRMSDEConfiguration, L"LISTBOX", "", list | WS_DISABLED, 8, 32, 377, 121, ID_lbLMRMSDEAnalysProgress);
  Add(tsLMRMSDEConfiguration, L"BUTTON", "Начать", button, 312, 159, 75, 25, ID_bsSkinButton4);
  Add(tsLMRNetWorkOptions, L"LISTBOX", "", list | WS_DISABLED, 8, 32, 377, 121, ID_lbNetWorkAnalysProgress);
  Add(tsLMRNetWorkOptions, L"BUTTON", "Закрыть", button, 224, 159, 75, 25, ID_bsSkinButton6);
  Add(tsLMRNetWorkOptions, L"BUTTON", "Начать", button, 312, 159, 75, 25, ID_bsSkinButton5);
  Add(tsLMRNetWorkOptions, L"STATIC", "", SS_LEFTNOWORDWRAP, 8, 101, 377, 17, ID_lblFindingsCounts);
  Add(tsLMRNetWorkOptions, L"BUTTON", "Обезличенная копия", button, 8, 127, 150, 25, ID_btnAnonCopy);
  Add(tsLMRNetWorkOptions, L"STATIC", "", SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, 166, 131, 219, 17, ID_lblAnonCopy);
  Add(tsLMRNetWorkOptions, L"BUTTON", "Открыть сводку", button, 8, 159, 150, 25, ID_btnOpenSummary);
  // The gauge, "Закрыть", the summary and the copy stay hidden when their
  // page shows, until their own rule shows them; they go with their page
  // like every other control.
  shownByRule_ = {gauge,
                  Item(ID_bsSkinButton6),
                  Item(ID_lblFindingsCounts),
                  Item(ID_btnOpenSummary),
                  Item(ID_btnAnonCopy),
                  Item(ID_lblAnonCopy)};
}

void TfmMain::ShowPage(Page page) {
  // Showing the page already shown changes nothing, so OnPageShown refills lists only on a real
  // change of page.
  if (activePage_ == page) return;
  // activePage_ is negative before the first page is shown, when there is nothing to hide.
  if (activePage_ >= 0) {
    for (HWND c : pageControls_[activePage_]) ShowWindow(c, SW_HIDE);
  }
  activePage_ = page;
  for (HWND c : pageControls_[page]) {
    if (std::find(shownByRule_.begin(), shownByRule_.end(), c) == shownByRule_.end()) ShowWindow(c, SW_SHOW);
  }
  // Erasing again repaints the header band under the new page's title.
  InvalidateRect(hwnd_, nullptr, TRUE);
  OnPageShown(page);
}

void TfmMain::OnPageShown(Page page) {
  // Only three pages get their list refilled here; for the other two listId stays 0 and the
  // captions chosen are not used.
  int listId = page == tsMSDEInstall            ? ID_lbMSDEAnalysProgress
               : page == tsLMRMSDEConfiguration ? ID_lbLMRMSDEAnalysProgress
               : page == tsLMRNetWorkOptions    ? ID_lbNetWorkAnalysProgress
                                                : 0;
  const std::vector<std::string>* captions = page == tsMSDEInstall            ? &EngineStepCaptions()
                                             : page == tsLMRMSDEConfiguration ? &DatabaseStepCaptions()
                                                                              : &NetworkStepCaptions();
  if (listId) {
    ListBoxView view(Item(listId));
    FillProgressList(view, *captions);
  }
  // The install page has no list; instead it recomputes its start button and gauge.
  if (page == tsLumaroInstall) UpdateInstallPageState();
}

void TfmMain::UpdateInstallPageState() {
  std::string server = FolderText(Item(ID_edtLMRDestServer));
  std::string client = FolderText(Item(ID_edtLMRDestClient));
  // Want may answer at once or with nothing; a later answer arrives through kFolderCheckedMessage
  // or the checks' bound timer.
  ApplyFolderAnswer(folderChecks_.Want(hwnd_, server, client));
  bool scan = SendMessageW(Item(ID_cbCRCScan), BM_GETCHECK, 0, 0) == BST_CHECKED;
  // The gauge shows only while the box is checked and the install page is the one showing.
  ShowWindow(Item(ID_pbScan), scan && activePage_ == tsLumaroInstall ? SW_SHOW : SW_HIDE);
}

StageHost TfmMain::Host(int listId, const char* mark) {
  // stepList_ and steps_ are members because the returned StageHost refers to them; each call
  // replaces both, so a host from an earlier call must not be used after the next.
  stepList_ = std::make_unique<ListBoxView>(Item(listId));
  steps_ = std::make_unique<ProgressSteps>(*stepList_, mark, CurrentStepIndex);
#ifdef LMR_TEST_FAULTS
  const TestFault fault = TestFaultNamed(std::getenv("LMRTSWIZARD_TEST_FAULT"));
  if (fault != TestFault::None) steps_ = std::make_unique<FaultingSteps>(std::move(steps_), fault);
#endif
  // WaitPumping is the host's way to wait, handed in with the report writer and the steps.
  return StageHost{*ReportWriter, *steps_, &WaitPumping};
}

bool TfmMain::RunGuarded(const std::function<void()>& stage, StageStatus& status) {
  // A click that reaches a disabled button while a stage runs (a posted
  // message, not a person) must not start a stage inside the running one.
  if (busy_) return false;
  struct BusyFlag {
    bool& flag;
    explicit BusyFlag(bool& f) : flag(f) { flag = true; }
    ~BusyFlag() { flag = false; }
  } busy(busy_);
  WindowControl window(hwnd_);
  DisableControlTree(window);
  // RunCatching turns what the stage throws into an outcome, so a failing stage still reaches the
  // findings write and the restore below.
  const StageOutcome outcome = RunCatching(stage);
  status.state = outcome.completed ? StageState::Done : StageState::Error;
  // The message comes in windows-1251 and is stored as UTF-8; a completed stage clears any earlier
  // error.
  status.error = outcome.completed ? std::string() : Cp1251ToUtf8(outcome.message);
  // Findings are written after every stage, completed or not.
  WriteFindings();
  // Controls are restored before the error box is shown.
  RestoreControlTree(window);
  // Without a person the error is told by the findings alone, as the stage's error.
  if (!outcome.completed && !options_.automatic) {
    MessageBoxW(hwnd_, Wide(outcome.message).c_str(), L"LMRTSWizard", MB_OK | MB_ICONERROR);
  }
  return outcome.completed;
}

void TfmMain::WriteFindings() {
  auto contents = std::make_shared<FindingsFiles::Contents>();
  // Rendered from Facts on this thread; a render failure is stored as the findings error, nothing
  // is posted and lastFindings_ keeps the previous findings.
  try {
    *contents = findings_->Render(Facts);
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> guard(findingsError_->lock);
    findingsError_->text = e.what();
    return;
  }
  lastFindings_ = contents->findings;
  // Only shared objects are captured, so the store may outlive this method. Its result always
  // replaces the error text, and an empty one clears an earlier failure.
  writer_->Post([contents, findings = findings_, error = findingsError_] {
    std::string failure;
    try {
      findings->Store(*contents);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::lock_guard<std::mutex> guard(error->lock);
    error->text = failure;
  });
}

void TfmMain::NoticeStalledWrites() {
  // Without a person nobody reads the notice: the files are written when the folder answers.
  if (options_.automatic || stallNoticed_ || writer_->BusyForMs() < kWriteStallNoticeMs) return;
  stallNoticed_ = true;
  wchar_t current[MAX_PATH * 2] = {0};
  // Without /out the folder named is the current directory, where the relative report name lands.
  if (options_.outFolder.empty()) GetCurrentDirectoryW(MAX_PATH * 2, current);
  const std::wstring folder = options_.outFolder.empty() ? std::wstring(current) : WidePath(options_.outFolder);
  const std::wstring text = L"The folder " + folder + L" has not taken the wizard's writes for " +
                            Wide(BoundText(kWriteStallNoticeMs)) +
                            L".\nThe wizard goes on; the report and the findings are written when the folder "
                            L"answers again.";
  MessageBoxW(hwnd_, text.c_str(), L"LMRTSWizard", MB_OK | MB_ICONWARNING);
}

void TfmMain::ShowFindingsSummary() {
  std::string error;
  {
    std::lock_guard<std::mutex> guard(findingsError_->lock);
    error = findingsError_->text;
  }
  // Either the counts of the last rendered findings or why the findings were not stored.
  const std::string line = error.empty() ? CountsLine(lastFindings_) : "Сводка не записана: " + Cp1251ToUtf8(error);
  SetWindowTextW(Item(ID_lblFindingsCounts), W(line.c_str()).c_str());
  // The list, three lines long, gives up the rest of its place to the
  // summary's line and the copy's row.
  SetWindowPos(Item(ID_lbNetWorkAnalysProgress), nullptr, 0, 0, 377, 64, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(Item(ID_lblFindingsCounts), SW_SHOW);
  // The summary button shows only when the findings were stored.
  ShowWindow(Item(ID_btnOpenSummary), error.empty() ? SW_SHOW : SW_HIDE);
}

std::wstring TfmMain::SummaryTarget() const {
  const std::wstring page = WidePath(findings_->HtmlPath());
  wchar_t full[MAX_PATH * 2] = {0};
  // A relative findings path becomes a full one for the browser. A failure (0) or a result that
  // would not fit (n of the buffer size or more) leaves the path as given.
  const DWORD n = GetFullPathNameW(page.c_str(), MAX_PATH * 2, full, nullptr);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(full) : page;
}

void TfmMain::OpenSummary() {
  // A failure found only after this call comes back as kSummaryNotOpenedMessage, which
  // HandleMessage also answers with ShowSummaryNotOpened.
  if (!OpenInBrowserLater(hwnd_, SummaryTarget())) ShowSummaryNotOpened();
}

void TfmMain::ShowSummaryNotOpened() {
  const std::wstring text = W("Не удалось открыть сводку:") + L"\n" + SummaryTarget();
  MessageBoxW(hwnd_, text.c_str(), L"LMRTSWizard", MB_OK | MB_ICONWARNING);
}

void TfmMain::MakeAnonymizedCopyLater() {
  // The button stays disabled until ShowAnonymizedCopyResult runs.
  EnableWindow(Item(ID_btnAnonCopy), FALSE);
  SetWindowTextW(Item(ID_lblAnonCopy), W("Копия делается...").c_str());
  // The lambda captures the window handle, the folder and shared slots rather than this; it stores
  // its result under anonCopy_'s lock and then posts kAnonCopyDoneMessage.
  writer_->Post([hwnd = hwnd_, folder = FilesFolder(), bytes = reportBytes_, done = anonCopy_] {
    AnonCopyResult result = MakeAnonymizedCopy(folder, bytes->Copy());
    {
      std::lock_guard<std::mutex> guard(done->lock);
      done->result = std::move(result);
    }
    PostMessageW(hwnd, kAnonCopyDoneMessage, 0, 0);
  });
}

std::string TfmMain::FilesFolder() const {
  // The report lies in the current folder or in /out's, its findings beside it.
  return options_.outFolder.empty() ? std::string() : PathInFolder(options_.outFolder, "");
}

void TfmMain::ShowAnonymizedCopyResult() {
  std::optional<AnonCopyResult> result;
  {
    std::lock_guard<std::mutex> guard(anonCopy_->lock);
    // Swapping empties the shared slot, so a repeated message finds nothing and returns.
    result.swap(anonCopy_->result);
  }
  if (!result) return;
  const bool made = result->outcome == AnonCopyResult::Outcome::Made;
  // Three outcomes map to three label texts; every outcome but Made also shows its full text in a
  // box.
  const char* line = made                                                  ? "Записана: LMRTSWizard.anon.*"
                     : result->outcome == AnonCopyResult::Outcome::Refused ? "Копия удалена"
                                                                           : "Копия не сделана";
  SetWindowTextW(Item(ID_lblAnonCopy), W(line).c_str());
  EnableWindow(Item(ID_btnAnonCopy), TRUE);
  if (!made) MessageBoxW(hwnd_, W(AnonCopyResultText(*result).c_str()).c_str(), L"LMRTSWizard", MB_OK | MB_ICONWARNING);
}

void TfmMain::ApplyFolderAnswer(std::optional<bool> enabled) {
  // An empty answer means none has arrived yet. While a stage runs the answer is dropped; RunPage
  // asks again after a failed stage on a page without a list.
  if (enabled && !busy_) EnableWindow(Item(ID_btnSysAnalys), *enabled);
}

void TfmMain::RunPage(const PageEntry& entry) {
  const bool completed = RunGuarded(
      [&] {
        // Pages with a progress list get fresh steps on it; the others report into noSteps_.
        StageHost host = entry.progressList ? Host(entry.progressList, entry.mark)
                                            : StageHost{*ReportWriter, noSteps_, &WaitPumping};
        StageContext context{host, values_, Facts, *this, *OnlineClient};
        entry.run(context);
      },
      entry.status(Facts));
  // A non-negative nextPage marks a page with a page after it: a completed stage moves to that
  // page.
  if (entry.nextPage >= 0) {
    if (completed) {
      ShowPage(static_cast<Page>(entry.nextPage));
    } else if (!entry.progressList) {
      UpdateInstallPageState();  // with what the folder checks answered meanwhile
    }
    return;
  }
  // The last page: "Закрыть" instead of a second run, and once its stage has
  // run the findings are complete either way.
  if (completed) {
    EnableWindow(Item(entry.startButton), FALSE);
    ShowWindow(Item(ID_bsSkinButton6), SW_SHOW);
    EnableWindow(Item(ID_bsSkinButton6), TRUE);
    ShowWindow(Item(ID_btnAnonCopy), SW_SHOW);
    ShowWindow(Item(ID_lblAnonCopy), SW_SHOW);
  }
  // The summary shows once the last stage has run, done or failed; a refused run leaves its state
  // NotRun and shows nothing.
  if (entry.status(Facts).state != StageState::NotRun) ShowFindingsSummary();
}

// Without a person no box shows: what a stage shows in one (a refused online
// check, a processor without CPUID) its findings hold too.
void TfmMain::Warn(const std::string& text, const std::string& caption) {
  // Under /auto nothing is shown; the findings carry the warning instead.
  if (options_.automatic) return;
  MessageBoxW(hwnd_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONWARNING);
}

void TfmMain::ShowError(const std::string& text, const std::string& caption) {
  // Under /auto nothing is shown; the findings carry the error instead.
  if (options_.automatic) return;
  MessageBoxW(hwnd_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

std::string TfmMain::ServerFolder() { return FolderText(Item(ID_edtLMRDestServer)); }

std::string TfmMain::ClientFolder() { return FolderText(Item(ID_edtLMRDestClient)); }

PasswordPrompt& TfmMain::SaPrompt() {
  // Under /auto the prompt fed from the environment answers instead of the dialog.
  if (unattendedPrompt_) return *unattendedPrompt_;
  return *saPrompt_;
}

void TfmMain::UnattendedStep() {
  const std::vector<PageEntry>& pages = StagePages();
  const auto entry =
      std::find_if(pages.begin(), pages.end(), [this](const PageEntry& e) { return e.page == activePage_; });
  // A page with no entry in StagePages ends the walk without a word.
  if (entry == pages.end()) return;
  if (entry->page == tsLumaroInstall) {
    // The /auto folders go into the edits, and their EN_CHANGE notices reach
    // UpdateInstallPageState, since OnCommand blocks only BN_CLICKED under /auto.
    SetWindowTextW(Item(ID_edtLMRDestServer), WidePath(options_.serverFolder).c_str());
    SetWindowTextW(Item(ID_edtLMRDestClient), WidePath(options_.clientFolder).c_str());
  }
  RunPage(*entry);
  // A completed page that has a next one posts the next step; RunPage has already shown that page.
  // A failure on the second page ends the walk there through FinishUnattended.
  if (entry->status(Facts).state == StageState::Done && entry->nextPage >= 0) {
    PostMessageW(hwnd_, kUnattendedStepMessage, 0, 0);
  } else {
    FinishUnattended();
  }
}

void TfmMain::FinishUnattended() {
  WindowControl window(hwnd_);
  DisableControlTree(window);
  // The writer thread keeps running after CloseFiles, so the read below can still be posted.
  const bool closed = CloseFiles();
  // The findings file is read on the files' thread too, under the same bound.
  auto json = std::make_shared<std::optional<std::string>>();
  writer_->Post([json, findings = findings_] { *json = findings->ReadWritten(); });
  const bool read = closed && writer_->Drain(kWriterCloseBoundMs);
  // If the files were not closed or the read did not finish in time, an empty findings text goes
  // to ExitFromFindings.
  const RunExit exit = ExitFromFindings(read ? *json : std::optional<std::string>());
  exitCode_ = exit.code;
  TellConsole(ExitLine(exit, PathFromWide(SummaryTarget())));
  // The copy is made only from closed files, and within its own bound.
  if (options_.anonymize && closed) {
    // The files are closed: the copy is made from the folder alone.
    auto copy = std::make_shared<AnonCopyResult>();
    writer_->Post([copy, folder = FilesFolder()] { *copy = MakeAnonymizedCopy(folder); });
    if (!writer_->Drain(kWriterCloseBoundMs))
      copy->error = "the folder did not answer within " + BoundText(kWriterCloseBoundMs);
    TellConsole(AnonCopyConsoleLine(*copy));
  }
  // WM_DESTROY then posts the quit that ends wWinMain's loop.
  DestroyWindow(hwnd_);
}

void TfmMain::BrowseFolder(int editId) {
  // The dialog needs OLE on this thread, started with the first dialog.
  if (!ole_) ole_ = std::make_unique<OleOnThisThread>();
  std::wstring title = L"Select folder";
  // start must stay alive while the dialog runs; BrowseCallback receives it through lParam.
  std::wstring start = L"C:\\Tavel\\Lumaro\\";
  BROWSEINFOW bi = {};
  bi.hwndOwner = hwnd_;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = &BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  const std::wstring chosen = BrowseForFolder(bi);
  if (!chosen.empty()) SetWindowTextW(Item(editId), chosen.c_str());  // cancelled: nothing changes
}

void TfmMain::DrawButton(const DRAWITEMSTRUCT& item) {
  const bool disabled = item.itemState & ODS_DISABLED;
  const bool pressed = item.itemState & ODS_SELECTED;
  RECT r = item.rcItem;
  // Face state 2 is disabled, 1 pressed, 0 normal; when the skin draws no face the system push
  // button is drawn instead.
  if (!skin_.DrawButtonFace(item.hDC, r, disabled ? 2 : pressed ? 1 : 0)) {
    DrawFrameControl(item.hDC, &r, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
  }
  wchar_t text[64] = {0};
  // Texts longer than 63 characters are cut.
  GetWindowTextW(item.hwndItem, text, 64);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, Ref(disabled ? skin_.Colors().buttonDisabledText : skin_.Colors().buttonText));
  HGDIOBJ old = SelectObject(item.hDC, font_);
  // A pressed button's text moves one pixel right and down.
  if (pressed) OffsetRect(&r, 1, 1);
  DrawTextW(item.hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(item.hDC, old);
  if (item.itemState & ODS_FOCUS) {
    RECT f = item.rcItem;
    // The focus rectangle sits three pixels inside the button.
    InflateRect(&f, -3, -3);
    DrawFocusRect(item.hDC, &f);
  }
}

void TfmMain::OnCommand(int id, int code) {
  // Without buttons the walk presses them itself; a click meanwhile would
  // start a stage or a dialog behind its back.
  if (options_.automatic && code == BN_CLICKED) return;
  // Start buttons are matched against StagePages before the other commands.
  for (const PageEntry& entry : StagePages()) {
    if (id == entry.startButton) {
      RunPage(entry);
      return;
    }
  }
  switch (id) {
    case ID_btnOpenSummary: OpenSummary(); break;
    case ID_btnAnonCopy: MakeAnonymizedCopyLater(); break;
    case ID_bsSkinButton6: {
      // Nothing is pressed while the last writes go.
      WindowControl window(hwnd_);
      DisableControlTree(window);
      // The drain's result is not used here; the destructor closes the files again and ends the
      // process if writes are still stuck.
      CloseFiles();
      DestroyWindow(hwnd_);
      break;
    }
    case ID_bsSkinPanel1: BrowseFolder(ID_edtLMRDestServer); break;
    case ID_bsSkinPanel2: BrowseFolder(ID_edtLMRDestClient); break;
    case ID_edtLMRDestServer:
    case ID_edtLMRDestClient:
      if (code == EN_CHANGE) UpdateInstallPageState();
      break;
    case ID_cbCRCScan:
      if (code == BN_CLICKED) UpdateInstallPageState();
      break;
  }
}

LRESULT CALLBACK TfmMain::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE comes before the other creation messages, so binding here lets them reach
  // HandleMessage; anything sent before it, or after unbinding, goes to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    static_cast<TfmMain*>(cs->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<TfmMain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(hwnd, msg, wp, lp);
}

LRESULT TfmMain::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp)); return 0;
    // Answers from the folder checks arrive as this message.
    case kFolderCheckedMessage: ApplyFolderAnswer(folderChecks_.Answered(hwnd, wp, lp)); return 0;
    case WM_TIMER:
      if (wp == kStallTimer) {
        NoticeStalledWrites();
        return 0;
      }
      // Other timers belong to the folder checks; anything else falls through to DefWindowProcW.
      if (!FolderChecksWin32::IsBoundTimer(wp)) break;
      ApplyFolderAnswer(folderChecks_.BoundPassed(hwnd, wp));
      return 0;
    case kUnattendedStepMessage: UnattendedStep(); return 0;
    case kSummaryNotOpenedMessage: ShowSummaryNotOpened(); return 0;
    case kAnonCopyDoneMessage: ShowAnonymizedCopyResult(); return 0;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // Panel first, then the caption bar, then a frame that starts one pixel above the pages,
      // then the header band; returning 1 means the erase is done.
      RECT all = {0, 0, kClientWidth, kClientHeight};
      FillRect(dc, &all, panelBrush_);
      RECT bar = {0, 0, kClientWidth, kCaptionHeight};
      FillRect(dc, &bar, captionBrush_);
      RECT frame = {0, kCaptionHeight - 1, kClientWidth, kClientHeight};
      FrameRect(dc, &frame, frameBrush_);
      RECT header = {kPageLeft, kPageTop, kPageLeft + kHeaderWidth, kPageTop + kHeaderHeight};
      FillRect(dc, &header, headerBrush_);
      return 1;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
      SetBkMode(dc, TRANSPARENT);
      if (id == ID_lblCaption) {
        SetTextColor(dc, Ref(skin_.Colors().captionText));
        return reinterpret_cast<LRESULT>(captionBrush_);
      }
      // Page titles by their id range; every other static gets the panel brush and a transparent
      // background.
      if (id >= ID_Label1 && id < ID_Label1 + kPages) {
        SetTextColor(dc, Ref(skin_.Colors().tabText));
        return reinterpret_cast<LRESULT>(headerBrush_);
      }
      return reinterpret_cast<LRESULT>(panelBrush_);
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // Lists and edits take the skin's own text and background colours and brushes.
      bool list = msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, Ref(list ? skin_.Colors().listboxText : skin_.Colors().editText));
      SetBkColor(dc, Ref(list ? skin_.Colors().listbox : skin_.Colors().edit));
      return reinterpret_cast<LRESULT>(list ? listBrush_ : editBrush_);
    }
    case WM_DRAWITEM: DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Dragging by the caption bar, with any button, moves the window.
      if (HIWORD(lp) < kCaptionHeight) {
        ReleaseCapture();
        SendMessageW(hwnd, WM_SYSCOMMAND, 0xF012, 0);
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(hwnd, kStallTimer);
      // hwnd_ is cleared so ReleaseWindow later skips DestroyWindow.
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    // Unbinds on the last message the window receives, so nothing reaches this object afterwards.
    case WM_NCDESTROY: SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0); break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace lmr
