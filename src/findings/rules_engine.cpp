// The SQL Server engine's findings: installed, running, started with Windows, its login mode.
#include "findings/rule_table.h"

#include <iterator>
#include <string>

namespace lmr::rules {

// extern gives this namespace-scope const array external linkage, so other files can use the same
// text. Here NoEngineReason and OfInstalledEngine both return it.
extern const char kEngineNotInstalled[] = "the SQL Server engine is not installed";

// Says why the engine cannot be used, and is empty when it is known to be running. The order
// matters: a known missing installation comes before everything else, and a known running engine
// returns before the stage's state is looked at. Before the engine stage is Done, the reason is
// what NotReached says of that stage. After it, a running fact that is not true reads as not
// running.
std::string NoEngineReason(const RunFacts& r) {
  const EngineFacts& e = r.engine.facts;
  if (e.installed == false) return kEngineNotInstalled;
  if (e.running == true) return "";
  if (r.engine.state != StageState::Done) return NotReached(r.engine, "engine", "").reason;
  return "the SQL Server engine is not running";
}

namespace {

// The checks after the first wait for an engine to be installed.
Outcomes OfInstalledEngine(const EngineFacts& e, Outcome outcome) {
  // Only a known false skips. An unknown installation lets the check's own not-reached outcome
  // stand, so a registration that could not be read is not reported as a missing engine.
  if (e.installed == false) return One(Skipped(kEngineNotInstalled));
  return One(std::move(outcome));
}

// Finding ids are read by support's tools: each stays byte for byte.
const Rule kEngineRules[] = {
    {"engine.installed",
     {"SQL Server (MSDE) установлен", "SQL Server (MSDE) is installed"},
     {"Установите SQL Server 2000 или MSDE с дистрибутива «Люмаро» (экземпляр по умолчанию, MSSQLSERVER) и "
      "запустите мастер снова.",
      "Install SQL Server 2000 or MSDE from the Lumaro distribution (the default instance, MSSQLSERVER) "
      "and run the wizard again."},
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) {
       // An unknown installed fact means the registration could not be read; false is an Error and
       // gets the first remedy text, which asks to install the engine.
       return One(YesNoCheck(
           r.engine.facts.installed, NotReached(r.engine, "engine", "the engine's registration could not be read"),
           Passed("installed"),
           Failed(Verdict::Error, "not installed", "no SQL Server 2000 / MSDE engine is registered on this machine")));
     }},
    {"engine.running",
     {"Служба SQL Server запущена", "The SQL Server service is running"},
     {"Запустите службу MSSQLSERVER: Панель управления → Администрирование → Службы → MSSQLSERVER → "
      "Запустить (или в командной строке: net start MSSQLSERVER). Если служба не запускается, причину "
      "назовёт журнал событий Windows (раздел «Приложение»).",
      "Start the MSSQLSERVER service: Control Panel → Administrative Tools → Services → MSSQLSERVER → "
      "Start (or at a command prompt: net start MSSQLSERVER). If it does not start, the Windows event "
      "log (Application) says why."},
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) {
       const EngineFacts& e = r.engine.facts;
       // The service's own state text, when known, replaces the fixed words in both the pass and
       // the failure, so the report shows what the service said.
       const std::string state = e.state.value_or("");
       return OfInstalledEngine(
           e, YesNoCheck(e.running, NotReached(r.engine, "engine", "the service state could not be read"),
                         Passed(state.empty() ? "running" : state),
                         Failed(Verdict::Error, state.empty() ? "not running" : state,
                                "the engine is installed but its service is not running")));
     }},
    {"engine.autostart",
     {"Служба SQL Server запускается автоматически", "The SQL Server service starts automatically"},
     kNoRemedy,
     {"В свойствах службы MSSQLSERVER (Панель управления → Администрирование → Службы) задайте тип "
      "запуска «Авто»: иначе после перезагрузки «Люмаро» не найдёт свои базы данных.",
      "In the properties of the MSSQLSERVER service (Control Panel → Administrative Tools → Services) "
      "set the startup type to Automatic: otherwise Lumaro finds no databases after a restart."},
     kNoRemedy,
     [](const RunFacts& r) {
       const EngineFacts& e = r.engine.facts;
       // Same shape as engine.running, but a service that does not start with Windows is a Warning
       // rather than an Error.
       return OfInstalledEngine(
           e, YesNoCheck(e.autoStart, NotReached(r.engine, "engine", "the service's start type could not be read"),
                         Passed("automatic"),
                         Failed(Verdict::Warning, "not automatic", "the service does not start with Windows")));
     }},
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
     [](const RunFacts& r) {
       const EngineFacts& e = r.engine.facts;
       // The mode text that was read becomes the observed value in every outcome; when it is
       // empty, fixed words are shown instead.
       const std::string mode = e.loginModeText.value_or("");
       // A mode that was read but is none of the known ones is shown as it is.
       Outcome unread = e.loginModeText ? Skipped("the login mode could not be read", mode)
                                        : NotReached(r.engine, "engine", "the login mode could not be read");
       // An unknown sqlLoginsAllowed takes unread: a Skipped that shows the raw text when one was
       // read, otherwise NotReached. True passes, and false is an Error.
       return OfInstalledEngine(
           e, YesNoCheck(e.sqlLoginsAllowed, std::move(unread), Passed(mode.empty() ? "mixed" : mode),
                         Failed(Verdict::Error, mode.empty() ? "Windows authentication only" : mode,
                                "Windows authentication only: the product logs in with an SQL Server login")));
     }},
};

}  // namespace

// Pointer and count into the static table, which stays valid for the whole run.
RuleTable EngineRules() { return {kEngineRules, std::size(kEngineRules)}; }

}  // namespace lmr::rules
