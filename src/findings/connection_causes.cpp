/*
 * Turns what a run learned about reaching a database server and logging in into outcomes: an
 * English reason, a route showing the way the connection took, and a remedy in Russian and
 * English. ReachOutcome reports one server's reach check. FailedConnection explains a failed
 * connection, preferring a login error the server sent, then a reach failure of that server, then
 * a login that got no answer, then the driver's own words. Remedies are templates whose
 * {placeholders} Fill replaces, with tools and firewall commands chosen from the server's version
 * and this machine's Windows where these are known. Each remedy ends by asking for another run.
 */
#include "findings/connection_causes.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "findings/login_cause.h"

namespace lmr::rules {
namespace {

const char kArrow[] = " \xE2\x86\x92 ";  // " → "

std::string Seconds(std::uint32_t ms) {
  // Whole seconds print as seconds, anything else in milliseconds: 5000 gives "5 s" and 1500 gives
  // "1500 ms".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}
std::string SecondsRu(std::uint32_t ms) {
  // The same rule with Russian units, for the Russian text of a remedy.
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " с";
  return std::to_string(ms) + " мс";
}

// "{name}" in the text replaced by its value, each occurrence.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  // Pairs are applied in the vector's order. The search resumes after the inserted value, so a
  // value holding its own placeholder is not expanded again. A placeholder left inside an earlier
  // pair's value is still filled by a later pair.
  for (const auto& [name, value] : values) {
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size())
      text.replace(at, name.size(), value);
  }
  return text;
}

LocalizedText Fill(const LocalizedText& text, const std::vector<std::pair<std::string, std::string>>& values) {
  return {Fill(text.ru, values), Fill(text.en, values)};
}

// "SQL Server 2000" for "8.0.2039"; empty for a version it does not know.
std::string SqlServerGenerationName(const std::string& version) {
  const struct {
    int major;
    const char* name;
  } known[] = {{7, "SQL Server 7.0"},   {8, "SQL Server 2000"},  {9, "SQL Server 2005"},  {10, "SQL Server 2008"},
               {11, "SQL Server 2012"}, {12, "SQL Server 2014"}, {13, "SQL Server 2016"}, {14, "SQL Server 2017"},
               {15, "SQL Server 2019"}, {16, "SQL Server 2022"}};
  // atoi reads only the leading number, so "8.0.2039" gives 8. An empty or non-numeric version
  // gives 0, which no row matches, and the result is empty.
  const int major = std::atoi(version.c_str());
  for (const auto& k : known) {
    if (major == k.major) return k.name;
  }
  return "";
}

// The two languages are each joined with a space; used to append kRunAgain to a remedy.
LocalizedText Join(const LocalizedText& a, const LocalizedText& b) { return {a.ru + " " + b.ru, a.en + " " + b.en}; }

// Which engine's tools a remedy names: SQL Server 2000's, a later one's, or both.
enum class Generation { Sql2000, Later, Unknown };

bool IsLocal(const RunFacts& r, const ReachFacts* reach, const std::string& server) {
  if (reach && reach->local) return true;
  // The machine part is whatever comes before the first '\' or ','. "SRV\SQL,1433" gives "srv"
  // after ASCII lowering, which is then compared with this computer's name, lowered the same way.
  const std::string name = server.substr(0, server.find_first_of("\\,"));
  std::string folded;
  for (char c : name) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string computer;
  for (char c : r.system.facts.computer) computer += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // (local), '.', localhost and any 127.* address mean this machine. An empty computer name never
  // counts as a match.
  return folded == "(local)" || folded == "." || folded == "localhost" || folded.rfind("127.", 0) == 0 ||
         (!computer.empty() && folded == computer);
}

Generation GenerationOf(const RunFacts& r, const ReachFacts* reach, const std::string& server) {
  // A version the server reported decides first: majors up to 8 are the older generation and 9 and
  // above are later. A version whose leading number is 0 falls through to the checks below.
  if (reach && !reach->version.empty()) {
    const int major = std::atoi(reach->version.c_str());
    if (major > 0) return major <= 8 ? Generation::Sql2000 : Generation::Later;
  }
  // The engine stage looks for SQL Server 2000 (MSDE): a local one found is of that generation.
  if (IsLocal(r, reach, server) && r.engine.facts.installed == true) return Generation::Sql2000;
  return Generation::Unknown;
}

LocalizedText ByGeneration(Generation g, const LocalizedText& old, const LocalizedText& later) {
  switch (g) {
    case Generation::Sql2000: return old;
    case Generation::Later: return later;
    case Generation::Unknown: break;
  }
  // Unknown gives both texts in one sentence, the older generation first, for the reader to choose
  // from.
  return {"для SQL Server 2000 — " + old.ru + "; для SQL Server 2005 и новее — " + later.ru,
          "for SQL Server 2000, " + old.en + "; for SQL Server 2005 and later, " + later.en};
}

LocalizedText AdminTool(Generation g) {
  return ByGeneration(g, {"Enterprise Manager", "Enterprise Manager"}, {"Management Studio", "Management Studio"});
}

LocalizedText NetworkTool(Generation g) {
  return ByGeneration(g, {"Server Network Utility (svrnetcn.exe)", "Server Network Utility (svrnetcn.exe)"},
                      {"SQL Server Configuration Manager", "SQL Server Configuration Manager"});
}

// The server machine's firewall command for the port: netsh firewall up to
// Windows XP and Server 2003, netsh advfirewall from Vista on. The machine
// is known only when the server is this one.
LocalizedText FirewallCommand(const RunFacts& r, bool local, const std::string& protocol, std::uint16_t port) {
  const std::string p = std::to_string(port);
  const std::string old =
      "netsh firewall add portopening protocol=" + protocol + " port=" + p + " name=\"SQL Server " + p + "\"";
  const std::string later = "netsh advfirewall firewall add rule name=\"SQL Server " + p +
                            "\" dir=in action=allow protocol=" + protocol + " localport=" + p;
  const auto& w = r.system.facts.windows;
  // One command is chosen only when the caller says the server is local and this machine's Windows
  // version is known: a major below 6 takes the netsh firewall form. In every other case both
  // forms are given.
  if (local && w) return w->major < 6 ? LocalizedText{old, old} : LocalizedText{later, later};
  return {"на Windows XP и Server 2003: " + old + "; на Windows Vista и новее: " + later,
          "on Windows XP and Server 2003: " + old + "; on Windows Vista and later: " + later};
}

const LocalizedText kRunAgain = {"Затем запустите мастер снова.", "Then run the wizard again."};

std::string PortText(const ReachFacts& f) {
  std::string how;
  switch (f.portSource) {
    case PortSource::Given: how = "given"; break;
    case PortSource::Default: how = "default"; break;
    case PortSource::ClientDefault: how = "the client's default"; break;
    case PortSource::Alias: how = "client alias"; break;
    case PortSource::Browser: how = "from the SQL Server Browser"; break;
  }
  // The port and where it came from, for example "TCP 1433 (default)".
  return "TCP " + std::to_string(f.port) + " (" + how + ")";
}

// The last link of the chain: how the way ended.
std::string EndText(const ReachFacts& f) {
  const std::string browser = "UDP 1434";
  switch (f.cause) {
    case ReachCause::Reached:
      // A reached server adds its version and, when known, its generation name: "TCP 1433 (given):
      // SQL Server 8.0.2039 (SQL Server 2000)".
      return PortText(f) + ": SQL Server " + f.version +
             (SqlServerGenerationName(f.version).empty() ? "" : " (" + SqlServerGenerationName(f.version) + ")");
    case ReachCause::NoServerName: return "cannot be read: " + f.detail;
    case ReachCause::NotTcp: return "not over TCP/IP: " + f.detail;
    case ReachCause::NotResolved: return "the name does not resolve" + (f.detail.empty() ? "" : " (" + f.detail + ")");
    case ReachCause::ResolveSilent: return "no answer to the name lookup within " + Seconds(f.boundMs);
    case ReachCause::BrowserSilent:
      return browser + ": no answer from the SQL Server Browser within " + Seconds(f.boundMs) +
             (f.detail.empty() ? "" : " (" + f.detail + ")");
    case ReachCause::BrowserRefused: return browser + ": refused, no SQL Server Browser listens";
    case ReachCause::InstanceUnknown: return browser + ": the server has no instance " + f.instance;
    case ReachCause::InstanceNoTcp: return browser + ": the instance " + f.instance + " has no TCP port";
    case ReachCause::TcpRefused: return PortText(f) + ": refused";
    case ReachCause::TcpSilent: return PortText(f) + ": no answer within " + Seconds(f.boundMs);
    case ReachCause::TcpFailed: return PortText(f) + ": " + f.detail;
    case ReachCause::NotSqlServer: return PortText(f) + ": something that is not SQL Server answers (" + f.detail + ")";
    case ReachCause::PreloginSilent:
      return PortText(f) + ": connected, no answer to PRELOGIN within " + Seconds(f.boundMs);
  }
  // Reached only for a cause value outside the cases listed.
  return "";
}

LocalizedText ReachRemedy(const RunFacts& r, const ReachFacts& f) {
  const Generation g = GenerationOf(r, &f, f.server);
  const LocalizedText network = NetworkTool(g);
  const std::vector<std::pair<std::string, std::string>> common = {
      {"{server}", f.server}, {"{host}", f.host}, {"{instance}", f.instance}, {"{port}", std::to_string(f.port)}};
  // Puts the case's own pairs first, then the common ones, the seconds in both languages and the
  // network tool for the generation. It fills both texts and appends kRunAgain. The Russian texts
  // use {rsec} and {tool_ru}, the English ones {esec} and {tool_en}.
  auto with = [&](LocalizedText text, std::vector<std::pair<std::string, std::string>> more = {}) {
    more.insert(more.end(), common.begin(), common.end());
    more.push_back({"{rsec}", SecondsRu(f.boundMs)});
    more.push_back({"{esec}", Seconds(f.boundMs)});
    more.push_back({"{tool_ru}", network.ru});
    more.push_back({"{tool_en}", network.en});
    return Join(Fill(text, more), kRunAgain);
  };
  switch (f.cause) {
    // A reached server needs no remedy, so the switch breaks to the empty text at the end.
    case ReachCause::Reached: break;
    case ReachCause::NoServerName:
      return with({"Исправьте имя сервера в DbEngine.ini: ИМЯ, ИМЯ\\ЭКЗЕМПЛЯР или ИМЯ,ПОРТ.",
                   "Correct the server's name in DbEngine.ini: NAME, NAME\\INSTANCE or NAME,PORT."});
    case ReachCause::NotTcp:
      return with(
          {"Мастер проверяет путь только по TCP/IP: в Client Network Utility (cliconfg.exe) задайте для "
           "{server} протокол TCP/IP или удалите псевдоним.",
           "The wizard follows TCP/IP only: in the Client Network Utility (cliconfg.exe) give {server} the "
           "TCP/IP library or delete the alias."});
    case ReachCause::NotResolved:
      return with(
          {"Имя {host} не находится: проверьте имя сервера в DbEngine.ini, запись о нём в DNS или в файле "
           "hosts (%SystemRoot%\\system32\\drivers\\etc\\hosts), либо впишите IP-адрес сервера.",
           "The name {host} does not resolve: check the server's name in DNS or in the hosts file "
           "(%SystemRoot%\\system32\\drivers\\etc\\hosts) and in DbEngine.ini, or write the server's IP "
           "address there."});
    case ReachCause::ResolveSilent:
      return with(
          {"DNS не ответил за {rsec}: проверьте DNS-серверы этого компьютера (ipconfig /all) или впишите "
           "IP-адрес сервера в DbEngine.ini.",
           "DNS gave no answer within {esec}: check this machine's DNS servers (ipconfig /all) or write the "
           "server's IP address in DbEngine.ini."});
    case ReachCause::BrowserSilent:
    // A silent and a refusing UDP 1434 get the same advice: start the browser service, open UDP
    // 1434 with the command FirewallCommand picks, or write the port in so no lookup is needed.
    case ReachCause::BrowserRefused: {
      const LocalizedText firewall = FirewallCommand(r, f.local, "UDP", 1434);
      return with({"Порт экземпляра {instance} спрашивается у сервера по UDP 1434, и ответа нет. На сервере "
                   "запустите службу SQL Server Browser (в SQL Server 2000 порт 1434 слушает сама служба SQL "
                   "Server) и откройте UDP 1434 в брандмауэре: {firewall_ru}. Или укажите порт в DbEngine.ini: "
                   "{host}\\{instance},ПОРТ.",
                   "The instance {instance}'s port is asked of the server on UDP 1434, and nothing answers. On the "
                   "server start the SQL Server Browser service (SQL Server 2000 listens on 1434 itself) and open "
                   "UDP 1434 in its firewall: {firewall_en}. Or give the port in DbEngine.ini: "
                   "{host}\\{instance},PORT."},
                  {{"{firewall_ru}", firewall.ru}, {"{firewall_en}", firewall.en}});
    }
    case ReachCause::InstanceUnknown:
      return with(
          {"На сервере {host} нет экземпляра {instance}: проверьте имя экземпляра в DbEngine.ini "
           "(экземпляры сервера видны в {tool_ru}).",
           "The server {host} has no instance {instance}: check the instance's name in DbEngine.ini (the "
           "server's instances are listed in {tool_en})."});
    case ReachCause::InstanceNoTcp:
      return with(
          {"У экземпляра {instance} выключен протокол TCP/IP: включите его в {tool_ru} и перезапустите "
           "службу SQL Server.",
           "TCP/IP is off for the instance {instance}: enable it in {tool_en} and restart the SQL Server "
           "service."});
    case ReachCause::TcpRefused:
      return with(
          {"На порту {port} сервера {host} никто не слушает: служба SQL Server не запущена, у неё "
           "выключен TCP/IP или задан другой порт. Запустите службу; в {tool_ru} включите TCP/IP и "
           "проверьте порт; перезапустите службу.",
           "Nothing listens at port {port} of {host}: the SQL Server service is not running, or TCP/IP is "
           "off for it, or it listens at another port. Start the service; in {tool_en} enable TCP/IP and "
           "check the port; restart the service."});
    case ReachCause::TcpSilent: {
      // The command opens the port that timed out rather than a fixed one, so a non-default port
      // appears in it.
      const LocalizedText firewall = FirewallCommand(r, f.local, "TCP", f.port);
      return with({"Сервер {host} не ответил на подключение к порту {port} за {rsec}: обычно его закрывает "
                   "брандмауэр сервера или сети. Откройте порт на сервере: {firewall_ru}; проверьте, что сервер "
                   "включён и виден по сети (ping {host}).",
                   "{host} gave no answer to a connection at port {port} within {esec}: usually the server's or "
                   "the network's firewall drops it. Open the port on the server: {firewall_en}; check that the "
                   "server is on and seen on the network (ping {host})."},
                  {{"{firewall_ru}", firewall.ru}, {"{firewall_en}", firewall.en}});
    }
    case ReachCause::TcpFailed:
      return with({"Подключение к порту {port} не удалось; проверьте сеть между этим компьютером и сервером {host}.",
                   "The connection to port {port} failed; check the network between this machine and {host}."});
    case ReachCause::NotSqlServer:
      return with(
          {"На порту {port} сервера {host} отвечает не SQL Server: проверьте порт в DbEngine.ini или в "
           "псевдониме клиента и порт экземпляра в {tool_ru}.",
           "Something other than SQL Server answers at port {port} of {host}: check the port in DbEngine.ini "
           "or in the client alias, and the instance's port in {tool_en}."});
    case ReachCause::PreloginSilent:
      return with(
          {"Порт {port} принимает подключения, но SQL Server не отвечает за {rsec}: перезапустите службу "
           "SQL Server на {host}; если не поможет, посмотрите журнал ошибок SQL Server (файл ERRORLOG).",
           "Port {port} takes connections but SQL Server gives no answer within {esec}: restart the SQL "
           "Server service on {host}; if that does not help, read SQL Server's error log (the ERRORLOG "
           "file)."});
  }
  return {};
}

// The remedy for a login the server refused, by its error number.
LocalizedText LoginRemedy(const RunFacts& r, LoginCause cause, const CheckOutcome& c, const std::string& login,
                          const std::string& database) {
  // Reach facts for the same server, when present, supply the version that chooses the admin tool.
  const ReachFacts* reach = ReachOf(r, c.server);
  const Generation g = GenerationOf(r, reach, c.server);
  const LocalizedText admin = AdminTool(g);
  // Only the exact upper-case login "SA" takes the SA branch; a login spelled "sa" gets the
  // general text.
  const bool sa = login == "SA";
  std::vector<std::pair<std::string, std::string>> v = {
      {"{login}", login}, {"{db}", database}, {"{tool_ru}", admin.ru}, {"{tool_en}", admin.en}};
  switch (cause) {
    case LoginCause::LoginRefused: {
      // For SA the remedy is to type the right password or reset it with the generation's tool.
      // Any other login gets the text about a missing login, or one restored from another server
      // and relinked with sp_change_users_login.
      if (sa) {
        const LocalizedText reset = ByGeneration(
            g,
            {"в Enterprise Manager: «Безопасность» → «Имена входа» → sa → «Свойства», или osql -E -Q \"EXEC "
             "sp_password NULL, 'новый пароль', 'sa'\"",
             "in Enterprise Manager: Security → Logins → sa → Properties, or osql -E -Q \"EXEC sp_password NULL, "
             "'new password', 'sa'\""},
            {"в Management Studio: «Безопасность» → «Имена входа» → sa, или sqlcmd -E -Q \"ALTER LOGIN sa WITH "
             "PASSWORD = 'новый пароль'\"",
             "in Management Studio: Security → Logins → sa, or sqlcmd -E -Q \"ALTER LOGIN sa WITH PASSWORD = 'new "
             "password'\""});
        v.push_back({"{reset_ru}", reset.ru});
        v.push_back({"{reset_en}", reset.en});
        return Join(Fill(LocalizedText{"SQL Server не принял пароль SA. Введите верный пароль, когда мастер его "
                                       "спросит. Если он забыт, задайте новый под учётной записью администратора "
                                       "Windows: {reset_ru}.",
                                       "SQL Server did not take the SA password. Type the right one when the "
                                       "wizard asks for it. If it is forgotten, set a new one under a Windows "
                                       "administrator's account: {reset_en}."},
                         v),
                    kRunAgain);
      }
      return Join(Fill(LocalizedText{"Логина {login} нет на сервере или его пароль не тот, что у «Люмаро». В "
                                     "{tool_ru} проверьте, что логин {login} есть; если базу восстановили с "
                                     "другого сервера, создайте логин установкой «Люмаро» и свяжите его с "
                                     "пользователем базы: USE [{db}]; EXEC sp_change_users_login 'Auto_Fix', "
                                     "'{login}'.",
                                     "The server has no login {login}, or its password is not Lumaro's. In "
                                     "{tool_en} check that the login {login} exists; if the database was restored "
                                     "from another server, create the login with the Lumaro setup and link it to "
                                     "the database's user: USE [{db}]; EXEC sp_change_users_login 'Auto_Fix', "
                                     "'{login}'."},
                       v),
                  kRunAgain);
    }
    case LoginCause::WindowsLoginsOnly: {
      const LocalizedText mode = ByGeneration(
          g,
          {"в Enterprise Manager: свойства сервера → «Безопасность» → «SQL Server и Windows»",
           "in Enterprise Manager: the server's Properties → Security → \"SQL Server and Windows\""},
          {"в Management Studio: свойства сервера → «Безопасность» → «Проверка подлинности SQL Server и Windows»",
           "in Management Studio: Server Properties → Security → \"SQL Server and Windows Authentication mode\""});
      v.push_back({"{mode_ru}", mode.ru});
      v.push_back({"{mode_en}", mode.en});
      return Join(Fill(LocalizedText{"SQL Server принимает только входы Windows, а «Люмаро» входит логинами SQL "
                                     "Server. Включите смешанный режим {mode_ru} и перезапустите службу SQL Server.",
                                     "SQL Server takes Windows logins only, and Lumaro logs in with SQL Server "
                                     "logins. Switch on mixed mode {mode_en}, then restart the SQL Server service."},
                       v),
                  kRunAgain);
    }
    case LoginCause::LoginDisabled:
      return Join(Fill(LocalizedText{"Логин {login} отключён. Включите его в Management Studio («Безопасность» → "
                                     "«Имена входа» → {login} → «Состояние») или командой ALTER LOGIN [{login}] "
                                     "ENABLE.",
                                     "The login {login} is disabled. Enable it in Management Studio (Security → "
                                     "Logins → {login} → Status) or with ALTER LOGIN [{login}] ENABLE."},
                       v),
                  kRunAgain);
    case LoginCause::DatabaseUnavailable:
      return Join(Fill(LocalizedText{"SQL Server не открыл базу {db} под логином {login}: базы нет, она отключена "
                                     "(offline) или логину не дан доступ к ней. В {tool_ru} проверьте, что база есть "
                                     "и доступна, и дайте логину {login} доступ; если базу восстановили с другого "
                                     "сервера: USE [{db}]; EXEC sp_change_users_login 'Auto_Fix', '{login}'.",
                                     "SQL Server did not open the database {db} under the login {login}: it is "
                                     "missing, offline, or the login has no access to it. In {tool_en} check that "
                                     "the database is there and online and give the login {login} access; if it "
                                     "was restored from another server: USE [{db}]; EXEC sp_change_users_login "
                                     "'Auto_Fix', '{login}'."},
                       v),
                  kRunAgain);
    case LoginCause::ServerRefused:
      return Join(Fill(LocalizedText{"Сервер отказал со своей ошибкой (номер и текст в причине выше): найдите её в "
                                     "журнале ошибок SQL Server (ERRORLOG) и в документации SQL Server.",
                                     "The server refused with an error of its own (number and text in the reason "
                                     "above): look it up in SQL Server's error log (ERRORLOG) and documentation."},
                       v),
                  kRunAgain);
    // Only causes that CauseSentence has a sentence for reach here, and all of them are listed
    // above. Any other cause returns empty text.
    default: break;
  }
  return {};
}

// An empty sentence tells FailedConnection the cause is not a login error the server sent, so it
// goes on to the reach facts.
std::string CauseSentence(LoginCause cause, const std::string& login, const std::string& database) {
  switch (cause) {
    case LoginCause::LoginRefused:
      return login == "SA" ? "the server refused the SA password" : "the server refused the login " + login;
    case LoginCause::WindowsLoginsOnly: return "the server takes Windows logins only";
    case LoginCause::LoginDisabled: return "the login " + login + " is disabled";
    case LoginCause::DatabaseUnavailable:
      return "the server cannot open the database " + database + " under the login " + login;
    case LoginCause::ServerRefused: return "the server refused the connection";
    default: break;
  }
  return "";
}

}  // namespace

