// The engine's and the databases' health: how other computers reach the
// engine on this machine, its version, and each product database's state,
// size against its edition's limit, backups and log.
#include "findings/rule_table.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace lmr::rules {
namespace {

// Where this area's findings draw their lines. The support guides state the
// same numbers (tests/release/check-guides.sh reads them here).
constexpr int kSql2000Sp3Build = 760;   // 8.00.760: SP3 and SP3a, the first with the Slammer fix in a service pack
// Builds of major version 8 at or above this pass engine.version. The SP3 build above it only
// chooses which warning text is used below it.
constexpr int kSql2000Sp4Build = 2039;  // 8.00.2039: SP4
// Data limits in MiB, matched against the edition text by SizeLimitMiB. An edition that matches
// none of them gets no size limit, and its size is only reported.
constexpr std::int64_t kDesktopEngineLimitMiB = 2048;   // MSDE / Desktop Engine: 2 GB of data per database
constexpr std::int64_t kExpress2005LimitMiB = 4096;     // Express 2005 and 2008: 4 GB
constexpr std::int64_t kExpress2008R2LimitMiB = 10240;  // Express 2008 R2 and later: 10 GB
// Percent of the limit: below 80 passes, from 80 up to 94 warns, and 95 or more is an Error.
constexpr int kSizeErrorPercent = 95;
constexpr int kSizeWarningPercent = 80;
// Age of the full backup in days: 7 or more warns and 30 or more is an Error. The log backup's age
// matters only once a FULL-recovery log has outgrown the data.
constexpr int kFullBackupErrorDays = 30;
constexpr int kBackupWarningDays = 7;
constexpr int kLogBackupWarningDays = 7;

// SQL Server stores data in 8 KiB pages, so pages times 8 divided by 1024 gives MiB: 262144 pages
// is 2048 MiB.
constexpr std::int64_t kPageKiB = 8;

// The engine's tools differ by generation: SQL Server 2000 / MSDE, or 2005 and later.
enum class Generation { Sql2000, Later };

// The three numbers of a product version, each zero until ParseVersion fills it.
struct Version {
  int major = 0;
  int minor = 0;
  int build = 0;
};

// "8.00.2039" → 8, 0, 2039; none when it does not read so.
std::optional<Version> ParseVersion(const std::string& text) {
  // Reads three non-negative decimal numbers joined by dots from the start of the text, and
  // ignores anything after the third. So "10.50.1600.1" gives 10, 50, 1600, while "8.00" or
  // "8.x.1" give none. strtol skips leading white space, and a negative part is refused.
  Version v;
  const char* p = text.c_str();
  int* parts[] = {&v.major, &v.minor, &v.build};
  for (std::size_t n = 0; n < 3; ++n) {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p || value < 0) return std::nullopt;
    *parts[n] = static_cast<int>(value);
    if (n < 2) {
      if (*end != '.') return std::nullopt;
      p = end + 1;
    }
  }
  return v;
}

// Null both when the version was never asked and when the query failed, so callers treat the two
// cases alike.
const ServerVersionFacts* VersionFacts(const RunFacts& r) {
  const auto& v = r.database.facts.version;
  return v && v->value ? &*v->value : nullptr;
}

// SQL Server 2000 unless the engine said it is later (the registry's keys
// tell for the engine on this machine).
Generation GenerationOf(const RunFacts& r) {
  // A parsed answer from the engine wins: major 8 or below is SQL Server 2000, so "9.00.1399"
  // counts as Later. Without one, the registry's sql2000 flag decides, and when there are no
  // network facts at all the engine counts as SQL Server 2000.
  if (const ServerVersionFacts* v = VersionFacts(r)) {
    const std::optional<Version> parsed = ParseVersion(v->productVersion);
    if (parsed) return parsed->major <= 8 ? Generation::Sql2000 : Generation::Later;
  }
  const auto& network = r.database.facts.engineNetwork;
  return network && !network->sql2000 ? Generation::Later : Generation::Sql2000;
}

// Folds only ASCII capitals to lower case, so the word must be given in lower case, as every
// caller here does.
bool Contains(const std::string& text, const char* word) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find(word) != std::string::npos;
}

