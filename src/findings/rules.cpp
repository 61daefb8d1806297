#include "findings/rules.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "findings/thresholds.h"
#include "findings/windows_name.h"

namespace lmr {
namespace {

// What a rule found for one subject (a drive, a database) or for its single check.
struct Outcome {
  Verdict verdict = Verdict::NotChecked;
  std::string observed;
  std::string reason;
  std::string subject;  // appended to the rule's id prefix; stands for "%s" in its texts
};
using Outcomes = std::vector<Outcome>;

struct Rule {
  const char* id;  // ends in "." when each subject has its own finding
  LocalizedText title;
  LocalizedText errorRemedy;
  LocalizedText warningRemedy;
  LocalizedText notCheckedRemedy;  // empty: the general one
  Outcomes (*evaluate)(const RunFacts&);
};

const LocalizedText kNoRemedy;

const LocalizedText kGeneralNotCheckedRemedy = {
    "Проверка не выполнена: устраните причину, указанную выше, и запустите мастер снова.",
    "This check did not run: deal with the reason given, then run the wizard again."};

Outcome Passed(std::string observed) { return {Verdict::Ok, std::move(observed), "", ""}; }
Outcome Informed(std::string observed) { return {Verdict::Info, std::move(observed), "", ""}; }
Outcome Failed(Verdict verdict, std::string observed, std::string reason) {
  return {verdict, std::move(observed), std::move(reason), ""};
}
Outcome Skipped(std::string reason, std::string observed = "") {
  return {Verdict::NotChecked, std::move(observed), std::move(reason), ""};
}
Outcomes One(Outcome outcome) { return {std::move(outcome)}; }

// Why a check of a stage has no fact: the stage did not run, an error ended
// it first, or (it ran through) what the check waited for.
template <class T>
Outcome NotReached(const StageFacts<T>& stage, const std::string& name, const std::string& dependency) {
  switch (stage.state) {
    case StageState::NotRun:
      return Skipped("the " + name + " stage did not run");
    case StageState::Error:
      return Skipped("the " + name + " stage stopped with an error before this check" +
                     (stage.error.empty() ? "" : ": " + stage.error));
    case StageState::Done:
      break;
  }
  return Skipped(dependency.empty() ? "the " + name + " stage did not reach this check" : dependency);
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// "850 MiB", "1.5 GiB", "2 GiB", "120 GiB".
std::string SizeText(std::int64_t mib) {
  if (mib < 1024) return std::to_string(mib) + " MiB";
  const std::int64_t tenths = (mib * 10 + 512) / 1024;
  if (tenths >= 1000 || tenths % 10 == 0) return std::to_string((tenths + 5) / 10) + " GiB";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
}

std::int64_t MiBOf(std::uint64_t bytes) { return static_cast<std::int64_t>(bytes / (1024 * 1024)); }

// ---- system ----

Outcomes WindowsRule(const RunFacts& r) {
  const SystemFacts& s = r.system.facts;
  if (s.windows) return One(Informed(WindowsDisplayName(*s.windows)));
  if (!s.versionText.empty()) return One(Informed(s.versionText));
  return One(NotReached(r.system, "system", "the Windows version could not be read"));
}

Outcomes DriveListRule(const RunFacts& r) {
  if (r.system.facts.drives) return {};
  return One(NotReached(r.system, "system", "the list of drives could not be read"));
}

// "C:\" → "C"; a root of another shape stays as it is, less its separator.
std::string DriveName(const std::string& root) {
  if (root.size() >= 2 && root[1] == ':') return root.substr(0, 1);
  std::string name = root;
  while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  return name;
}

Outcome DriveOutcome(const DriveFacts& d) {
  if (!d.readable) return Skipped("the size of drive " + d.root + " could not be read");
  std::string observed = SizeText(d.freeMiB) + " free of " + SizeText(d.totalMiB);
  const bool share = d.totalMiB > 0;
  if (share) observed += " (" + std::to_string(d.freeMiB * 100 / d.totalMiB) + " %)";
  if (d.freeMiB < kDriveFreeErrorMiB) {
    return Failed(Verdict::Error, observed, "less than " + SizeText(kDriveFreeErrorMiB) + " free");
  }
  if (d.freeMiB < kDriveFreeWarningMiB) {
    return Failed(Verdict::Warning, observed, "less than " + SizeText(kDriveFreeWarningMiB) + " free");
  }
  if (share && d.freeMiB * 100 < d.totalMiB * kDriveFreeWarningPercent) {
    return Failed(Verdict::Warning, observed,
                  "less than " + std::to_string(kDriveFreeWarningPercent) + " % of the drive free");
  }
  return Passed(observed);
}

Outcomes DriveRules(const RunFacts& r) {
  Outcomes outcomes;
  if (!r.system.facts.drives) return outcomes;
  for (const DriveFacts& d : *r.system.facts.drives) {
    Outcome o = DriveOutcome(d);
    o.subject = DriveName(d.root);
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

// ---- engine ----

const char kEngineNotInstalled[] = "the SQL Server engine is not installed";

Outcomes EngineInstalledRule(const RunFacts& r) {
  const EngineFacts& e = r.engine.facts;
  if (!e.installed) return One(NotReached(r.engine, "engine", "the engine's registration could not be read"));
  if (*e.installed) return One(Passed("installed"));
  return One(Failed(Verdict::Error, "not installed", "no SQL Server 2000 / MSDE engine is registered on this machine"));
}

Outcomes EngineRunningRule(const RunFacts& r) {
  const EngineFacts& e = r.engine.facts;
  if (e.installed == false) return One(Skipped(kEngineNotInstalled));
  const std::string state = e.state.value_or("");
  if (!e.running) return One(NotReached(r.engine, "engine", "the service state could not be read"));
  if (*e.running) return One(Passed(state.empty() ? "running" : state));
  return One(Failed(Verdict::Error, state.empty() ? "not running" : state,
                    "the engine is installed but its service is not running"));
}

Outcomes EngineAutoStartRule(const RunFacts& r) {
  const EngineFacts& e = r.engine.facts;
  if (e.installed == false) return One(Skipped(kEngineNotInstalled));
  if (!e.autoStart) return One(NotReached(r.engine, "engine", "the service's start type could not be read"));
  if (*e.autoStart) return One(Passed("automatic"));
  return One(Failed(Verdict::Warning, "not automatic", "the service does not start with Windows"));
}

Outcomes EngineLoginModeRule(const RunFacts& r) {
  const EngineFacts& e = r.engine.facts;
  if (e.installed == false) return One(Skipped(kEngineNotInstalled));
  const std::string mode = e.loginModeText.value_or("");
  if (!e.sqlLoginsAllowed) {
    if (e.loginModeText) return One(Skipped("the login mode could not be read", mode));
    return One(NotReached(r.engine, "engine", "the login mode could not be read"));
  }
  if (*e.sqlLoginsAllowed) return One(Passed(mode.empty() ? "mixed" : mode));
  return One(Failed(Verdict::Error, mode.empty() ? "Windows authentication only" : mode,
                    "Windows authentication only: the product logs in with an SQL Server login"));
}

// ---- installation ----

Outcome FolderOutcome(const FolderFacts& f) {
  if (f.found) return Passed(f.path);
  return Failed(Verdict::Error, f.path, f.path.empty() ? "no folder was given" : "the folder does not exist");
}

Outcomes ServerFolderRule(const RunFacts& r) {
  const auto& f = r.installation.facts.server;
  return One(f ? FolderOutcome(*f) : NotReached(r.installation, "installation", ""));
}

Outcomes ClientFolderRule(const RunFacts& r) {
  const auto& f = r.installation.facts.client;
  return One(f ? FolderOutcome(*f) : NotReached(r.installation, "installation", ""));
}

// Why there is no configuration to read; empty when there is one.
std::string NoConfigurationReason(const RunFacts& r) {
  const InstallFacts& i = r.installation.facts;
  if (i.configFound == true) return "";
  if (i.configFound == false) return "DbEngine.ini was not found in the server folder";
  if (i.server && !i.server->found) return "the server folder was not found";
  return NotReached(r.installation, "installation", "").reason;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

Outcomes ConfigRule(const RunFacts& r) {
  const InstallFacts& i = r.installation.facts;
  if (i.configFound == true) return One(Passed(JoinPath(i.server ? i.server->path : "", "DbEngine.ini")));
  if (i.configFound == false) {
    return One(Failed(Verdict::Error, i.server ? i.server->path : "", "DbEngine.ini not found in the server folder"));
  }
  if (i.server && !i.server->found) return One(Skipped("the server folder was not found"));
  return One(NotReached(r.installation, "installation", ""));
}

Outcomes ContentRule(const RunFacts& r, const std::optional<ContentFacts> InstallFacts::*which) {
  const std::optional<ContentFacts>& c = r.installation.facts.*which;
  if (!c) {
    const std::string why = NoConfigurationReason(r);
    if (!why.empty()) return One(Skipped(why));
    return One(NotReached(r.installation, "installation", ""));
  }
  if (c->path.empty()) return One(Failed(Verdict::Error, "", "DbEngine.ini names no folder"));
  if (!c->exists) return One(Failed(Verdict::Error, c->path, "the folder does not exist"));
  if (!c->freeBytes) return One(Passed(c->path));
  const std::int64_t free = MiBOf(*c->freeBytes);
  const std::string observed = c->path + " (" + SizeText(free) + " free on its drive)";
  if (free < kContentDriveFreeWarningMiB) {
    return One(Failed(Verdict::Warning, observed,
                      "its drive has less than " + SizeText(kContentDriveFreeWarningMiB) + " free"));
  }
  return One(Passed(observed));
}

Outcomes MediaControlRule(const RunFacts& r) {
  const InstallFacts& i = r.installation.facts;
  if (!i.mediaControl) {
    if (i.client && !i.client->found) return One(Skipped("the client folder was not found"));
    return One(NotReached(r.installation, "installation", ""));
  }
  switch (*i.mediaControl) {
    case MediaControlState::Registered:
      return One(Passed(i.mediaControlPath.empty() ? "registered" : i.mediaControlPath));
    case MediaControlState::NotRegistered:
      return One(Failed(Verdict::Error, "not registered", "the media control is not registered"));
    case MediaControlState::FileMissing:
      break;
  }
  return One(Failed(Verdict::Error, i.mediaControlPath, "the registered file does not exist"));
}

// ---- databases ----

// Why the database checks had no engine to ask; empty when it was running.
std::string NoEngineReason(const RunFacts& r) {
  const EngineFacts& e = r.engine.facts;
  if (e.installed == false) return kEngineNotInstalled;
  if (e.running == true) return "";
  if (r.engine.state != StageState::Done) return NotReached(r.engine, "engine", "").reason;
  return "the SQL Server engine is not running";
}

Outcomes MasterRule(const RunFacts& r) {
  const auto& m = r.database.facts.master;
  if (!m) return One(NotReached(r.database, "database", NoEngineReason(r)));
  if (m->passed) return One(Passed("connected"));
  return One(Failed(Verdict::Error, "not connected", m->reason.empty() ? "the login to master as SA failed" : m->reason));
}

struct Slot {
  const char* number;
  std::string InstallFacts::*name;
};
const Slot kSlots[] = {{"1", &InstallFacts::dbName1}, {"5", &InstallFacts::dbName5}, {"4", &InstallFacts::dbName4}};

const DatabaseSlotFacts* SlotFacts(const RunFacts& r, const std::string& number) {
  for (const DatabaseSlotFacts& s : r.database.facts.slots) {
    if (s.slot == number) return &s;
  }
  return nullptr;
}

// Why a database's existence was not asked.
std::string ExistsWaitedFor(const RunFacts& r) {
  const auto& m = r.database.facts.master;
  if (!m) return NotReached(r.database, "database", NoEngineReason(r)).reason;
  if (!m->passed) return "the login to master as SA failed";
  return "";
}

// Why a check that needs the database to exist was not made.
std::string NeedsExistenceReason(const RunFacts& r, const DatabaseSlotFacts* s) {
  if (s && s->exists == false) return "the database does not exist";
  if (s && s->exists == true) return "";
  return ExistsWaitedFor(r);
}

// One outcome per named slot, each database once; nothing without a configuration.
Outcomes PerDatabase(const RunFacts& r, Outcome (*check)(const RunFacts&, const DatabaseSlotFacts*)) {
  Outcomes outcomes;
  if (r.installation.facts.configFound != true) return outcomes;
  std::vector<std::string> seen;
  for (const Slot& slot : kSlots) {
    const std::string& name = r.installation.facts.*slot.name;
    if (name.empty()) continue;
    bool repeated = false;
    for (const std::string& s : seen) repeated = repeated || s == name;
    if (repeated) continue;
    seen.push_back(name);
    Outcome o = check(r, SlotFacts(r, slot.number));
    o.subject = name;
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

Outcomes WithoutConfiguration(const RunFacts& r) {
  const std::string why = NoConfigurationReason(r);
  if (why.empty()) return {};
  return One(Skipped(why + ", so the database names are unknown"));
}

Outcome ExistsOutcome(const RunFacts& r, const DatabaseSlotFacts* s) {
  if (!s || !s->exists) return NotReached(r.database, "database", ExistsWaitedFor(r));
  if (*s->exists) return Passed("exists");
  return Failed(Verdict::Error, "missing", "the engine has no database of this name");
}

Outcome ConnectOutcome(const RunFacts& r, const DatabaseSlotFacts* s) {
  if (!s || !s->connect) return NotReached(r.database, "database", NeedsExistenceReason(r, s));
  if (s->connect->passed) return Passed("connected");
  return Failed(Verdict::Error, "not connected",
                s->connect->reason.empty() ? "the connection under the product's login failed" : s->connect->reason);
}

Outcome OwnerOutcome(const RunFacts& r, const DatabaseSlotFacts* s) {
  if (!s || !s->ownedByProduct) return NotReached(r.database, "database", NeedsExistenceReason(r, s));
  if (*s->ownedByProduct) return Passed("owned by the product's login");
  return Failed(Verdict::Error, "owned by another login", "the product's login does not own this database");
}

struct ObjectKindText {
  const char* kind;
  const char* singular;
  const char* plural;
};
const ObjectKindText kObjectKinds[] = {
    {"Func", "function", "functions"}, {"Proc", "procedure", "procedures"}, {"Table", "table", "tables"}};

Outcomes ObjectListRule(const RunFacts& r, const char* kind) {
  const char* singular = "";
  const char* plural = "";
  for (const ObjectKindText& k : kObjectKinds) {
    if (std::string(k.kind) == kind) {
      singular = k.singular;
      plural = k.plural;
    }
  }
  const std::string list = std::string("DBObjects_") + kind + ".txt";
  for (const ObjectListFacts& o : r.database.facts.objects) {
    if (o.kind != kind) continue;
    switch (o.state) {
      case ObjectListState::NoReferenceList:
        return One(Skipped("no reference list " + list + " in the current folder"));
      case ObjectListState::NoConnection:
        return One(Skipped("no connection to the product database"));
      case ObjectListState::QueryFailed:
        return One(Failed(Verdict::Error, "", o.reason.empty() ? "the query for the " + std::string(plural) + " failed" : o.reason));
      case ObjectListState::Compared:
        break;
    }
    if (o.missingCount == 0) return One(Passed("none missing"));
    std::string observed = std::to_string(o.missingCount);
    const std::size_t shown = std::min(o.firstMissing.size(), kMissingObjectsShown);
    for (std::size_t n = 0; n < shown; ++n) observed += (n ? ", " : ": ") + o.firstMissing[n];
    if (shown > 0 && o.missingCount > shown) observed += ", …";
    const bool one = o.missingCount == 1;
    return One(Failed(Verdict::Warning, observed,
                      std::to_string(o.missingCount) + " " + (one ? singular : plural) + " of the database " +
                          (one ? "is" : "are") + " not in " + list));
  }
  std::string why = NoConfigurationReason(r);
  if (why.empty()) why = ExistsWaitedFor(r);
  return One(NotReached(r.database, "database", why));
}

// ---- network and online ----

Outcomes AdminRule(const RunFacts& r) {
  const NetworkFacts& n = r.network.facts;
  if (!n.admin) return One(NotReached(r.network, "network", ""));
  if (!*n.admin) {
    return One(Failed(Verdict::Warning, "not a member of Administrators",
                      "the user is not a member of the Administrators group"));
  }
  if (n.elevated == false) {
    return One(Failed(Verdict::Warning, "member of Administrators, not elevated",
                      "the wizard's process has no administrator rights: UAC keeps them until a program is "
                      "started with \"Run as administrator\""));
  }
  return One(Passed(n.elevated == true ? "member of Administrators, elevated" : "member of Administrators"));
}

Outcomes NetworkRule(const RunFacts& r) {
  const NetworkFacts& n = r.network.facts;
  if (!n.networkPresent) return One(NotReached(r.network, "network", ""));
  if (*n.networkPresent) return One(Passed("present"));
  return One(Failed(Verdict::Error, "no network", "Windows reports no network present"));
}

Outcomes InternetRule(const RunFacts& r) {
  const NetworkFacts& n = r.network.facts;
  if (!n.internet) return One(NotReached(r.network, "network", ""));
  const std::string kind = n.internetKind.empty() ? "" : " (" + n.internetKind + ")";
  if (*n.internet) return One(Passed("connected" + kind));
  return One(Failed(Verdict::Warning, "not connected" + kind, "Windows reports no internet connection"));
}

Outcomes PortsRule(const RunFacts& r) {
  const NetworkFacts& n = r.network.facts;
  if (!n.ports) return One(NotReached(r.network, "network", ""));
  std::string observed;
  for (const PortFacts& p : *n.ports) {
    if (!observed.empty()) observed += ", ";
    observed += std::to_string(p.port) + (p.open ? " Open" : " Close");
  }
  return One(Informed(observed));
}

Outcomes ProxyRule(const RunFacts& r) {
  const NetworkFacts& n = r.network.facts;
  if (!n.proxy) {
    if (n.online && n.online->state == OnlineState::SettingsUnreadable) {
      return One(Skipped("the settings could not be read from the product database: " + n.online->reason));
    }
    return One(NotReached(r.network, "network", r.network.facts.onlineSkippedBecause));
  }
  const ProxyFacts& p = *n.proxy;
  if (!p.useProxy) return One(Informed("direct"));
  std::string observed = p.server + ":" + std::to_string(p.port);
  observed += p.user.empty() ? ", no user" : ", user " + p.user;
  observed += ", authorization " + YesNo(p.useAuthorization);
  return One(Informed(observed));
}

Outcomes OnlineRule(const RunFacts& r) {
  const auto& o = r.network.facts.online;
  if (!o) return One(NotReached(r.network, "network", r.network.facts.onlineSkippedBecause));
  switch (o->state) {
    case OnlineState::Reachable:
      return One(Passed(o->url));
    case OnlineState::Unreachable:
      return One(Failed(Verdict::Error, o->url, o->reason.empty() ? "the service was not reached" : o->reason));
    case OnlineState::NoAddress:
      return One(Skipped("no service address in the product database"));
    case OnlineState::SettingsUnreadable:
      break;
  }
  return One(Skipped("the settings could not be read from the product database: " + o->reason));
}

// The rules, in the order the findings are listed.
const Rule kRules[] = {
    {"system.windows",
     {"Версия Windows", "Windows version"},
     kNoRemedy, kNoRemedy, kNoRemedy, &WindowsRule},
    {"system.drives",
     {"Свободное место на дисках", "Free space on the drives"},
     kNoRemedy, kNoRemedy, kNoRemedy, &DriveListRule},
    {"system.drive.",
     {"Свободное место на диске %s:", "Free space on drive %s:"},
     {"Освободите место на диске %s: удалите ненужные файлы, очистите корзину и временные папки "
      "(Свойства диска → Очистка диска). Без места базы данных SQL Server и их журналы не могут расти, "
      "и «Люмаро» перестаёт сохранять данные.",
      "Free space on drive %s: delete files no longer needed, empty the Recycle Bin and the temporary "
      "folders (drive Properties → Disk Cleanup). Without room the SQL Server databases and their logs "
      "cannot grow, and Lumaro stops saving data."},
     {"На диске %s мало места: освободите его заранее (ненужные файлы, корзина, Свойства диска → "
      "Очистка диска), чтобы базы данных и журналы SQL Server могли расти.",
      "Drive %s is running short of space: free some in good time (files no longer needed, the Recycle "
      "Bin, drive Properties → Disk Cleanup) so that the databases and SQL Server's logs can grow."},
     {"Размер диска %s не прочитан: проверьте диск (Свойства диска → Сервис → Выполнить проверку) и "
      "запустите мастер снова.",
      "The size of drive %s could not be read: check the drive (drive Properties → Tools → Check now) "
      "and run the wizard again."},
     &DriveRules},
    {"engine.installed",
     {"SQL Server (MSDE) установлен", "SQL Server (MSDE) is installed"},
     {"Установите SQL Server 2000 или MSDE с дистрибутива «Люмаро» (экземпляр по умолчанию, MSSQLSERVER) и "
      "запустите мастер снова.",
      "Install SQL Server 2000 or MSDE from the Lumaro distribution (the default instance, MSSQLSERVER) "
      "and run the wizard again."},
     kNoRemedy, kNoRemedy, &EngineInstalledRule},
    {"engine.running",
     {"Служба SQL Server запущена", "The SQL Server service is running"},
     {"Запустите службу MSSQLSERVER: Панель управления → Администрирование → Службы → MSSQLSERVER → "
      "Запустить (или в командной строке: net start MSSQLSERVER). Если служба не запускается, причину "
      "назовёт журнал событий Windows (раздел «Приложение»).",
      "Start the MSSQLSERVER service: Control Panel → Administrative Tools → Services → MSSQLSERVER → "
      "Start (or at a command prompt: net start MSSQLSERVER). If it does not start, the Windows event "
      "log (Application) says why."},
     kNoRemedy, kNoRemedy, &EngineRunningRule},
    {"engine.autostart",
     {"Служба SQL Server запускается автоматически", "The SQL Server service starts automatically"},
     kNoRemedy,
     {"В свойствах службы MSSQLSERVER (Панель управления → Администрирование → Службы) задайте тип "
      "запуска «Авто»: иначе после перезагрузки «Люмаро» не найдёт свои базы данных.",
      "In the properties of the MSSQLSERVER service (Control Panel → Administrative Tools → Services) "
      "set the startup type to Automatic: otherwise Lumaro finds no databases after a restart."},
     kNoRemedy, &EngineAutoStartRule},
    {"engine.login_mode",
     {"SQL Server принимает логины SQL Server", "SQL Server accepts SQL Server logins"},
     {"«Люмаро» входит под логином SQL Server: переключите SQL Server в смешанный режим проверки "
      "подлинности (SQL Server и Windows). В Enterprise Manager: свойства сервера → «Безопасность» → "
      "«SQL Server и Windows». Без Enterprise Manager (MSDE): в реестре, в разделе "
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer, задайте параметру LoginMode "
      "(DWORD) значение 2. Затем перезапустите службу MSSQLSERVER.",
      "Lumaro logs in with an SQL Server login: switch SQL Server to mixed authentication (SQL Server and "
      "Windows). In Enterprise Manager: server Properties → Security → \"SQL Server and Windows\". "
      "Without Enterprise Manager (MSDE): in the registry, under "
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer, set the value LoginMode "
      "(DWORD) to 2. Then restart the MSSQLSERVER service."},
     kNoRemedy,
     {"Устраните причину выше и запустите мастер снова; если режим входа так и не прочитан, проверьте в "
      "Enterprise Manager (свойства сервера → «Безопасность»), что выбран режим «SQL Server и Windows».",
      "Deal with the reason above and run the wizard again; if the login mode still cannot be read, check "
      "in Enterprise Manager (server Properties → Security) that \"SQL Server and Windows\" is selected."},
     &EngineLoginModeRule},
    {"install.server_folder",
     {"Папка сервера «Люмаро»", "Lumaro server folder"},
     {"Укажите на странице 3 папку, в которую установлен сервер «Люмаро» (в ней лежит DbEngine.ini), и "
      "запустите мастер снова. Если сервер не установлен, установите его.",
      "On page 3 give the folder the Lumaro server is installed in (the one holding DbEngine.ini) and run "
      "the wizard again. If the server is not installed, install it."},
     kNoRemedy, kNoRemedy, &ServerFolderRule},
    {"install.client_folder",
     {"Папка клиента «Люмаро»", "Lumaro client folder"},
     {"Укажите на странице 3 папку, в которую установлен клиент «Люмаро», и запустите мастер снова. Если "
      "клиент не установлен, установите его.",
      "On page 3 give the folder the Lumaro client is installed in and run the wizard again. If the "
      "client is not installed, install it."},
     kNoRemedy, kNoRemedy, &ClientFolderRule},
    {"install.config",
     {"Файл настроек DbEngine.ini", "Configuration file DbEngine.ini"},
     {"В папке сервера нет DbEngine.ini: проверьте, что на странице 3 указана папка сервера «Люмаро», а не "
      "клиента; если файла нет и там, переустановите сервер «Люмаро».",
      "The server folder has no DbEngine.ini: check that page 3 names the Lumaro server folder, not the "
      "client's; if the file is missing there too, reinstall the Lumaro server."},
     kNoRemedy, kNoRemedy, &ConfigRule},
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
     kNoRemedy, [](const RunFacts& r) { return ContentRule(r, &InstallFacts::tavContent); }},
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
     kNoRemedy, [](const RunFacts& r) { return ContentRule(r, &InstallFacts::schoolContent); }},
    {"install.media_control",
     {"Компонент воспроизведения axTavMedia зарегистрирован", "The media control axTavMedia is registered"},
     {"Переустановите клиент «Люмаро» от имени администратора: установка копирует и регистрирует компонент.",
      "Reinstall the Lumaro client as an administrator: its setup copies and registers the control."},
     kNoRemedy, kNoRemedy, &MediaControlRule},
    {"db.master",
     {"Вход в SQL Server как SA (база master)", "Login to SQL Server as SA (master database)"},
     {"Проверьте пароль SA (его спрашивает страница 4), что SQL Server в смешанном режиме проверки "
      "подлинности и что сервер, названный в DbEngine.ini, доступен с этого компьютера. Причина выше — "
      "текст драйвера.",
      "Check the SA password (page 4 asks for it), that SQL Server runs in mixed authentication mode and "
      "that the server DbEngine.ini names can be reached from this machine. The reason above is the "
      "driver's text."},
     kNoRemedy, kNoRemedy, &MasterRule},
    {"db.exists.",
     {"База данных %s существует", "Database %s exists"},
     {"На сервере нет базы данных %s, названной в DbEngine.ini: восстановите её из резервной копии или "
      "установите заново с дистрибутива «Люмаро»; если имя в DbEngine.ini неверно, исправьте его.",
      "The server has no database %s, which DbEngine.ini names: restore it from a backup or install it "
      "again from the Lumaro distribution; if the name in DbEngine.ini is wrong, correct it."},
     kNoRemedy, kNoRemedy, [](const RunFacts& r) { return PerDatabase(r, &ExistsOutcome); }},
    {"db.exists",
     {"Базы данных «Люмаро» существуют", "The Lumaro databases exist"},
     kNoRemedy, kNoRemedy, kNoRemedy, &WithoutConfiguration},
    {"db.connect.",
     {"Подключение к базе %s под логином Lumaro", "Connection to %s under the Lumaro login"},
     {"«Люмаро» не может открыть базу %s под своим логином. Проверьте в Enterprise Manager, что логин "
      "Lumaro существует и не отключён; если базу восстановили с другого сервера, свяжите её пользователя "
      "с логином: USE [%s]; EXEC sp_change_users_login 'Auto_Fix', 'Lumaro'. Причина выше — текст "
      "драйвера.",
      "Lumaro cannot open database %s under its login. Check in Enterprise Manager that the Lumaro login "
      "exists and is enabled; if the database was restored from another server, relink its user to the "
      "login: USE [%s]; EXEC sp_change_users_login 'Auto_Fix', 'Lumaro'. The reason above is the "
      "driver's text."},
     kNoRemedy, kNoRemedy, [](const RunFacts& r) { return PerDatabase(r, &ConnectOutcome); }},
    {"db.connect",
     {"Подключение к базам «Люмаро»", "Connections to the Lumaro databases"},
     kNoRemedy, kNoRemedy, kNoRemedy, &WithoutConfiguration},
    {"db.owner.",
     {"Владелец базы %s — логин Lumaro", "Database %s is owned by the Lumaro login"},
     {"Сделайте логин Lumaro владельцем базы: в Query Analyzer под SA выполните "
      "USE [%s]; EXEC sp_changedbowner 'Lumaro'.",
      "Make the Lumaro login the database's owner: in Query Analyzer, as SA, run "
      "USE [%s]; EXEC sp_changedbowner 'Lumaro'."},
     kNoRemedy, kNoRemedy, [](const RunFacts& r) { return PerDatabase(r, &OwnerOutcome); }},
    {"db.owner",
     {"Владелец баз «Люмаро»", "Owner of the Lumaro databases"},
     kNoRemedy, kNoRemedy, kNoRemedy, &WithoutConfiguration},
    {"db.objects.func",
     {"Функции базы «Люмаро» по списку DBObjects_Func.txt", "Lumaro database functions against DBObjects_Func.txt"},
     {"Список функций не прочитан (причина выше — текст драйвера): проверьте базу под SA командой "
      "DBCC CHECKDB и запустите мастер снова.",
      "The list of functions could not be read (the reason above is the driver's text): check the "
      "database as SA with DBCC CHECKDB and run the wizard again."},
     {"В базе есть функции, которых нет в эталонном списке: обычно база другой версии, чем программа. "
      "Обновите базу и программу до одной версии установкой «Люмаро»; если версии совпадают, пришлите "
      "отчёт в поддержку.",
      "The database has functions the reference list lacks: usually the database is of another version "
      "than the program. Bring both to one version with the Lumaro setup; if the versions match, send "
      "the report to support."},
     {"Положите списки DBObjects_Func.txt, DBObjects_Proc.txt и DBObjects_Table.txt рядом с "
      "LMRTSWizard.exe (или устраните причину выше) и запустите мастер снова.",
      "Put the lists DBObjects_Func.txt, DBObjects_Proc.txt and DBObjects_Table.txt beside "
      "LMRTSWizard.exe (or deal with the reason above) and run the wizard again."},
     [](const RunFacts& r) { return ObjectListRule(r, "Func"); }},
    {"db.objects.proc",
     {"Процедуры базы «Люмаро» по списку DBObjects_Proc.txt", "Lumaro database procedures against DBObjects_Proc.txt"},
     {"Список процедур не прочитан (причина выше — текст драйвера): проверьте базу под SA командой "
      "DBCC CHECKDB и запустите мастер снова.",
      "The list of procedures could not be read (the reason above is the driver's text): check the "
      "database as SA with DBCC CHECKDB and run the wizard again."},
     {"В базе есть процедуры, которых нет в эталонном списке: обычно база другой версии, чем программа. "
      "Обновите базу и программу до одной версии установкой «Люмаро»; если версии совпадают, пришлите "
      "отчёт в поддержку.",
      "The database has procedures the reference list lacks: usually the database is of another version "
      "than the program. Bring both to one version with the Lumaro setup; if the versions match, send "
      "the report to support."},
     {"Положите списки DBObjects_Func.txt, DBObjects_Proc.txt и DBObjects_Table.txt рядом с "
      "LMRTSWizard.exe (или устраните причину выше) и запустите мастер снова.",
      "Put the lists DBObjects_Func.txt, DBObjects_Proc.txt and DBObjects_Table.txt beside "
      "LMRTSWizard.exe (or deal with the reason above) and run the wizard again."},
     [](const RunFacts& r) { return ObjectListRule(r, "Proc"); }},
    {"db.objects.table",
     {"Таблицы базы «Люмаро» по списку DBObjects_Table.txt", "Lumaro database tables against DBObjects_Table.txt"},
     {"Список таблиц не прочитан (причина выше — текст драйвера): проверьте базу под SA командой "
      "DBCC CHECKDB и запустите мастер снова.",
      "The list of tables could not be read (the reason above is the driver's text): check the database "
      "as SA with DBCC CHECKDB and run the wizard again."},
     {"В базе есть таблицы, которых нет в эталонном списке: обычно база другой версии, чем программа. "
      "Обновите базу и программу до одной версии установкой «Люмаро»; если версии совпадают, пришлите "
      "отчёт в поддержку.",
      "The database has tables the reference list lacks: usually the database is of another version than "
      "the program. Bring both to one version with the Lumaro setup; if the versions match, send the "
      "report to support."},
     {"Положите списки DBObjects_Func.txt, DBObjects_Proc.txt и DBObjects_Table.txt рядом с "
      "LMRTSWizard.exe (или устраните причину выше) и запустите мастер снова.",
      "Put the lists DBObjects_Func.txt, DBObjects_Proc.txt and DBObjects_Table.txt beside "
      "LMRTSWizard.exe (or deal with the reason above) and run the wizard again."},
     [](const RunFacts& r) { return ObjectListRule(r, "Table"); }},
    {"net.admin",
     {"Права администратора", "Administrator rights"},
     kNoRemedy,
     {"Запускайте мастер и установку «Люмаро» под учётной записью из группы «Администраторы», а в Windows "
      "Vista и новее — через «Запуск от имени администратора» (правая кнопка мыши на файле).",
      "Run the wizard and the Lumaro setup under an account in the Administrators group, and on Windows "
      "Vista and later through \"Run as administrator\" (right-click the file)."},
     kNoRemedy, &AdminRule},
    {"net.network",
     {"Сеть", "Network"},
     {"Windows не видит ни одной сети: проверьте сетевой кабель или Wi-Fi и что сетевой адаптер включён "
      "(Панель управления → Сетевые подключения).",
      "Windows sees no network at all: check the network cable or Wi-Fi and that the network adapter is "
      "enabled (Control Panel → Network Connections)."},
     kNoRemedy, kNoRemedy, &NetworkRule},
    {"net.internet",
     {"Подключение к интернету", "Internet connection"},
     kNoRemedy,
     {"Windows не видит подключения к интернету, и онлайн-сервис «Люмаро» будет недоступен. Откройте любой "
      "сайт в браузере; если в школе интернет идёт через прокси, проверьте его настройки в «Люмаро».",
      "Windows sees no internet connection, so the Lumaro online service cannot be reached. Open any web "
      "site in a browser; if the school reaches the internet through a proxy, check its settings in "
      "Lumaro."},
     kNoRemedy, &InternetRule},
    {"net.ports",
     {"Локальные порты «Люмаро»", "Lumaro local ports"},
     kNoRemedy, kNoRemedy, kNoRemedy, &PortsRule},
    {"net.proxy",
     {"Прокси-сервер в настройках «Люмаро»", "Proxy in the Lumaro settings"},
     kNoRemedy, kNoRemedy, kNoRemedy, &ProxyRule},
    {"online.service",
     {"Онлайн-сервис «Люмаро» доступен", "The Lumaro online service can be reached"},
     {"Проверьте подключение к интернету и настройки прокси в «Люмаро» (адрес, порт, пользователь и пароль). "
      "По причине выше: 407 — прокси не принял учётные данные; 404 — в базе «Люмаро» неверный адрес "
      "сервиса; «no answer» или «refused» — соединение не пропускает брандмауэр или прокси.",
      "Check the internet connection and the proxy settings in Lumaro (address, port, user and password). "
      "From the reason above: 407 - the proxy refused the credentials; 404 - the Lumaro database holds a "
      "wrong service address; \"no answer\" or \"refused\" - a firewall or the proxy lets no connection "
      "through."},
     kNoRemedy, kNoRemedy, &OnlineRule},
};

std::string WithSubject(const std::string& text, const std::string& subject) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "%s") == 0) {
      out += subject;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

LocalizedText WithSubject(const LocalizedText& text, const std::string& subject) {
  return {WithSubject(text.ru, subject), WithSubject(text.en, subject)};
}

const LocalizedText& RemedyFor(const Rule& rule, Verdict verdict) {
  switch (verdict) {
    case Verdict::Error:
      return rule.errorRemedy;
    case Verdict::Warning:
      return rule.warningRemedy;
    case Verdict::NotChecked:
      return rule.notCheckedRemedy.en.empty() ? kGeneralNotCheckedRemedy : rule.notCheckedRemedy;
    case Verdict::Ok:
    case Verdict::Info:
      break;
  }
  return kNoRemedy;
}

}  // namespace

std::vector<Finding> EvaluateFindings(const RunFacts& run) {
  std::vector<Finding> findings;
  for (const Rule& rule : kRules) {
    for (Outcome& o : rule.evaluate(run)) {
      Finding f;
      f.id = rule.id;
      if (f.id.back() == '.') f.id += o.subject;
      f.verdict = o.verdict;
      f.title = WithSubject(rule.title, o.subject);
      f.observed = std::move(o.observed);
      f.reason = std::move(o.reason);
      f.remedy = WithSubject(RemedyFor(rule, o.verdict), o.subject);
      findings.push_back(std::move(f));
    }
  }
  return findings;
}

}  // namespace lmr
