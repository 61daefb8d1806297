// The installation's findings: the product's folders, its configuration, content and media control.
#include "findings/rule_table.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace lmr::rules {

std::string NoConfigurationReason(const RunFacts& r) {
  const InstallFacts& i = r.installation.facts;
  if (i.configFound == true) return "";
  if (i.configFound == false) return "DbEngine.ini was not found in the server folder";
  if (i.server && !i.server->found) return "the server folder was not found";
  return NotReached(r.installation, "installation", "").reason;
}

// Gives no outcomes when the configuration was found; otherwise one Skipped outcome. For example,
// a missing server folder gives "the server folder was not found, so the database names are
// unknown".
Outcomes WithoutConfiguration(const RunFacts& r) {
  const std::string why = NoConfigurationReason(r);
  if (why.empty()) return {};
  return One(Skipped(why + ", so the database names are unknown"));
}

namespace {

// Where this area's findings draw their lines. The support guides state the
// same numbers (tests/release/check-guides.sh reads them here).
constexpr std::int64_t kContentDriveFreeWarningMiB = 2048;  // a content folder's drive

// A found folder passes with its path. Otherwise the error tells an empty path ("no folder was
// given") apart from a path that does not exist.
Outcome FolderOutcome(const FolderFacts& f) {
  if (f.found) return Passed(f.path);
  return Failed(Verdict::Error, f.path, f.path.empty() ? "no folder was given" : "the folder does not exist");
}

// An absent server fact means the installation stage never got as far as this folder, so the
// stage's not-reached outcome stands in for a verdict.
Outcomes ServerFolderRule(const RunFacts& r) {
  const auto& f = r.installation.facts.server;
  return One(f ? FolderOutcome(*f) : NotReached(r.installation, "installation", ""));
}

// Same shape as ServerFolderRule, for the client folder fact.
Outcomes ClientFolderRule(const RunFacts& r) {
  const auto& f = r.installation.facts.client;
  return One(f ? FolderOutcome(*f) : NotReached(r.installation, "installation", ""));
}

// Adds a backslash only when the folder does not already end in a separator. For example,
// "C:\Lumaro" and "C:\Lumaro\" both give "C:\Lumaro\DbEngine.ini". An empty folder gives the bare
// name.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

// Walks the same cases, in the same order, as NoConfigurationReason, but yields outcomes rather
// than a reason. A change to one of them needs the same change in the other.
Outcomes ConfigRule(const RunFacts& r) {
  const InstallFacts& i = r.installation.facts;
  // Without a server fact, the observed value is "DbEngine.ini" alone.
  if (i.configFound == true) return One(Passed(JoinPath(i.server ? i.server->path : "", "DbEngine.ini")));
  if (i.configFound == false) {
    return One(Failed(Verdict::Error, i.server ? i.server->path : "", "DbEngine.ini not found in the server folder"));
  }
  // The missing server folder already fails in install.server_folder, so this finding is only
  // skipped rather than failing a second time.
  if (i.server && !i.server->found) return One(Skipped("the server folder was not found"));
  return One(NotReached(r.installation, "installation", ""));
}

// Serves both content entries in the table. The pointer to member chooses tavContent or
// schoolContent, so both folders go through the same checks and threshold.
Outcomes ContentRule(const RunFacts& r, const std::optional<ContentFacts> InstallFacts::*which) {
  const std::optional<ContentFacts>& c = r.installation.facts.*which;
  // With no content facts, a missing configuration gives a Skipped outcome carrying its reason.
  // Any other cause falls back to the stage's not-reached outcome.
  if (!c) {
    const std::string why = NoConfigurationReason(r);
    if (!why.empty()) return One(Skipped(why));
    return One(NotReached(r.installation, "installation", ""));
  }
  // An empty path means DbEngine.ini names no folder, and this is checked before existence.
  if (c->path.empty()) return One(Failed(Verdict::Error, "", "DbEngine.ini names no folder"));
  if (!c->exists) return One(Failed(Verdict::Error, c->path, "the folder does not exist"));
  // When the drive's free space was not measured, an existing folder passes on its path alone, and
  // no space warning is possible.
  if (!c->freeBytes) return One(Passed(c->path));
  // The threshold is compared in MiB. For example, 1536 MiB free is below 2048, so the outcome is
  // a Warning whose observed text carries both the path and the free space.
  const std::int64_t free = MiBOf(*c->freeBytes);
  const std::string observed = c->path + " (" + SizeText(free) + " free on its drive)";
  if (free < kContentDriveFreeWarningMiB) {
    return One(Failed(Verdict::Warning, observed,
                      "its drive has less than " + SizeText(kContentDriveFreeWarningMiB) + " free"));
  }
  return One(Passed(observed));
}

// With no media control fact, a missing client folder gives a Skipped outcome, since
// install.client_folder reports that folder. Otherwise the stage's not-reached outcome is used.
Outcomes MediaControlRule(const RunFacts& r) {
  const InstallFacts& i = r.installation.facts;
  if (!i.mediaControl) {
    if (i.client && !i.client->found) return One(Skipped("the client folder was not found"));
    return One(NotReached(r.installation, "installation", ""));
  }
  // Registered passes with the file's path, or with "registered" when no path was read.
  // FileMissing breaks out of the switch to the error after it, which names the path that is
  // registered but absent.
  switch (*i.mediaControl) {
    case MediaControlState::Registered:
      return One(Passed(i.mediaControlPath.empty() ? "registered" : i.mediaControlPath));
    case MediaControlState::NotRegistered:
      return One(Failed(Verdict::Error, "not registered", "the media control is not registered"));
    case MediaControlState::FileMissing: break;
  }
  return One(Failed(Verdict::Error, i.mediaControlPath, "the registered file does not exist"));
}

// Finding ids are read by support's tools: each stays byte for byte.
const Rule kInstallRules[] = {
    {"install.server_folder",
     {"Папка сервера «Люмаро»", "Lumaro server folder"},
     {"Укажите на странице 3 папку, в которую установлен сервер «Люмаро» (в ней лежит DbEngine.ini), и "
      "запустите мастер снова. Если сервер не установлен, установите его.",
      "On page 3 give the folder the Lumaro server is installed in (the one holding DbEngine.ini) and run "
      "the wizard again. If the server is not installed, install it."},
     kNoRemedy,
     kNoRemedy,
     &ServerFolderRule},
    {"install.client_folder",
     {"Папка клиента «Люмаро»", "Lumaro client folder"},
     {"Укажите на странице 3 папку, в которую установлен клиент «Люмаро», и запустите мастер снова. Если "
      "клиент не установлен, установите его.",
      "On page 3 give the folder the Lumaro client is installed in and run the wizard again. If the "
      "client is not installed, install it."},
     kNoRemedy,
     kNoRemedy,
     &ClientFolderRule},
    {"install.config",
     {"Файл настроек DbEngine.ini", "Configuration file DbEngine.ini"},
     {"В папке сервера нет DbEngine.ini: проверьте, что на странице 3 указана папка сервера «Люмаро», а не "
      "клиента; если файла нет и там, переустановите сервер «Люмаро».",
      "The server folder has no DbEngine.ini: check that page 3 names the Lumaro server folder, not the "
      "client's; if the file is missing there too, reinstall the Lumaro server."},
     kNoRemedy,
     kNoRemedy,
     &ConfigRule},
    {"install.content.tav",
     {"Папка содержимого (LocateFiles)", "Content folder (LocateFiles)"},
     {"Папка, которую DbEngine.ini называет в LocateFiles, должна существовать: восстановите её (например, "
      "с диска содержимого «Люмаро») или исправьте путь в DbEngine.ini.",
      "The folder DbEngine.ini names in LocateFiles must exist: restore it (e.g. from the Lumaro content "
      "disc) or correct the path in DbEngine.ini."},
     {"На диске с папкой содержимого мало места: освободите место или перенесите содержимое на диск "
      "просторнее и исправьте LocateFiles в DbEngine.ini.",
      "The drive holding the content folder is short of space: free some, or move the content to a "
      "roomier drive and correct LocateFiles in DbEngine.ini."},
     kNoRemedy,
     [](const RunFacts& r) { return ContentRule(r, &InstallFacts::tavContent); }},
    {"install.content.school",
     {"Папка содержимого школы (LocateFiles2)", "School content folder (LocateFiles2)"},
     {"Папка, которую DbEngine.ini называет в LocateFiles2, должна существовать: восстановите её "
      "(например, из резервной копии школы) или исправьте путь в DbEngine.ini.",
      "The folder DbEngine.ini names in LocateFiles2 must exist: restore it (e.g. from the school's "
      "backup) or correct the path in DbEngine.ini."},
     {"На диске с папкой содержимого школы мало места: освободите место или перенесите папку на диск "
      "просторнее и исправьте LocateFiles2 в DbEngine.ini.",
      "The drive holding the school content folder is short of space: free some, or move the folder to "
      "a roomier drive and correct LocateFiles2 in DbEngine.ini."},
     kNoRemedy,
     [](const RunFacts& r) { return ContentRule(r, &InstallFacts::schoolContent); }},
    {"install.media_control",
     {"Компонент воспроизведения axTavMedia зарегистрирован", "The media control axTavMedia is registered"},
     {"Переустановите клиент «Люмаро» от имени администратора: установка копирует и регистрирует компонент.",
      "Reinstall the Lumaro client as an administrator: its setup copies and registers the control."},
     kNoRemedy,
     kNoRemedy,
     &MediaControlRule},
};

}  // namespace

// std::size takes the count from the array itself, so adding an entry to kInstallRules needs no
// other change.
RuleTable InstallRules() { return {kInstallRules, std::size(kInstallRules)}; }

}  // namespace lmr::rules