// The edition's limit on a database's data; none for an edition without one.
std::optional<std::int64_t> SizeLimitMiB(const ServerVersionFacts& v) {
  // Desktop Engine or MSDE gets 2 GB whatever the version. Express needs a version that parses:
  // 10.50 or later, including any major above 10, gets 10 GB, and anything older gets 4 GB.
  // Example: Express "10.50.1600" gives 10240 MiB and "10.00.1600" gives 4096. Any other edition
  // has no limit.
  const std::optional<Version> parsed = ParseVersion(v.productVersion);
  if (Contains(v.edition, "desktop engine") || Contains(v.edition, "msde")) return kDesktopEngineLimitMiB;
  if (!Contains(v.edition, "express") || !parsed) return std::nullopt;
  const bool r2OrLater = parsed->major > 10 || (parsed->major == 10 && parsed->minor >= 50);
  return r2OrLater ? kExpress2008R2LimitMiB : kExpress2005LimitMiB;
}

// With no fixed port, 1433, SQL Server's default port, is used in the remedy and firewall texts.
std::string PortText(const std::optional<std::uint16_t>& port) {
  return port ? std::to_string(*port) : std::string("1433");
}

// Why the engine on this machine was not looked at.
Outcome LocalEngineNotReached(const RunFacts& r) {
  // Databases on another computer are skipped with that computer's name instead of being left
  // unreached; otherwise the reason is the missing configuration.
  const DatabaseFacts& d = r.database.facts;
  if (!d.otherComputer.empty()) {
    return Skipped("the databases are on " + d.otherComputer +
                   ", not on this computer: run the wizard there to check its engine");
  }
  return NotReached(r.database, "database", NoConfigurationReason(r));
}

// ---- engine.network

LocalizedText NetworkRemedy(Generation g, const EngineNetworkFacts& n) {
  // SQL Server 2000 is fixed in the Server Network Utility, with the port named; later engines are
  // fixed in Configuration Manager, by instance name.
  const std::string port = PortText(n.tcpPort);
  if (g == Generation::Sql2000) {
    return {
        "Включите TCP/IP в Server Network Utility (svrnetcn.exe в папке Binn сервера): вкладка «General» → "
        "TCP/IP → Enable, порт " +
            port +
            ". Затем перезапустите службу: net stop MSSQLSERVER && net start "
            "MSSQLSERVER.",
        "Enable TCP/IP in the Server Network Utility (svrnetcn.exe in the engine's Binn folder): General → "
        "TCP/IP → Enable, port " +
            port +
            ". Then restart the service: net stop MSSQLSERVER && net start "
            "MSSQLSERVER."};
  }
  return {"Включите TCP/IP в SQL Server Configuration Manager: «Сетевая конфигурация SQL Server» → «Протоколы для " +
              n.instance + "» → TCP/IP → «Включено», затем перезапустите службу SQL Server (" + n.instance + ").",
          "Enable TCP/IP in SQL Server Configuration Manager: SQL Server Network Configuration → Protocols for " +
              n.instance + " → TCP/IP → Enabled, then restart the SQL Server (" + n.instance + ") service."};
}

// No network facts means the local engine was not looked at, and an instance missing from the
// registry is skipped. The observed text names the instance, the TCP state, the port and, for SQL
// Server 2000, the protocol list, e.g. "MSSQLSERVER: TCP/IP off". TCP on passes whatever the port;
// TCP off is a Warning with a remedy chosen by generation.
Outcomes NetworkRule(const RunFacts& r) {
  const auto& n = r.database.facts.engineNetwork;
  if (!n) return One(LocalEngineNotReached(r));
  if (!n->registered) {
    return One(Skipped("the registry holds no network settings of the instance " + n->instance));
  }
  std::string protocols;
  for (const std::string& p : n->protocols) protocols += (protocols.empty() ? "" : ", ") + p;
  std::string observed = n->instance + ": TCP/IP " + (n->tcpEnabled ? "on" : "off");
  if (n->tcpEnabled) observed += n->tcpPort ? ", port " + std::to_string(*n->tcpPort) : ", dynamic port";
  if (n->sql2000) observed += "; protocols: " + (protocols.empty() ? std::string("none") : protocols);
  if (n->tcpEnabled) return One(Passed(observed));
  Outcome o = Failed(Verdict::Warning, observed,
                     "the engine accepts no TCP/IP connections: other computers cannot connect to it");
  o.remedy = NetworkRemedy(GenerationOf(r), *n);
  return One(o);
}

// ---- engine.firewall