// Keeps ASCII letters, digits, '_' and '.' and turns every other byte into '_'. "SRV\SQL,1433"
// gives "SRV_SQL_1433", each byte of a non-ASCII name becomes '_', and an empty name gives "_".
std::string ServerIdPart(const std::string& server) {
  std::string part;
  for (char c : server) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool kept =
        (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_' || c == '.';
    part += kept ? c : '_';
  }
  return part.empty() ? "_" : part;
}

// The server string is compared exactly, letter case included. The first matching reach entry
// wins, and nullptr is returned when none matches.
const ReachFacts* ReachOf(const RunFacts& r, const std::string& server) {
  for (const ReachFacts& f : r.database.facts.reach) {
    if (f.server == server) return &f;
  }
  return nullptr;
}

std::string ReachChain(const ReachFacts& f) {
  std::string chain = f.server;
  if (!f.alias.empty()) chain += kArrow + ("alias " + f.alias);
  // The host is shown only when it adds something. With server "SRV\SQL", host "SRV" and instance
  // "SQL", host\instance equals the server, so the host is left out.
  if (!f.host.empty() && f.host != f.server && f.host + "\\" + f.instance != f.server) chain += kArrow + f.host;
  if (!f.addresses.empty()) {
    std::string addresses;
    // At most three addresses are listed, then "…". When the list reads the same as the host, as
    // when the server was given by address, it is not repeated.
    for (std::size_t n = 0; n < f.addresses.size() && n < 3; ++n) addresses += (n ? ", " : "") + f.addresses[n];
    if (f.addresses.size() > 3) addresses += ", …";
    if (addresses != f.host) chain += kArrow + addresses;
  }
  return chain + kArrow + EndText(f);
}

