#pragma once
// The wizard's main window: five pages shown one after the other, each with
// its "Начать" that runs the page's stage inside the busy guard.
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/sa_password_dialog_win32.h"
#include "findings/anon_copy.h"
#include "findings/facts.h"
#include "findings/findings_files.h"
#include "online/lmr_olcs_client.h"
#include "common/threads/writer_thread.h"
#include "report/report_copy.h"
#include "report/xml_log_provider.h"
#include "shell/command_line.h"
#include "shell/crash_guard_win32.h"
#include "shell/folder_checks_win32.h"
#include "shell/skin_win32.h"
#include "shell/control_ids.h"
#include "shell/unattended_prompt.h"
#include "stage/stage_context.h"
#include "stage/step_protocol.h"

namespace lmr {

class OleOnThisThread;

class TfmMain : private StageWindow {
 public:
  // Builds the window and creates the report (in the current folder, or the
  // one of /out), an earlier one kept as the previous; throws when the report
  // file cannot be created (or its folder does not exist or does not answer
  // within the start-up bound), before anything is shown or touched.
  TfmMain(HINSTANCE instance, const TdtmdlLMRSkinData& skin, const RunOptions& options = RunOptions());
  // Closes the report and the findings first (their last writes waited for
  // under a bound); a process with calls or writes still stuck is then
  // ended at once, before anything else can wait on them.
  ~TfmMain();

  HWND Handle() const { return hwnd_; }
  // Shows the window; with /auto it then walks the pages by itself.
  void Show(int showCommand);
  // What the program ends with: 0 for a person's run; for /auto the code
  // its findings give (run_exit.h), decided when the walk ends.
  int ExitCode() const { return exitCode_; }
  // The report's name: the program file's name with ".xml" for its extension.
  static std::string ReportFileName();

  void ShowPage(Page page);
  void UpdateInstallPageState();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Destroys the window, detached from this object first, and the GDI objects.
  void ReleaseWindow();
  void CreateControls();
  HWND Add(Page page, const wchar_t* cls, const char* utf8Text, DWORD style, int x, int y, int w, int h, int id);
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  void OnCommand(int id, int code);
  void OnPageShown(Page page);
  // Runs a stage in the busy guard; an error keeps the page and is shown.
  // How it ended goes into the findings, which are written before any box.
  bool RunGuarded(const std::function<void()>& stage, StageStatus& status);
  // Runs the stage the table names for a page, then shows what follows it.
  void RunPage(const PageEntry& entry);
  // What the stages ask of the person in front of the window.
  void Warn(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;
  std::string ServerFolder() override;
  std::string ClientFolder() override;
  PasswordPrompt& SaPrompt() override;
  // Rewrites the findings beside the report, through the writer thread; a
  // failure to write them is shown on the last page but never stops a stage.
  void WriteFindings();
  // Ends the report's root element; then waits for the writer under its
  // bound, the window answering meanwhile. True when everything was written.
  bool CloseFiles();
  // Once, when the writer has been held by its folder past the notice bound.
  void NoticeStalledWrites();
  void ShowFindingsSummary();
  void OpenSummary();
  std::wstring SummaryTarget() const;
  void ShowSummaryNotOpened();
  // /auto: runs the stage of the page shown, as a press of its "Начать"
  // would, the installation page's folders typed first; then the next page,
  // until the last one has run or a stage ended by an error.
  void UnattendedStep();
  // /auto: closes the files as "Закрыть" does, takes the exit code from the
  // findings file left, tells it to the console and closes the window.
  void FinishUnattended();
  // The anonymized copy is made on the writer thread, after every piece
  // and findings write queued before it; the window hears back by message.
  void MakeAnonymizedCopyLater();
  void ShowAnonymizedCopyResult();
  // Where the report and its files are: "" for the current folder, else
  // /out's folder ending in a separator.
  std::string FilesFolder() const;
  // An answer of the folder checks, kept off the button while the busy
  // guard owns it.
  void ApplyFolderAnswer(std::optional<bool> enabled);
  void BrowseFolder(int editId);
  void DrawButton(const DRAWITEMSTRUCT& item);
  StageHost Host(int listId, const char* mark);

  const TdtmdlLMRSkinData& skin_;
  const RunOptions options_;
  // The report's path (windows-1251), in the folder of /out or the current one.
  const std::string reportPath_;
  int exitCode_ = 0;
  // /auto asks nobody: the empty SA password, then LMRTSWIZARD_SA_PASSWORD.
  std::unique_ptr<UnattendedPasswordPrompt> unattendedPrompt_;
  // The files' thread: made first, so it outlives everything that posts to it.
  std::unique_ptr<WriterThread> writer_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH captionBrush_ = nullptr;
  HBRUSH panelBrush_ = nullptr;
  HBRUSH headerBrush_ = nullptr;
  HBRUSH frameBrush_ = nullptr;
  HBRUSH listBrush_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  int activePage_ = -1;
  std::vector<HWND> pageControls_[kPages];
  std::vector<HWND> shownByRule_;  // hidden when their page shows
  int CurrentStepIndex = -1;
  // What one stage hands to the later ones.
  HandedValues values_;
  NoProgressList noSteps_;  // the installation page has no progress list
  std::unique_ptr<SaPasswordDialog> saPrompt_;
  bool busy_ = false;  // a stage is running
  // Whether the installation page's folders exist, asked off this thread.
  FolderChecksWin32 folderChecks_;
  std::unique_ptr<ProgressListView> stepList_;
  std::unique_ptr<StepProtocol> steps_;
  std::unique_ptr<TTavXMLLogProvider> ReportWriter;
  // Created right after the report writer and freed right after it.
  std::unique_ptr<TLMROLCSClient> OnlineClient;
  // What the stages found, for the findings beside the report.
  RunFacts Facts;
  std::shared_ptr<FindingsFiles> findings_;
  std::vector<Finding> lastFindings_;
  // Why the findings could not be written, if so; set by the writer thread.
  struct FindingsError {
    std::mutex lock;
    std::string text;
  };
  std::shared_ptr<FindingsError> findingsError_ = std::make_shared<FindingsError>();
  // The report's bytes as written, for the anonymized copy (the file is held).
  std::shared_ptr<ReportBytes> reportBytes_ = std::make_shared<ReportBytes>();
  struct AnonCopyDone {
    std::mutex lock;
    std::optional<AnonCopyResult> result;
  };
  std::shared_ptr<AnonCopyDone> anonCopy_ = std::make_shared<AnonCopyDone>();
  bool stallNoticed_ = false;
  std::unique_ptr<OleOnThisThread> ole_;  // on this thread, from the first folder dialog
  // Closes the report if the program crashes; lives no longer than the writer.
  std::unique_ptr<CrashGuard> crashGuard_;
};

}  // namespace lmr