LocalizedText FirewallRemedy(FirewallPolicyKind kind, const std::string& port, const std::string& program,
                             bool exceptionsRefused) {
  // The sentence about exceptions is added in both languages only when some profile that is on
  // refuses exceptions.
  const std::string exceptionsRu =
      exceptionsRefused ? " Снимите флажок «Не разрешать исключения» в настройках брандмауэра Windows." : "";
  const std::string exceptionsEn =
      exceptionsRefused ? " Clear \"Don't allow exceptions\" in the Windows Firewall settings." : "";
  // The Xp kind gets the older netsh firewall command and, when the engine's program path is
  // known, the choice of allowing that program. Any other kind gets a single netsh advfirewall
  // inbound rule on the port.
  if (kind == FirewallPolicyKind::Xp) {
    const std::string command = "netsh firewall add portopening protocol=TCP port=" + port + " name=\"SQL Server\"";
    const std::string orProgram = program.empty() ? ""
                                                  : " (или программу: netsh firewall add allowedprogram program=\"" +
                                                        program + "\" name=\"SQL Server\")";
    const std::string orProgramEn = program.empty() ? ""
                                                    : " (or the program: netsh firewall add allowedprogram program=\"" +
                                                          program + "\" name=\"SQL Server\")";
    return {"Разрешите порт SQL Server в брандмауэре Windows, в командной строке администратора: " + command +
                orProgram + "." + exceptionsRu,
            "Allow SQL Server's port in Windows Firewall, at an administrator's command prompt: " + command +
                orProgramEn + "." + exceptionsEn};
  }
  const std::string command =
      "netsh advfirewall firewall add rule name=\"SQL Server\" dir=in action=allow "
      "protocol=TCP localport=" +
      port;
  return {"Разрешите порт SQL Server в брандмауэре Windows, в командной строке администратора: " + command + "." +
              exceptionsRu,
          "Allow SQL Server's port in Windows Firewall, at an administrator's command prompt: " + command + "." +
              exceptionsEn};
}

// Needs both the firewall facts and the engine's network facts, the latter for the port. Finding
// no firewall settings only informs, and no profile switched on passes.
Outcomes FirewallCheck(const RunFacts& r) {
  const DatabaseFacts& d = r.database.facts;
  if (!d.firewall || !d.engineNetwork) return One(LocalEngineNotReached(r));
  const FirewallFacts& f = *d.firewall;
  if (!f.found) return One(Informed("no Windows Firewall settings in the registry"));
  if (f.onProfiles.empty()) return One(Passed("off"));
  const std::string port = PortText(d.engineNetwork->tcpPort);
  std::string closed;
  std::string open;
  bool exceptionsRefused = false;
  // A profile lets the engine in only when it allows exceptions and either the port or the program
  // is allowed, so a profile that refuses exceptions always lands in closed. Example: profile P
  // allows the port and profile Q refuses exceptions, giving "on (Q); port 1433 closed" with the
  // no-exceptions reason.
  for (const FirewallProfileFacts& p : f.onProfiles) {
    const bool in = p.exceptionsAllowed && (p.portOpen || p.programAllowed);
    exceptionsRefused = exceptionsRefused || !p.exceptionsAllowed;
    std::string& list = in ? open : closed;
    list += (list.empty() ? "" : ", ") + p.name;
  }
  // One closed profile fails the whole check, even when the others let the engine in.
  if (closed.empty()) return One(Passed("on (" + open + "); the engine's port " + port + " or program allowed in"));
  Outcome o = Failed(Verdict::Warning, "on (" + closed + "); port " + port + " closed",
                     exceptionsRefused ? "the firewall is on and allows no exceptions: other computers cannot "
                                         "connect to the engine"
                                       : "the firewall is on and lets neither the engine's port " + port +
                                             " nor its program in: other computers cannot connect to it");
  o.remedy = FirewallRemedy(f.kind, port, d.engineNetwork->program, exceptionsRefused);
  return One(o);
}

// ---- engine.version

// Why the engine was not asked as SA.
std::string NotAskedReason(const RunFacts& r) {
  // A failed SA login is named before the engine's state. Otherwise the reason is NoEngineReason,
  // which is empty when the engine runs.
  const auto& m = r.database.facts.master;
  if (m && !m->passed) return "the login to master as SA failed";
  return NoEngineReason(r);
}