Outcome ReachOutcome(const RunFacts& r, const ReachFacts& f) {
  Outcome o;
  if (f.cause == ReachCause::Reached) {
    o = Passed("reached: " + ReachChain(f));
  } else {
    // A failure keeps the chain as its route and the end text as its reason, and takes its remedy
    // from the cause.
    o = Failed(Verdict::Error, ReachChain(f), "not reachable: " + EndText(f));
    o.remedy = ReachRemedy(r, f);
  }
  // This is the same id FailedConnection cites as db.reach.<id>, since both come from ServerIdPart
  // of the server string.
  o.subject = ServerIdPart(f.server);
  return o;
}

Outcome FailedConnection(const RunFacts& r, const CheckOutcome& c, const std::string& login,
                         const std::string& database) {
  const LoginCause cause = LoginCauseOf(c);
  const ReachFacts* reach = ReachOf(r, c.server);
  // The driver's records, when there are any, are quoted instead of the check's own reason.
  const std::string quoted = c.records.empty() ? c.reason : RecordsText(c.records);
  Outcome o = Failed(Verdict::Error, "not connected", "");
  // A login error the server sent comes first, so the reach facts are not consulted. The reason
  // adds the number, SQLSTATE and text of the record the cause was read from, when CauseRecord
  // gives one.
  if (const std::string sentence = CauseSentence(cause, login, database); !sentence.empty()) {
    const DriverRecord* record = CauseRecord(c);
    o.reason = sentence + (record ? " (error " + std::to_string(record->native) + ", SQLSTATE " + record->sqlState +
                                        ": " + record->text + ")"
                                  : "");
    if (c.cancelled) o.reason += "; the SA prompt was then cancelled";
    o.remedy = LoginRemedy(r, cause, c, login, database);
    return o;
  }
  // Next, a reach failure of the same server explains the failure, citing its reach outcome and
  // appending the driver's words.
  if (reach && reach->cause != ReachCause::Reached) {
    o.reason = "not reachable: " + EndText(*reach) + " (see db.reach." + ServerIdPart(reach->server) +
               "); the driver said: " + quoted;
    o.remedy = ReachRemedy(r, *reach);
    o.route = ReachChain(*reach);
    return o;
  }
  // At this point any reach facts say the server was reached, so a login with no answer means the
  // server answers PRELOGIN but not the login. The remedy is written here because LoginRemedy has
  // none for this cause.
  if (reach && cause == LoginCause::NoAnswer) {
    o.reason = "the server answers PRELOGIN but gave the login no answer: " + quoted;
    o.route = ReachChain(*reach);
    o.remedy = Join(LocalizedText{"Сервер отвечает, но не на вход: перезапустите службу SQL Server; если не поможет, "
                                  "посмотрите журнал ошибок SQL Server (файл ERRORLOG).",
                                  "The server answers, but not to the login: restart the SQL Server service; if that "
                                  "does not help, read SQL Server's error log (the ERRORLOG file)."},
                    kRunAgain);
    return o;
  }
  // Otherwise the reason is only the driver's words, or a generic sentence when it gave none. The
  // route is added when the server's reach facts exist.
  o.reason = quoted.empty() ? "the connection failed" : quoted;
  if (reach) o.route = ReachChain(*reach);
  return o;
}

std::string ProductDatabaseFailure(const RunFacts& r) {
  const std::string& name = r.installation.facts.dbName5;
  const auto& master = r.database.facts.master;
  // A failed login to master, with the configuration found, is given as the reason the product
  // database was not opened, pointing to db.master.
  if (master && !master->passed && r.installation.facts.configFound == true)
    return "the product database was not opened, as the login to master as SA failed: see db.master";
  for (const DatabaseSlotFacts& s : r.database.facts.slots) {
    // Only slot "5" with a failed connect attempt counts, and the first such slot decides. No
    // answer and unreached read as "did not answer", any other cause as "did not open", and the
    // reference names dbName5. Empty text means no failure was found.
    if (s.slot != "5" || !s.connect || s.connect->passed) continue;
    const LoginCause cause = LoginCauseOf(*s.connect);
    const bool silent = cause == LoginCause::NoAnswer || cause == LoginCause::Unreached;
    return std::string("the product database ") + (silent ? "did not answer" : "did not open") + ": see db.connect." +
           name;
  }
  return "";
}

}  // namespace lmr::rules
