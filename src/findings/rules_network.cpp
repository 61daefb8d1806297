// The network's findings: administrator rights, network, internet, ports, proxy and the online service.
#include "findings/rule_table.h"

#include "findings/connection_causes.h"

#include <iterator>
#include <string>

namespace lmr::rules {
namespace {

// Renders a flag as "yes" or "no" for the proxy's observed text.
std::string YesNo(bool value) { return value ? "yes" : "no"; }

// Why the settings could not be read: the product database's failure when
// its connection did not open (a finding of its own), else the query's error.
std::string SettingsUnreadable(const RunFacts& r, const OnlineFacts& o) {
  // A failure of the product database's connection is named first. The query's own reason is used
  // only when that connection opened.
  const std::string failure = ProductDatabaseFailure(r);
  if (!failure.empty()) return "the settings could not be read: " + failure;
  return "the settings could not be read from the product database: " + o.reason;
}

// Only informs and never fails. Each port is listed with its state, for example "<port> Open,
// <port> Close". An empty port list gives an empty observed text.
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

// Why the settings were not read: the product database's failure when a
// finding holds its cause, else what the stage said it waited for.
std::string SkippedBecause(const RunFacts& r) {
  // An empty stage reason is returned as it stands. A non-empty one is replaced by the product
  // database's failure when a finding holds that cause.
  const std::string& skipped = r.network.facts.onlineSkippedBecause;
  if (skipped.empty()) return skipped;
  const std::string failure = ProductDatabaseFailure(r);
  return failure.empty() ? skipped : failure;
}

// With no proxy facts, unreadable online settings give a Skipped outcome with their reason. Any
// other case is not reached, with the stage's waiting reason passed along.
Outcomes ProxyRule(const RunFacts& r) {
  const NetworkFacts& n = r.network.facts;
  if (!n.proxy) {
    if (n.online && n.online->state == OnlineState::SettingsUnreadable)
      return One(Skipped(SettingsUnreadable(r, *n.online)));
    return One(NotReached(r.network, "network", SkippedBecause(r)));
  }
  const ProxyFacts& p = *n.proxy;
  // "direct" is reported when the settings use no proxy, and the proxy's other fields are then
  // ignored.
  if (!p.useProxy) return One(Informed("direct"));
  // For example, server "gate", port 3128, no user and no authorization give "gate:3128, no user,
  // authorization no".
  std::string observed = p.server + ":" + std::to_string(p.port);
  observed += p.user.empty() ? ", no user" : ", user " + p.user;
  observed += ", authorization " + YesNo(p.useAuthorization);
  return One(Informed(observed));
}

// Reachable passes on the service URL. Unreachable fails with the stage's reason, or with a
// generic one when that reason is empty. NoAddress is skipped. SettingsUnreadable breaks out to
// the skip after the switch.
Outcomes OnlineRule(const RunFacts& r) {
  const auto& o = r.network.facts.online;
  if (!o) return One(NotReached(r.network, "network", SkippedBecause(r)));
  switch (o->state) {
    case OnlineState::Reachable: return One(Passed(o->url));
    case OnlineState::Unreachable:
      return One(Failed(Verdict::Error, o->url, o->reason.empty() ? "the service was not reached" : o->reason));
    case OnlineState::NoAddress: return One(Skipped("no service address in the product database"));
    case OnlineState::SettingsUnreadable: break;
  }
  return One(Skipped(SettingsUnreadable(r, *o)));
}

// Finding ids are read by support's tools: each stays byte for byte.
const Rule kNetworkRules[] = {
    {"net.admin",
     {"Права администратора", "Administrator rights"},
     kNoRemedy,
     {"Запускайте мастер и установку «Люмаро» под учётной записью из группы «Администраторы», а в Windows "
      "Vista и новее — через «Запуск от имени администратора» (правая кнопка мыши на файле).",
      "Run the wizard and the Lumaro setup under an account in the Administrators group, and on Windows "
      "Vista and later through \"Run as administrator\" (right-click the file)."},
     kNoRemedy,
     [](const RunFacts& r) {
       // elevated is compared with false and with true separately. When it is known as neither, a
       // member still passes as plain "member of Administrators".
       const NetworkFacts& n = r.network.facts;
       // A member still runs without the rights where UAC holds them back.
       Outcome member =
           n.elevated == false
               ? Failed(Verdict::Warning, "member of Administrators, not elevated",
                        "the wizard's process has no administrator rights: UAC keeps them until a program is "
                        "started with \"Run as administrator\"")
               : Passed(n.elevated == true ? "member of Administrators, elevated" : "member of Administrators");
       // YesNoCheck is given the outcome for an unread admin fact, then the outcome for yes, then
       // the outcome for no. A non-member is only a Warning, as is a non-elevated member.
       return One(YesNoCheck(n.admin, NotReached(r.network, "network", ""), std::move(member),
                             Failed(Verdict::Warning, "not a member of Administrators",
                                    "the user is not a member of the Administrators group")));
     }},
    {"net.network",
     {"Сеть", "Network"},
     {"Windows не видит ни одной сети: проверьте сетевой кабель или Wi-Fi и что сетевой адаптер включён "
      "(Панель управления → Сетевые подключения).",
      "Windows sees no network at all: check the network cable or Wi-Fi and that the network adapter is "
      "enabled (Control Panel → Network Connections)."},
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) {
       // No network at all is an Error, whereas the lack of internet below is only a Warning.
       return One(YesNoCheck(r.network.facts.networkPresent, NotReached(r.network, "network", ""), Passed("present"),
                             Failed(Verdict::Error, "no network", "Windows reports no network present")));
     }},
    {"net.internet",
     {"Подключение к интернету", "Internet connection"},
     kNoRemedy,
     {"Windows не видит подключения к интернету, и онлайн-сервис «Люмаро» будет недоступен. Откройте любой "
      "сайт в браузере; если в школе интернет идёт через прокси, проверьте его настройки в «Люмаро».",
      "Windows sees no internet connection, so the Lumaro online service cannot be reached. Open any web "
      "site in a browser; if the school reaches the internet through a proxy, check its settings in "
      "Lumaro."},
     kNoRemedy,
     [](const RunFacts& r) {
       const NetworkFacts& n = r.network.facts;
       // The kind, when known, is appended in parentheses to both outcomes. For example, "LAN"
       // gives "connected (LAN)". An empty kind adds nothing.
       const std::string kind = n.internetKind.empty() ? "" : " (" + n.internetKind + ")";
       return One(
           YesNoCheck(n.internet, NotReached(r.network, "network", ""), Passed("connected" + kind),
                      Failed(Verdict::Warning, "not connected" + kind, "Windows reports no internet connection")));
     }},
    {"net.ports", {"Локальные порты «Люмаро»", "Lumaro local ports"}, kNoRemedy, kNoRemedy, kNoRemedy, &PortsRule},
    {"net.proxy",
     {"Прокси-сервер в настройках «Люмаро»", "Proxy in the Lumaro settings"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &ProxyRule},
    {"online.service",
     {"Онлайн-сервис «Люмаро» доступен", "The Lumaro online service can be reached"},
     {"Проверьте подключение к интернету и настройки прокси в «Люмаро» (адрес, порт, пользователь и пароль). "
      "По причине выше: 407 — прокси не принял учётные данные; 404 — в базе «Люмаро» неверный адрес "
      "сервиса; «no answer» или «refused» — соединение не пропускает брандмауэр или прокси.",
      "Check the internet connection and the proxy settings in Lumaro (address, port, user and password). "
      "From the reason above: 407 - the proxy refused the credentials; 404 - the Lumaro database holds a "
      "wrong service address; \"no answer\" or \"refused\" - a firewall or the proxy lets no connection "
      "through."},
     kNoRemedy,
     kNoRemedy,
     &OnlineRule},
};

}  // namespace

// The table's size comes from std::size, so entries can be added or removed in kNetworkRules
// alone.
RuleTable NetworkRules() { return {kNetworkRules, std::size(kNetworkRules)}; }

}  // namespace lmr::rules