// Only a parsed SQL Server 2000 version (major 8) below build 2039 fails. A version that does not
// parse, or any other major, passes with its text shown. Example: 8.00.534 is below 760 and gets
// the Slammer text, 8.00.760 gets the SP4-only text, and 8.00.2039 passes.
Outcomes VersionRule(const RunFacts& r) {
  const auto& answer = r.database.facts.version;
  if (!answer) return One(NotReached(r.database, "database", NotAskedReason(r)));
  if (!answer->value) return One(Skipped("the engine did not say its version: " + answer->error));
  const ServerVersionFacts& v = *answer->value;
  const std::string observed = v.productVersion + " " + v.productLevel + ", " + v.edition;
  const std::optional<Version> parsed = ParseVersion(v.productVersion);
  if (!parsed || parsed->major != 8 || parsed->build >= kSql2000Sp4Build) return One(Passed(observed));
  Outcome o =
      Failed(Verdict::Warning, observed,
             parsed->build < kSql2000Sp3Build ? "SQL Server 2000 below SP3a: exposed to the Slammer worm, and below SP4"
                                              : "SQL Server 2000 below SP4, the last service pack");
  // The remedy is set on the outcome itself, because every remedy text in this area's rule table
  // is kNoRemedy.
  o.remedy = LocalizedText{
      "Установите SQL Server 2000 Service Pack 4 (для MSDE — пакет SQL2000.MSDE-KB884525-SP4-x86, для SQL Server "
      "2000 — SQL2000-KB884525-SP4-x86) и перезапустите службу MSSQLSERVER. До установки закройте порт UDP 1434 "
      "от интернета.",
      "Install SQL Server 2000 Service Pack 4 (for MSDE the package SQL2000.MSDE-KB884525-SP4-x86, for SQL Server "
      "2000 SQL2000-KB884525-SP4-x86) and restart the MSSQLSERVER service. Until then keep UDP port 1434 closed "
      "to the internet."};
  return One(o);
}

// ---- db.state, db.size, db.backup, db.log: one finding per configured database

const DatabaseHealthFacts* HealthOf(const RunFacts& r, const std::string& name) {
  // The first health entry with exactly this name, or null when the stage asked nothing about it.
  for (const DatabaseHealthFacts& h : r.database.facts.health) {
    if (h.name == name) return &h;
  }
  return nullptr;
}

// Why a database's health was not asked.
Outcome HealthNotReached(const RunFacts& r, const std::string& name) {
  // A database the slot facts show as missing is skipped. When the SA login passed, the reason
  // passed to NotReached is empty; otherwise it says why the engine was not asked.
  for (const DatabaseSlotFacts& s : r.database.facts.slots) {
    if (s.name == name && s.exists == false) return Skipped("the database does not exist");
  }
  const auto& m = r.database.facts.master;
  return NotReached(r.database, "database", m && m->passed ? "" : NotAskedReason(r));
}

