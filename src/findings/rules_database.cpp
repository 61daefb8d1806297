// The databases' findings: SA's login, each named database, the objects against the reference lists.
#include "findings/rule_table.h"

#include "findings/connection_causes.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lmr::rules {
namespace {

// Where this area's findings draw their lines. The support guides state the
// same numbers (tests/release/check-guides.sh reads them here).
constexpr std::size_t kMissingObjectsShown = 5;  // names listed of the objects the lists lack

// Ties a slot number, in the form DatabaseSlotFacts::slot carries it, to the InstallFacts member
// that holds that slot's database name; PerDatabase reads the name through this member pointer.
struct Slot {
  const char* number;
  std::string InstallFacts::*name;
};
// The array's order is the order of the outcomes: slot 1, then 5, then 4. When two slots name the
// same database, the earlier slot's facts are the ones checked and the later slot gives no outcome
// at all.
const Slot kSlots[] = {{"1", &InstallFacts::dbName1}, {"5", &InstallFacts::dbName5}, {"4", &InstallFacts::dbName4}};

// Finds the database stage's facts for one slot by its number, the first match winning. It returns
// null when the stage recorded nothing for that slot, and each outcome function below treats null
// as a fact that is not known.
const DatabaseSlotFacts* SlotFacts(const RunFacts& r, const std::string& number) {
  for (const DatabaseSlotFacts& s : r.database.facts.slots) {
    if (s.slot == number) return &s;
  }
  return nullptr;
}

// Why a database's existence was not asked.
std::string ExistsWaitedFor(const RunFacts& r) {
  // An empty result means the login to master as SA passed, so the existence question was not held
  // back by anything before it.
  const auto& m = r.database.facts.master;
  // With no master login fact at all the wait is on the engine: NoEngineReason gives the reason,
  // and NotReached turns it into the database stage's text.
  if (!m) return NotReached(r.database, "database", NoEngineReason(r)).reason;
  if (!m->passed) return "the login to master as SA failed: see db.master";
  return "";
}

// Why a check that needs the database to exist was not made.
std::string NeedsExistenceReason(const RunFacts& r, const DatabaseSlotFacts* s) {
  // A known missing database is the reason itself. A known existing one gives an empty reason,
  // because existence was not what held the check back. With no slot facts, or existence unknown,
  // the reason is why existence was not asked.
  if (s && s->exists == false) return "the database does not exist";
  if (s && s->exists == true) return "";
  return ExistsWaitedFor(r);
}

// One outcome per named slot, each database once; nothing without a configuration.
Outcomes PerDatabase(const RunFacts& r, Outcome (*check)(const RunFacts&, const DatabaseSlotFacts*)) {
  Outcomes outcomes;
  // Unless configFound is exactly true there are no names to walk, and the list stays empty.
  if (r.installation.facts.configFound != true) return outcomes;
  // Names that already have an outcome; a linear search is enough for three slots. Example:
  // dbName1 "A", dbName5 "A", dbName4 "B" gives two outcomes, A judged with slot 1's facts and B
  // with slot 4's.
  std::vector<std::string> seen;
  for (const Slot& slot : kSlots) {
    const std::string& name = r.installation.facts.*slot.name;
    // An empty name is a slot the configuration leaves unused, so it gives no outcome.
    if (name.empty()) continue;
    bool repeated = false;
    for (const std::string& s : seen) repeated = repeated || s == name;
    if (repeated) continue;
    seen.push_back(name);
    // SlotFacts may be null, and each check turns that into a not-reached outcome. The subject is
    // set afterwards, so the checks never need the database's name themselves.
    Outcome o = check(r, SlotFacts(r, slot.number));
    o.subject = name;
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

// Existence has three states: unknown gives the not-reached outcome with ExistsWaitedFor's reason,
// true passes, and false is an Error. A null slot counts as unknown.
Outcome ExistsOutcome(const RunFacts& r, const DatabaseSlotFacts* s) {
  return YesNoCheck(s ? s->exists : std::nullopt, NotReached(r.database, "database", ExistsWaitedFor(r)),
                    Passed("exists"), Failed(Verdict::Error, "missing", "the engine has no database of this name"));
}

Outcome ConnectOutcome(const RunFacts& r, const DatabaseSlotFacts* s) {
  // Empty when the slot is missing or holds no connection attempt. The reason then says either
  // that the database is known to be missing or why its existence was not asked.
  const std::optional<CheckOutcome> connect = s ? s->connect : std::nullopt;
  if (!connect) return NotReached(r.database, "database", NeedsExistenceReason(r, s));
  // s is non-null here, because connect can only come from a slot. A failed attempt is worded by
  // FailedConnection with the Lumaro login and the slot's database name.
  return connect->passed ? Passed("connected") : FailedConnection(r, *connect, "Lumaro", s->name);
}

// One outcome per path to a database server that the stage recorded, in its order, built by
// ReachOutcome. The list is empty when nothing was recorded, and no configuration test is made
// here.
Outcomes ReachRule(const RunFacts& r) {
  Outcomes outcomes;
  for (const ReachFacts& f : r.database.facts.reach) outcomes.push_back(ReachOutcome(r, f));
  return outcomes;
}

// Same three-state pattern as existence, but an unknown owner takes its reason from
// NeedsExistenceReason, so a database known to be missing is named as such.
Outcome OwnerOutcome(const RunFacts& r, const DatabaseSlotFacts* s) {
  return YesNoCheck(s ? s->ownedByProduct : std::nullopt,
                    NotReached(r.database, "database", NeedsExistenceReason(r, s)),
                    Passed("owned by the product's login"),
                    Failed(Verdict::Error, "owned by another login", "the product's login does not own this database"));
}

// The three lists come together, so each kind's comparison asks for all of them.
const LocalizedText kNoReferenceListsRemedy = {
    "Положите списки DBObjects_Func.txt, DBObjects_Proc.txt и DBObjects_Table.txt рядом с "
    "LMRTSWizard.exe и запустите мастер снова.",
    "Put the lists DBObjects_Func.txt, DBObjects_Proc.txt and DBObjects_Table.txt beside "
    "LMRTSWizard.exe and run the wizard again."};

// Nouns for one object kind, keyed by the same kind text that ObjectListFacts::kind holds and that
// the list's file name is built from.
struct ObjectKindText {
  const char* kind;
  const char* singular;
  const char* plural;
};
const ObjectKindText kObjectKinds[] = {
    {"Func", "function", "functions"}, {"Proc", "procedure", "procedures"}, {"Table", "table", "tables"}};

// Gives exactly one outcome per call. The nouns stay empty when the kind is not in kObjectKinds.
// Only the first ObjectListFacts of this kind is read, since every path inside the loop returns.
Outcomes ObjectListRule(const RunFacts& r, const char* kind) {
  const char* singular = "";
  const char* plural = "";
  for (const ObjectKindText& k : kObjectKinds) {
    if (std::string(k.kind) == kind) {
      singular = k.singular;
      plural = k.plural;
    }
  }
  // For "Func" this gives DBObjects_Func.txt, the same file the rule's title names.
  const std::string list = std::string("DBObjects_") + kind + ".txt";
  for (const ObjectListFacts& o : r.database.facts.objects) {
    if (o.kind != kind) continue;
    switch (o.state) {
      // A missing reference list skips the check instead of failing it, and the remedy names all
      // three lists because they come together.
      case ObjectListState::NoReferenceList: {
        Outcome o = Skipped("no reference list " + list + " in the current folder");
        o.remedy = kNoReferenceListsRemedy;
        return One(o);
      }
      case ObjectListState::NoConnection: {
        // ProductDatabaseFailure gives the product database's own failure text. When it is empty
        // no failure was recorded, so a fixed reason is used instead.
        const std::string failure = ProductDatabaseFailure(r);
        return One(Skipped(failure.empty() ? "no connection to the product database" : failure));
      }
      case ObjectListState::QueryFailed:
        // An Error with an empty observed value. The reason recorded with the query is kept when
        // there is one; otherwise a sentence naming the plural noun is used.
        return One(Failed(Verdict::Error, "",
                          o.reason.empty() ? "the query for the " + std::string(plural) + " failed" : o.reason));
      case ObjectListState::Compared: break;
    }
    // Once compared, the count alone decides: zero passes, and any number of missing objects is
    // only a Warning.
    if (o.missingCount == 0) return One(Passed("none missing"));
    // The observed value is the count, then up to kMissingObjectsShown names, then an ellipsis
    // when more are missing than were named. Example: count 7 with seven names gives "7: a, b, c,
    // d, e, …"; count 3 with three names gives "3: a, b, c"; count 7 with no names gives just "7".
    std::string observed = std::to_string(o.missingCount);
    const std::size_t shown = std::min(o.firstMissing.size(), kMissingObjectsShown);
    for (std::size_t n = 0; n < shown; ++n) observed += (n ? ", " : ": ") + o.firstMissing[n];
    if (shown > 0 && o.missingCount > shown) observed += ", …";
    // Picks the noun and the verb by the count. Example for Func: 1 gives "1 function of the
    // database is not in DBObjects_Func.txt", and 2 gives "2 functions of the database are not in
    // DBObjects_Func.txt".
    const bool one = o.missingCount == 1;
    return One(Failed(Verdict::Warning, observed,
                      std::to_string(o.missingCount) + " " + (one ? singular : plural) + " of the database " +
                          (one ? "is" : "are") + " not in " + list));
  }
  // No facts for this kind: a missing configuration is named first. Otherwise the reason is why
  // existence was not asked, which may be empty when the SA login passed.
  std::string why = NoConfigurationReason(r);
  if (why.empty()) why = ExistsWaitedFor(r);
  return One(NotReached(r.database, "database", why));
}

// Finding ids are read by support's tools: each stays byte for byte.
const Rule kDatabaseRules[] = {
    {"db.master",
     {"Вход в SQL Server как SA (база master)", "Login to SQL Server as SA (master database)"},
     {"Проверьте пароль SA (его спрашивает страница 4), что SQL Server в смешанном режиме проверки "
      "подлинности и что сервер, названный в DbEngine.ini, доступен с этого компьютера. Причина выше — "
      "текст драйвера.",
      "Check the SA password (page 4 asks for it), that SQL Server runs in mixed authentication mode and "
      "that the server DbEngine.ini names can be reached from this machine. The reason above is the "
      "driver's text."},
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) {
       // The master login is made as SA. With no fact the reason comes from the engine; otherwise
       // the login either passes or is worded by FailedConnection with the login SA and the
       // database master.
       const auto& m = r.database.facts.master;
       if (!m) return One(NotReached(r.database, "database", NoEngineReason(r)));
       return One(m->passed ? Passed("connected") : FailedConnection(r, *m, "SA", "master"));
     }},
    {"db.reach.",
     {"Путь к серверу баз данных %s", "The way to database server %s"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &ReachRule},
    {"db.exists.",
     {"База данных %s существует", "Database %s exists"},
     {"На сервере нет базы данных %s, названной в DbEngine.ini: восстановите её из резервной копии или "
      "установите заново с дистрибутива «Люмаро»; если имя в DbEngine.ini неверно, исправьте его.",
      "The server has no database %s, which DbEngine.ini names: restore it from a backup or install it "
      "again from the Lumaro distribution; if the name in DbEngine.ini is wrong, correct it."},
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &ExistsOutcome); }},
    {"db.exists",
     {"Базы данных «Люмаро» существуют", "The Lumaro databases exist"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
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
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &ConnectOutcome); }},
    {"db.connect",
     {"Подключение к базам «Люмаро»", "Connections to the Lumaro databases"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
    {"db.owner.",
     {"Владелец базы %s — логин Lumaro", "Database %s is owned by the Lumaro login"},
     {"Сделайте логин Lumaro владельцем базы: в Query Analyzer под SA выполните "
      "USE [%s]; EXEC sp_changedbowner 'Lumaro'.",
      "Make the Lumaro login the database's owner: in Query Analyzer, as SA, run "
      "USE [%s]; EXEC sp_changedbowner 'Lumaro'."},
     kNoRemedy,
     kNoRemedy,
     [](const RunFacts& r) { return PerDatabase(r, &OwnerOutcome); }},
    {"db.owner",
     {"Владелец баз «Люмаро»", "Owner of the Lumaro databases"},
     kNoRemedy,
     kNoRemedy,
     kNoRemedy,
     &WithoutConfiguration},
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
     kNoRemedy,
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
     kNoRemedy,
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
     kNoRemedy,
     [](const RunFacts& r) { return ObjectListRule(r, "Table"); }},
};

}  // namespace

// The view points into the static table, so it stays valid for the whole run; std::size supplies
// the count.
RuleTable DatabaseRules() { return {kDatabaseRules, std::size(kDatabaseRules)}; }

}  // namespace lmr::rules