// One outcome per database the configuration names, each once; one without
// a subject when there is no configuration (its id is the rule's without the dot).
Outcomes PerDatabase(const RunFacts& r, Outcome (*check)(const RunFacts&, const DatabaseHealthFacts&)) {
  // Uses the same slot order (1, 5, 4) and the same removal of repeated names as the slot-based
  // PerDatabase in rules_database.cpp, but works from health facts. A database with none gets
  // HealthNotReached without the check being called, so a check always receives facts.
  const InstallFacts& in = r.installation.facts;
  Outcomes outcomes;
  if (in.configFound != true) return outcomes;
  std::vector<std::string> seen;
  for (const std::string* name : {&in.dbName1, &in.dbName5, &in.dbName4}) {
    if (name->empty()) continue;
    bool repeated = false;
    for (const std::string& s : seen) repeated = repeated || s == *name;
    if (repeated) continue;
    seen.push_back(*name);
    const DatabaseHealthFacts* h = HealthOf(r, *name);
    Outcome o = h ? check(r, *h) : HealthNotReached(r, *name);
    o.subject = *name;
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

// The tool that runs a statement as SA, by generation.
std::string QueryTool(Generation g) {
  // Named inside the remedies, so that they point at the tool that belongs to the engine's
  // generation.
  return g == Generation::Sql2000 ? "Query Analyzer (MSDE: osql -E)" : "Management Studio (sqlcmd -E)";
}

// What brings a database back, by its state.
LocalizedText StateRemedy(const std::string& state, const std::string& tool) {
  // Each text keeps [%s] where the database's name belongs, like the rule tables' remedies.
  // OFFLINE and the two in-progress states get their own steps; any other state gets the advice to
  // restore the database or check it.
  if (state == "OFFLINE") {
    return {"Верните базу в сеть: в " + tool + " под SA выполните ALTER DATABASE [%s] SET ONLINE.",
            "Bring the database back online: in " + tool + " as SA run ALTER DATABASE [%s] SET ONLINE."};
  }
  if (state == "RECOVERING" || state == "RESTORING") {
    return {
        "Дождитесь конца восстановления базы и запустите мастер снова; если оно не кончается, причину "
        "назовёт журнал ошибок SQL Server (ERRORLOG в папке LOG сервера).",
        "Wait for the database's recovery to end and run the wizard again; if it does not end, SQL "
        "Server's error log (ERRORLOG in the engine's LOG folder) names the cause."};
  }
  return {
      "Причину назовёт журнал ошибок SQL Server (ERRORLOG в папке LOG сервера). Восстановите базу из "
      "последней полной копии: в " +
          tool +
          " под SA выполните RESTORE DATABASE [%s] FROM DISK = "
          "N'…\\%s.bak' WITH REPLACE. Без копии проверьте базу командой DBCC CHECKDB ([%s]) и обратитесь в "
          "поддержку «Люмаро».",
      "SQL Server's error log (ERRORLOG in the engine's LOG folder) names the cause. Restore the database "
      "from its last full backup: in " +
          tool +
          " as SA run RESTORE DATABASE [%s] FROM DISK = "
          "N'…\\%s.bak' WITH REPLACE. Without a backup, check it with DBCC CHECKDB ([%s]) and contact Lumaro "
          "support."};
}

Outcome StateOutcome(const RunFacts& r, const DatabaseHealthFacts& h) {
  // No status fact means not asked, and a status without a value means the query failed, with its
  // error shown. Only ONLINE passes; every other state is an Error, and an empty state is shown as
  // unknown.
  if (!h.status) return HealthNotReached(r, h.name);
  if (!h.status->value) return Skipped("the state query failed: " + h.status->error);
  const std::string& state = h.status->value->status;
  if (state == "ONLINE") return Passed(state);
  Outcome o =
      Failed(Verdict::Error, state.empty() ? "unknown" : state, "the database is not online: Lumaro cannot open it");
  o.remedy = StateRemedy(state, QueryTool(GenerationOf(r)));
  return o;
}

Outcome SizeOutcome(const RunFacts& r, const DatabaseHealthFacts& h) {
  if (!h.files) return HealthNotReached(r, h.name);
  if (!h.files->value) return Skipped("the file query failed: " + h.files->error);
  // Integer division truncates to whole MiB: 235930 pages is 1843 MiB.
  const std::int64_t dataMiB = h.files->value->dataPages * kPageKiB / 1024;
  const std::int64_t logMiB = h.files->value->logPages * kPageKiB / 1024;
  const std::string log = "; log " + SizeText(logMiB);
  const ServerVersionFacts* v = VersionFacts(r);
  const std::optional<std::int64_t> limit = v ? SizeLimitMiB(*v) : std::nullopt;
  // Without a known limit (the version was not read, or the edition has none) the size is only
  // reported; the edition is named when the version was read.
  if (!limit) {
    return Informed("data " + SizeText(dataMiB) + log + (v ? "; " + v->edition + " sets no limit" : ""));
  }
  // The percent is taken from the pages rather than the truncated MiB, and it truncates too.
  // 235930 pages against 2048 MiB gives 1887440 * 100 / 2097152 = 90, a Warning.
  const std::int64_t percent = h.files->value->dataPages * kPageKiB * 100 / (*limit * 1024);
  const std::string observed =
      SizeText(dataMiB) + " of " + SizeText(*limit) + " (" + std::to_string(percent) + " %)" + log;
  if (percent < kSizeWarningPercent) return Passed(observed);
  // v is non-null here, because a limit can only come from version facts.
  Outcome o = Failed(percent >= kSizeErrorPercent ? Verdict::Error : Verdict::Warning, observed,
                     "the data fill " + std::to_string(percent) + " % of the " + SizeText(*limit) + " that " +
                         v->edition + " allows a database: past it nothing more can be saved");
  const std::string tool = QueryTool(GenerationOf(r));
  o.remedy = LocalizedText{
      "Освободите место: удалите устаревшие данные средствами «Люмаро», затем в " + tool +
          " под SA выполните DBCC SHRINKDATABASE ([%s]). Если данных столько и нужно, перенесите базы на "
          "редакцию с большим пределом (SQL Server Express 2008 R2 и новее — 10 ГБ), согласовав версию с "
          "поддержкой «Люмаро».",
      "Free space: delete outdated data with Lumaro's own tools, then in " + tool +
          " as SA run DBCC SHRINKDATABASE ([%s]). If the data are needed, move the databases to an edition with a "
          "higher limit (SQL Server Express 2008 R2 and later: 10 GB), agreeing the version with Lumaro support."};
  return o;
}

// No age means no backup was recorded, shown as never, without the last-backup text. An age under
// 48 hours is shown in hours; longer ones in whole days, truncated, so 50 hours reads "2 days
// ago".
std::string AgeText(const std::optional<std::int64_t>& hours, const std::string& last) {
  if (!hours) return "never";
  if (*hours < 48) return last + " (" + std::to_string(*hours) + " hours ago)";
  return last + " (" + std::to_string(*hours / 24) + " days ago)";
}

// Both texts keep [%s] for the database's name. The scheduled-task commands differ only in the
// tool, osql or sqlcmd.
LocalizedText BackupRemedy(Generation g) {
  if (g == Generation::Sql2000) {
    return {
        "Делайте полную копию хотя бы раз в неделю: в Enterprise Manager — «Управление» → «Планы обслуживания "
        "баз данных»; для MSDE — задание планировщика Windows с командой osql -E -Q \"BACKUP DATABASE [%s] "
        "TO DISK = N'D:\\Backup\\%s.bak' WITH INIT\". Храните копии на другом диске.",
        "Make a full backup at least weekly: in Enterprise Manager, Management → Database Maintenance Plans; "
        "for MSDE a Windows scheduled task running osql -E -Q \"BACKUP DATABASE [%s] TO DISK = "
        "N'D:\\Backup\\%s.bak' WITH INIT\". Keep the backups on another disk."};
  }
  return {
      "Делайте полную копию хотя бы раз в неделю: в Management Studio — «Задачи» → «Создать резервную "
      "копию» или план обслуживания; для Express — задание планировщика Windows с командой sqlcmd -E -Q "
      "\"BACKUP DATABASE [%s] TO DISK = N'D:\\Backup\\%s.bak' WITH INIT\". Храните копии на другом диске.",
      "Make a full backup at least weekly: in Management Studio, Tasks → Back Up, or a maintenance plan; for "
      "Express a Windows scheduled task running sqlcmd -E -Q \"BACKUP DATABASE [%s] TO DISK = "
      "N'D:\\Backup\\%s.bak' WITH INIT\". Keep the backups on another disk."};
}

Outcome BackupOutcome(const RunFacts& r, const DatabaseHealthFacts& h) {
  // Missing backup facts mean not asked. A history that could not be read is skipped with msdb's
  // error.
  if (!h.backups) return HealthNotReached(r, h.name);
  if (!h.backups->value) return Skipped("msdb's backup history could not be read: " + h.backups->error);
  const BackupFacts& b = *h.backups->value;
  const std::string observed =
      "full: " + AgeText(b.fullAgeHours, b.lastFull) + "; log: " + AgeText(b.logAgeHours, b.lastLog);
  Outcome o = Passed(observed);
  // Only the full backup's age sets the verdict; the log backup's age is shown here but judged in
  // db.log. Example: 200 hours is past 168 but below 720, so a Warning.
  if (!b.fullAgeHours) {
    o = Failed(Verdict::Error, observed, "msdb records no full backup of the database");
  } else if (*b.fullAgeHours >= kFullBackupErrorDays * 24) {
    o = Failed(Verdict::Error, observed, "no full backup in " + std::to_string(kFullBackupErrorDays) + " days");
  } else if (*b.fullAgeHours >= kBackupWarningDays * 24) {
    o = Failed(Verdict::Warning, observed, "no full backup in " + std::to_string(kBackupWarningDays) + " days");
  }
  // A remedy is attached only to a verdict that is not Ok.
  if (o.verdict != Verdict::Ok) o.remedy = BackupRemedy(GenerationOf(r));
  return o;
}

Outcome LogOutcome(const RunFacts& r, const DatabaseHealthFacts& h) {
  // All three fact groups must have been asked. State and files must also have answered, but the
  // backup history is only needed once the log has outgrown the data.
  if (!h.status || !h.files || !h.backups) return HealthNotReached(r, h.name);
  if (!h.status->value) return Skipped("the recovery model query failed: " + h.status->error);
  if (!h.files->value) return Skipped("the file query failed: " + h.files->error);
  const DatabaseFilesFacts& f = *h.files->value;
  const std::string& recovery = h.status->value->recovery;
  const std::string observed = recovery + " recovery; log " + SizeText(f.logPages * kPageKiB / 1024) + ", data " +
                               SizeText(f.dataPages * kPageKiB / 1024);
  // Passes when recovery is not FULL or the log has no more pages than the data. Example: FULL
  // with 50000 log pages and 20000 data pages goes on to the backup history.
  if (recovery != "FULL" || f.logPages <= f.dataPages) return Passed(observed);
  // An unreadable history still shows the recovery and sizes as observed.
  if (!h.backups->value) return Skipped("msdb's backup history could not be read: " + h.backups->error, observed);
  const std::optional<std::int64_t>& logAge = h.backups->value->logAgeHours;
  // A log backup under 7 days old (168 hours) passes. No log backup at all, or an older one,
  // warns.
  if (logAge && *logAge < kLogBackupWarningDays * 24) return Passed(observed);
  Outcome o = Failed(Verdict::Warning, observed,
                     "full recovery keeps every change in the log until the log is backed up, and it has not been "
                     "in " +
                         std::to_string(kLogBackupWarningDays) + " days: the log outgrew the data");
  // The remedy names the tool for the engine's generation and keeps [%s] where the database's name
  // belongs.
  const std::string tool = QueryTool(GenerationOf(r));
  o.remedy = LocalizedText{
      "Либо копируйте журнал регулярно (в " + tool +
          ": BACKUP LOG [%s] TO DISK = N'D:\\Backup\\%s.trn'), "
          "либо, если восстановление на момент времени не нужно, переключите базу на простую модель: ALTER "
          "DATABASE [%s] SET RECOVERY SIMPLE, затем сожмите журнал: USE [%s]; DBCC SHRINKFILE (2) (номер файла "
          "журнала покажет sp_helpfile).",
      "Either back the log up regularly (in " + tool +
          ": BACKUP LOG [%s] TO DISK = N'D:\\Backup\\%s.trn'), or, "
          "if point-in-time restore is not needed, switch the database to simple recovery: ALTER DATABASE [%s] "
          "SET RECOVERY SIMPLE, then shrink the log: USE [%s]; DBCC SHRINKFILE (2) (sp_helpfile shows the log "
          "file's number)."};
  return o;
}

// Finding ids are read by support's tools: each stays byte for byte.
const Rule kHealthRules[] = {
    {"engine.network",
     {"SQL Server на этом компьютере принимает подключения по TCP/IP",
      "SQL Server on this computer accepts TCP/IP connections"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &NetworkRule},
    {"engine.firewall",
     {"Брандмауэр Windows пропускает подключения к SQL Server", "Windows Firewall lets connections to SQL Server in"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &FirewallCheck},
    {"engine.version",
     {"Версия и пакет обновления SQL Server", "SQL Server version and service pack"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &VersionRule},
    {"db.state.",
     {"База данных %s в сети (ONLINE)", "Database %s is online"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &StateOutcome); }},
    {"db.state",
     {"Состояние баз «Люмаро»", "State of the Lumaro databases"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
    {"db.size.",
     {"Размер базы %s до предела редакции", "Size of database %s against the edition's limit"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &SizeOutcome); }},
    {"db.size",
     {"Размер баз «Люмаро»", "Size of the Lumaro databases"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
    {"db.backup.",
     {"Резервные копии базы %s", "Backups of database %s"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &BackupOutcome); }},
    {"db.backup",
     {"Резервные копии баз «Люмаро»", "Backups of the Lumaro databases"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
    {"db.log.",
     {"Журнал транзакций базы %s", "Transaction log of database %s"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &LogOutcome); }},
    {"db.log",
     {"Журналы транзакций баз «Люмаро»", "Transaction logs of the Lumaro databases"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
};

}  // namespace

// Pointer and count into the static table, which stays valid for the whole run.
RuleTable HealthRules() { return {kHealthRules, std::size(kHealthRules)}; }

}  // namespace lmr::rules
