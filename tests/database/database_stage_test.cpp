// The database stage through OdbcConnection against the TDS stand-in, with a
// scripted SA password prompt: the "DataBaseOptions" section byte for byte,
// the progress marks, the closing wait and the product connection left for
// the network stage.
#include "database/database_stage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "common/text/text1251.h"
#include "database/bounded_connection.h"
#include "database/odbc_connection.h"
#include "misbehaving_peer_process.h"
#include "report_elements.h"
#include "scripted_prompt.h"
#include "stage/fake_progress_list.h"
#include "stage/page_captions.h"
#include "tds_standin_process.h"

namespace lmr {
namespace {

using test::FakeProgressList;
using test::ScriptedPrompt;
using test::StandinDatabase;
using test::StandinFixture;
using test::TdsStandin;
using test::Value;
using Answers = std::vector<std::optional<std::string>>;

const char kReport[] = "D.xml";
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<D.xml>\n\r";
const std::string kTail = "</DataBaseOptions></D.xml>";
const char* const kKinds[] = {"Func", "Proc", "Table"};

struct StageRun {
  std::string report;
  std::vector<std::string> lines;
  std::vector<std::uint32_t> waits;
  std::vector<std::string> shown;  // texts the SA password prompt showed
  int built = 0;                   // connections built
  std::unique_ptr<DbConnection> product;
  std::string error;
  DatabaseFacts facts;
};

// Reference lists in the current folder: kind -> lines; a kind left out has no file.
void WriteReferenceLists(const std::map<std::string, std::vector<std::string>>& lists) {
  for (const char* kind : kKinds) std::remove((std::string("DBObjects_") + kind + ".txt").c_str());
  for (const auto& [kind, lines] : lists) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    test::WriteAll("DBObjects_" + kind + ".txt", text);
  }
}

StageRun RunStage(bool engineRunning, const InstallationResult& installation, const Answers& answers,
                  const std::function<std::unique_ptr<DbConnection>()>& make = &CreateBoundedOdbcConnection) {
  StageRun r;
  FakeProgressList list;
  FillProgressList(list, DatabaseStepCaptions());
  int current = -1;
  ScriptedPrompt prompt(answers);
  {
    TTavXMLLogProvider writer(kReport);
    ProgressSteps steps(list, "Complete", current);
    StageHost host{writer, steps, [&](std::uint32_t ms) { r.waits.push_back(ms); }};
    const DbConnectionFactory create = [&] {
      ++r.built;
      return make();
    };
    try {
      RunDatabaseStage(host, engineRunning, installation, create, prompt, r.product, r.facts);
    } catch (const std::exception& e) {
      r.error = e.what();
    }
  }
  r.report = test::ReadAll(kReport);
  r.lines = list.lines;
  r.shown = prompt.shown;
  return r;
}

std::vector<std::string> Lines(std::size_t marked) {
  return test::MarkedLines(DatabaseStepCaptions(), marked, "Complete");
}

// Slots 1, 5 and 4 named, on the stand-in; 2, 3 and 6 empty as the
// installation stage leaves them.
InstallationResult Slots(const std::string& server) {
  InstallationResult r;
  r.ServerConfigFound = true;
  r.DbServer1 = r.DbServer5 = r.DbServer4 = server;
  r.DbName1 = "Tav";
  r.DbName5 = "School";
  r.DbName4 = "Search";
  return r;
}

std::vector<StandinDatabase> ProductDatabases() {
  return {{"Tav", "Lumaro"}, {"School", "Lumaro", {"CalcA", "CalcB"}, {"sp_one"}, {"Pupils"}}, {"Search", "Lumaro"}};
}

// The section of a run whose checks all found what they look for, with the
// step 5 elements given.
std::string FullSection(const std::string& objects = "") {
  return "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_Tav", "Yes") +
         Value("Exist_School", "Yes") + Value("Exist_Search", "Yes") + Value("Exist_", "No") + Value("Exist_", "No") +
         Value("Exist_", "No") + Value("Tav_Connected", "Yes") + Value("School_Connected", "Yes") +
         Value("Search_Connected", "Yes") + Value("Access_Lumaro_To_TavDB", "Yes") +
         Value("Access_Lumaro_To_SchoolDB", "Yes") + Value("Access_Lumaro_To_SearchDB", "Yes") + objects;
}

const std::map<std::string, std::vector<std::string>> kCompleteLists = {
    {"Func", {"CalcA", "CalcB"}}, {"Proc", {"sp_one"}}, {"Table", {"Pupils"}}};

TEST(RunDatabaseStage, EngineStoppedWritesOneElementAndConnectsNowhere) {
  StageRun r = RunStage(false, Slots("127.0.0.1,1"), {});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.report, kHead + "<DataBaseOptions>" + Value("SQLServer_Status", "Not Installing or Not Ready") + kTail);
  EXPECT_EQ(r.lines, Lines(0));
  EXPECT_EQ(r.built, 0);
  EXPECT_TRUE(r.waits.empty());
  EXPECT_EQ(r.product, nullptr);
}

// Each case: the server's SA password and databases, the prompt's answers,
// the slots, the reference lists, and what the stage leaves.
TEST(RunDatabaseStage, SectionByServerAndSlots) {
  struct Case {
    const char* what;
    std::string saPassword;
    std::vector<StandinDatabase> databases;
    Answers answers;
    std::function<void(InstallationResult&)> slots;  // changes to Slots(stand-in)
    std::map<std::string, std::vector<std::string>> lists;
    std::string section;  // the section's text before its end tag
    std::size_t marked;
    std::vector<std::string> shown;
    bool completed;  // ran to its end and waited
    bool productOpen;
  };
  const auto same = [](InstallationResult&) {};
  // clang-format off
  const Case cases[] = {
      {"all found, empty SA password, complete lists", "", ProductDatabases(), {}, same, kCompleteLists,
       FullSection(), 5, {}, true, true},
      {"wrong, then right SA password", "S3cret;", ProductDatabases(), {"wrong", "S3cret;"}, same, kCompleteLists,
       FullSection(), 5, {"", "wrong"}, true, true},
      {"Cancel at the prompt", "S3cret", ProductDatabases(), {"wrong", std::nullopt}, same, kCompleteLists,
       "<DataBaseOptions>" + Value("MasterDB_Connected", "No") + Value("MasterBD_State", "Connected Failed"), 1,
       {"", "wrong"}, false, false},
      {"no configuration", "", ProductDatabases(), {std::nullopt},
       [](InstallationResult& r) { r = InstallationResult(); }, kCompleteLists,
       "<DataBaseOptions>" + Value("MasterDB_Connected", "No") +
           Value("Server_Lumaro_State", "Not Installing or Not Found"),
       1, {""}, false, false},
      {"no configuration, master reached", "", ProductDatabases(), {},
       [](InstallationResult& r) { r.ServerConfigFound = false; }, kCompleteLists,
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") +
           Value("Server_Lumaro_State", "Not Installing or Not Found"),
       1, {}, false, false},
      {"slot 4's database missing", "", {{"Tav", "Lumaro"}, {"SCHOOL", "Lumaro", {"CalcA", "CalcB"}, {"sp_one"}, {"Pupils"}}},
       {}, same, kCompleteLists,
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_Tav", "Yes") +
           Value("Exist_School", "Yes") + Value("Exist_Search", "No") + Value("Exist_", "No") + Value("Exist_", "No") +
           Value("Exist_", "No") + Value("Tav_Connected", "Yes") + Value("School_Connected", "Yes") +
           Value("Search_Connected", "No") + Value("Access_Lumaro_To_TavDB", "Yes") +
           Value("Access_Lumaro_To_SchoolDB", "Yes") + Value("Access_Lumaro_To_SearchDB", "No"),
       5, {}, true, true},
      {"slot 1's database owned by another login", "",
       {{"Tav", "sa", {}, {}, {}, {"Lumaro"}}, ProductDatabases()[1], ProductDatabases()[2]}, {}, same, kCompleteLists,
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_Tav", "Yes") +
           Value("Exist_School", "Yes") + Value("Exist_Search", "Yes") + Value("Exist_", "No") + Value("Exist_", "No") +
           Value("Exist_", "No") + Value("Tav_Connected", "Yes") + Value("School_Connected", "Yes") +
           Value("Search_Connected", "Yes") + Value("Access_Lumaro_To_TavDB", "No") +
           Value("Access_Lumaro_To_SchoolDB", "Yes") + Value("Access_Lumaro_To_SearchDB", "Yes"),
       5, {}, true, true},
      {"objects the reference lists lack", "", ProductDatabases(), {}, same,
       {{"Func", {"calca", "Other"}}, {"Proc", {"SP_ONE"}}, {"Table", {}}},
       FullSection("<Functions_Not_Found>" + Value("F", "CalcB") + "</Functions_Not_Found><Tables_Not_Found>" +
                   Value("T", "Pupils") + "</Tables_Not_Found>"),
       5, {}, true, true},
      {"no reference lists", "", ProductDatabases(), {}, same, {}, FullSection(), 5, {}, true, true},
      {"only the procedure list, lacking one", "", ProductDatabases(), {}, same, {{"Proc", {"sp_two"}}},
       FullSection("<Procedures_Not_Found>" + Value("P", "sp_one") + "</Procedures_Not_Found>"), 5, {}, true, true},
      {"slot 5's server unreachable", "", ProductDatabases(), {},
       [](InstallationResult& r) { r.DbServer5 = TdsStandin::Unreachable(); }, {{"Func", {}}, {"Table", {}}},
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_Tav", "Yes") +
           Value("Exist_School", "Yes") + Value("Exist_Search", "Yes") + Value("Exist_", "No") + Value("Exist_", "No") +
           Value("Exist_", "No") + Value("Tav_Connected", "Yes") + Value("School_Connected", "No") +
           Value("Search_Connected", "Yes") + Value("Access_Lumaro_To_TavDB", "Yes") +
           Value("Access_Lumaro_To_SchoolDB", "Yes") + Value("Access_Lumaro_To_SearchDB", "Yes"),
       5, {}, true, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TdsStandin standin("stage", StandinFixture(c.saPassword, c.databases));
    InstallationResult slots = Slots(standin.Server());
    c.slots(slots);
    WriteReferenceLists(c.lists);
    StageRun r = RunStage(true, slots, c.answers);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.report, kHead + c.section + kTail) << c.what;
    EXPECT_EQ(r.lines, Lines(c.marked)) << c.what;
    EXPECT_EQ(r.shown, c.shown) << c.what;
    EXPECT_EQ(r.waits, c.completed ? std::vector<std::uint32_t>{1000} : std::vector<std::uint32_t>{}) << c.what;
    ASSERT_EQ(r.product != nullptr, c.completed) << c.what;
    EXPECT_EQ(r.product && r.product->IsOpen(), c.productOpen) << c.what;
    // Neither password reaches the report.
    for (const std::string& secret : {c.saPassword, std::string("Brevanto")}) {
      if (!secret.empty()) {
        EXPECT_EQ(r.report.find(secret), std::string::npos) << c.what;
      }
    }
  }
}

// What the findings get beside the section: the reasons the report has no
// place for, and why an object comparison found nothing.
TEST(RunDatabaseStage, FactsCarryTheReasons) {
  struct Case {
    const char* what;
    std::string saPassword;
    std::vector<StandinDatabase> databases;
    Answers answers;
    std::function<void(InstallationResult&)> slots;
    std::map<std::string, std::vector<std::string>> lists;
    std::function<void(const DatabaseFacts&)> check;
  };
  const auto same = [](InstallationResult&) {};
  const auto state = [](const DatabaseFacts& f, std::size_t n) { return f.objects.at(n).state; };
  // clang-format off
  const Case cases[] = {
      {"Cancel at the prompt", "S3cret", ProductDatabases(), {std::nullopt}, same, kCompleteLists,
       [](const DatabaseFacts& f) {
         ASSERT_TRUE(f.master);
         EXPECT_FALSE(f.master->passed);
         EXPECT_EQ(f.master->reason.rfind("cancelled at the SA prompt after: ", 0), 0u) << f.master->reason;
         EXPECT_NE(f.master->reason.find("Login failed"), std::string::npos) << f.master->reason;
         EXPECT_TRUE(f.slots.empty());
         EXPECT_TRUE(f.objects.empty());
       }},
      {"slot 5's server unreachable", "", ProductDatabases(), {},
       [](InstallationResult& r) { r.DbServer5 = TdsStandin::Unreachable(); }, kCompleteLists,
       [&](const DatabaseFacts& f) {
         ASSERT_TRUE(f.master && f.master->passed);
         ASSERT_EQ(f.slots.size(), 3u);
         EXPECT_EQ(f.slots[1].slot + f.slots[1].name, "5School");
         EXPECT_EQ(f.slots[1].exists, true);
         ASSERT_TRUE(f.slots[1].connect);
         EXPECT_FALSE(f.slots[1].connect->passed);
         EXPECT_FALSE(f.slots[1].connect->reason.empty());
         EXPECT_TRUE(f.slots[0].connect->passed && f.slots[0].connect->reason.empty());
         EXPECT_EQ(state(f, 0), ObjectListState::NoConnection);
       }},
      {"slot 4 missing, slot 1 owned by another login, lists lacking", "",
       {{"Tav", "sa"}, ProductDatabases()[1]}, {}, same, {{"Func", {"calca"}}, {"Table", {}}},
       [&](const DatabaseFacts& f) {
         ASSERT_EQ(f.slots.size(), 3u);
         EXPECT_EQ(f.slots[0].ownedByProduct, false);
         EXPECT_EQ(f.slots[1].ownedByProduct, true);
         EXPECT_EQ(f.slots[2].exists, false);
         ASSERT_EQ(f.objects.size(), 3u);
         EXPECT_EQ(f.objects[0].kind + std::to_string(f.objects[0].missingCount), "Func1");
         EXPECT_EQ(f.objects[0].firstMissing, std::vector<std::string>{"CalcB"});
         EXPECT_EQ(state(f, 1), ObjectListState::NoReferenceList);
         EXPECT_EQ(state(f, 2), ObjectListState::Compared);
         EXPECT_EQ(f.objects[2].missingCount, 1u);
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TdsStandin standin("stage_facts", StandinFixture(c.saPassword, c.databases));
    InstallationResult slots = Slots(standin.Server());
    c.slots(slots);
    WriteReferenceLists(c.lists);
    const StageRun r = RunStage(true, slots, c.answers);
    EXPECT_EQ(r.error, "");
    c.check(r.facts);
  }
}

// A failed object query is told from a missing list or connection.
TEST(CompareObjects, QueryFailureKeepsTheDriversText) {
  TdsStandin standin("compare_failed",
                     StandinFixture("", ProductDatabases(), R"({"malformed_token": {"query": "sysobjects:P"}})"));
  WriteReferenceLists({{"Proc", {}}});
  auto product = BuildConnection(&CreateBoundedOdbcConnection, standin.Server(), "School", "Lumaro", "Brevanto");
  ASSERT_TRUE(TryConnect(product.get()));
  const ObjectComparison c = CompareObjects("Proc", product.get());
  EXPECT_EQ(c.state, ObjectListState::QueryFailed);
  EXPECT_FALSE(c.reason.empty());
  EXPECT_TRUE(c.missing.empty());
}

TEST(RunDatabaseStage, NamesWithBlanksMarkupAndCyrillic) {
  const std::string name = "\xD8\xEA\xEE\xEB\xE0 \xB9 5 & <\xC4\xE5\xF2\xE8>";  // Школа № 5 & <Дети>
  const std::string function = "\xD4\xF3\xED\xEA\xF6\xE8\xFF a<b>&c";           // Функция a<b>&c
  TdsStandin standin("stage_names",
                     StandinFixture("", {{Cp1251ToUtf8(name), "Lumaro", {Cp1251ToUtf8(function), "Known"}}}));
  InstallationResult slots = Slots(standin.Server());
  slots.DbName1 = slots.DbName5 = slots.DbName4 = name;
  WriteReferenceLists({{"Func", {"known"}}});
  StageRun r = RunStage(true, slots, {});
  EXPECT_EQ(r.error, "");
  // Blanks, "№" and markup are no name characters: the writer puts "_" for each.
  const std::string element = "\xD8\xEA\xEE\xEB\xE0___5____\xC4\xE5\xF2\xE8_";
  const std::string section =
      "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_" + element, "Yes") +
      Value("Exist_" + element, "Yes") + Value("Exist_" + element, "Yes") + Value("Exist_", "No") +
      Value("Exist_", "No") + Value("Exist_", "No") + Value(element + "_Connected", "Yes") +
      Value(element + "_Connected", "Yes") + Value(element + "_Connected", "Yes") +
      Value("Access_Lumaro_To_" + element + "DB", "Yes") + Value("Access_Lumaro_To_" + element + "DB", "Yes") +
      Value("Access_Lumaro_To_" + element + "DB", "Yes") + "<Functions_Not_Found>" +
      Value("F", "\xD4\xF3\xED\xEA\xF6\xE8\xFF a&lt;b&gt;&#0038;c") + "</Functions_Not_Found>";
  EXPECT_EQ(r.report, kHead + section + kTail);
  EXPECT_EQ(r.waits, std::vector<std::uint32_t>{1000});
}

// A connection lost while rows are read leaves the stage with the driver's
// error: the step reached is marked, the open elements are closed, no wait.
// A command that fails outright is swallowed by the object lists.
TEST(RunDatabaseStage, BrokenResultsFromTheServer) {
  struct Case {
    const char* what;
    std::string fault;
    std::string section;
    std::size_t marked;
    bool completed;
  };
  // clang-format off
  const Case cases[] = {
      {"database list dropped after a row", R"({"drop_after_rows": {"query": "sp_databases", "rows": 1}})",
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes"), 2, false},
      // The driver gives the connection up, so the table list finds nothing either.
      {"malformed function list", R"({"malformed_token": {"query": "sysobjects:FN"}})", FullSection(), 5, true},
      {"function list dropped after a row", R"({"drop_after_rows": {"query": "sysobjects:FN", "rows": 1}})",
       FullSection(), 5, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TdsStandin standin("stage_broken", StandinFixture("", ProductDatabases(), c.fault));
    WriteReferenceLists({{"Func", {}}, {"Table", {}}});
    StageRun r = RunStage(true, Slots(standin.Server()), {});
    if (c.completed) {
      EXPECT_EQ(r.error, "") << c.what;
    } else {
      EXPECT_NE(r.error.find("Unexpected EOF from the server"), std::string::npos) << c.what << ": " << r.error;
    }
    EXPECT_EQ(r.report, kHead + c.section + kTail) << c.what;
    EXPECT_EQ(r.lines, Lines(c.marked)) << c.what;
    EXPECT_EQ(r.waits, c.completed ? std::vector<std::uint32_t>{1000} : std::vector<std::uint32_t>{}) << c.what;
  }
}

// Short bounds, so a server that never answers costs seconds here.
constexpr DbBounds kShortBounds{2000, 3000};

std::unique_ptr<DbConnection> ShortBoundedConnection() {
  return std::make_unique<BoundedConnection>(CreateOdbcConnection(), kShortBounds);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A server that accepts and never answers, through unixODBC + FreeTDS: the
// driver's own login time-out does not end that wait (it connects again),
// the wizard's bound does, and the slot counts as not connected.
TEST(RunDatabaseStage, ServerThatNeverAnswersEndsByTheLoginBound) {
  struct Case {
    const char* what;
    bool slot1;  // slot 1's server (and master's) silent, else slot 5's
    Answers answers;
    std::function<std::string(const std::string& silent)> section;
    std::size_t marked;
    bool completed;
  };
  // clang-format off
  const Case cases[] = {
      {"slot 5", false, {},
       [](const std::string&) {
         return "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_Tav", "Yes") +
                Value("Exist_School", "Yes") + Value("Exist_Search", "Yes") + Value("Exist_", "No") +
                Value("Exist_", "No") + Value("Exist_", "No") + Value("Tav_Connected", "Yes") +
                Value("School_Connected", "No") + Value("Search_Connected", "Yes") +
                Value("Access_Lumaro_To_TavDB", "Yes") + Value("Access_Lumaro_To_SchoolDB", "Yes") +
                Value("Access_Lumaro_To_SearchDB", "Yes");
       },
       5, true},
      // Master lives on slot 1's server: the prompt comes after the bound, and is cancelled.
      {"slot 1", true, {std::nullopt},
       [](const std::string&) {
         return "<DataBaseOptions>" + Value("MasterDB_Connected", "No") + Value("MasterBD_State", "Connected Failed");
       },
       1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TdsStandin standin("stage_silent", StandinFixture("", ProductDatabases()));
    test::MisbehavingPeer silent("stage_silent_peer", "silent");
    const std::string silentServer = "127.0.0.1," + std::to_string(silent.Port());
    InstallationResult slots = Slots(standin.Server());
    (c.slot1 ? slots.DbServer1 : slots.DbServer5) = silentServer;
    WriteReferenceLists({{"Func", {}}, {"Table", {}}});
    const auto start = std::chrono::steady_clock::now();
    StageRun r = RunStage(true, slots, c.answers, &ShortBoundedConnection);
    const double seconds = SecondsSince(start);
    EXPECT_LT(seconds, kShortBounds.loginMs / 1000.0 + 5) << c.what;
    EXPECT_GE(seconds, kShortBounds.loginMs / 1000.0) << c.what;
    EXPECT_NE(silent.Log().find("accepted"), std::string::npos) << c.what;
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.report, kHead + c.section(silentServer) + kTail) << c.what;
    EXPECT_EQ(r.lines, Lines(c.marked)) << c.what;
    EXPECT_EQ(r.waits, c.completed ? std::vector<std::uint32_t>{1000} : std::vector<std::uint32_t>{}) << c.what;
    if (c.completed) {
      ASSERT_NE(r.product, nullptr);
      EXPECT_FALSE(r.product->IsOpen());
      // Left with the call that did not end: never used again.
      try {
        r.product->Execute("sp_databases");
        ADD_FAILURE() << "the lost connection ran a command";
      } catch (const DbError& e) {
        EXPECT_EQ(std::string(e.what()), "The database server " + silentServer +
                                             " did not answer in time before; the wizard does not ask it again on "
                                             "this connection");
      }
    }
  }
}

// Master's server accepts and never answers: each OK at the SA prompt after
// the login bound is a new connection that reaches the server and waits its
// own bound, until the prompt is cancelled.
TEST(RunDatabaseStage, EachOkAfterTheLoginBoundReachesTheServerAnew) {
  TdsStandin standin("stage_silent_master", StandinFixture("", ProductDatabases()));
  test::MisbehavingPeer silent("stage_silent_master_peer", "silent");
  const std::string silentServer = "127.0.0.1," + std::to_string(silent.Port());
  InstallationResult slots = Slots(standin.Server());
  slots.DbServer1 = silentServer;
  const auto start = std::chrono::steady_clock::now();
  StageRun r = RunStage(true, slots, {"one", "two", std::nullopt}, &ShortBoundedConnection);
  const double seconds = SecondsSince(start);
  EXPECT_EQ(r.shown, (std::vector<std::string>{"", "one", "two"}));
  EXPECT_EQ(r.built, 3);
  std::size_t accepted = 0;
  const std::string log = silent.Log();
  for (std::size_t at = log.find("accepted"); at != std::string::npos; at = log.find("accepted", at + 1)) ++accepted;
  EXPECT_GE(accepted, 3u) << log;
  EXPECT_GE(seconds, 3 * kShortBounds.loginMs / 1000.0);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.report, kHead + "<DataBaseOptions>" + Value("MasterDB_Connected", "No") +
                          Value("MasterBD_State", "Connected Failed") + kTail);
  EXPECT_EQ(r.lines, Lines(1));
  ASSERT_TRUE(r.facts.master);
  EXPECT_FALSE(r.facts.master->passed);
  EXPECT_EQ(r.facts.master->reason, "cancelled at the SA prompt after: no answer from " + silentServer + " within 2 s");
}

// A server that never answers one batch: the statement's bound ends it, and
// the stage goes on as for that statement's failure.
TEST(RunDatabaseStage, BatchNeverAnsweredEndsByTheStatementBound) {
  struct Case {
    const char* what;
    std::string fault;
    std::string section;
    std::size_t marked;
    bool raised;  // left the stage with the time-out, else ran to its end
  };
  // clang-format off
  const Case cases[] = {
      {"database list: the stage's error path", R"({"never_answer": {"query": "sp_databases"}})",
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes"), 2, true},
      // Access failures count as "No"; master is not used again after the first.
      {"access list: each answer No", R"({"never_answer": {"query": "sp_MShasdbaccess"}})",
       "<DataBaseOptions>" + Value("MasterDB_Connected", "Yes") + Value("Exist_Tav", "Yes") +
           Value("Exist_School", "Yes") + Value("Exist_Search", "Yes") + Value("Exist_", "No") + Value("Exist_", "No") +
           Value("Exist_", "No") + Value("Tav_Connected", "Yes") + Value("School_Connected", "Yes") +
           Value("Search_Connected", "Yes") + Value("Access_Lumaro_To_TavDB", "No") +
           Value("Access_Lumaro_To_SchoolDB", "No") + Value("Access_Lumaro_To_SearchDB", "No"),
       5, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TdsStandin standin("stage_stall", StandinFixture("", ProductDatabases(), c.fault));
    WriteReferenceLists(kCompleteLists);
    const auto start = std::chrono::steady_clock::now();
    StageRun r = RunStage(true, Slots(standin.Server()), {}, &ShortBoundedConnection);
    const double seconds = SecondsSince(start);
    EXPECT_LT(seconds, kShortBounds.statementMs / 1000.0 + 5) << c.what;
    EXPECT_NE(standin.Log().find("never answering"), std::string::npos) << c.what;
    EXPECT_EQ(r.error, c.raised ? "no answer from " + standin.Server() + " within 3 s" : "") << c.what;
    EXPECT_EQ(r.report, kHead + c.section + kTail) << c.what;
    EXPECT_EQ(r.lines, Lines(c.marked)) << c.what;
    EXPECT_EQ(r.waits, c.raised ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{1000}) << c.what;
  }
}

TEST(CompareObjectList, DatabaseNamesTheReferenceListLacks) {
  const std::string cyrillic = "\xD0\xE0\xF1\xF7\xB8\xF2";  // Расчёт
  TdsStandin standin("compare", StandinFixture("", {{"School", "Lumaro", {"CalcA", "CalcB", Cp1251ToUtf8(cyrillic)}}}));
  auto product = BuildConnection(&CreateOdbcConnection, standin.Server(), "School", "Lumaro", "Brevanto");
  // Without a connection or a reference list: nothing.
  WriteReferenceLists({});
  EXPECT_EQ(CompareObjectList("Func", product.get()), std::vector<std::string>{});
  WriteReferenceLists({{"Func", {}}});
  EXPECT_EQ(CompareObjectList("Func", nullptr), std::vector<std::string>{});
  // A closed connection lists no objects.
  EXPECT_EQ(CompareObjectList("Func", product.get()), std::vector<std::string>{});
  ASSERT_TRUE(TryConnect(product.get()));
  struct Case {
    std::vector<std::string> reference;
    std::vector<std::string> missing;
  };
  // clang-format off
  const Case cases[] = {
      {{}, {"CalcA", "CalcB", cyrillic}},
      {{"CALCB", "\xF0\xC0\xD1\xD7\xA8\xD2"}, {"CalcA"}},  // рАСЧЁТ: case ignored for Cyrillic too
      {{"CalcA", "CalcB", cyrillic, "Extra"}, {}},         // one way: "Extra" is not reported
      {{"CalcA ", " CalcB", "Calc"}, {"CalcA", "CalcB", cyrillic}},  // lines compare whole
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteReferenceLists({{"Func", c.reference}});
    EXPECT_EQ(CompareObjectList("Func", product.get()), c.missing);
  }
}

TEST(CompareObjectList, HundredThousandObjectsThroughTheDriver) {
  // A database with 100,000 functions and a reference list lacking the last
  // ten, its other lines in upper case: the whole result comes through the
  // driver row by row, and the comparison keeps the database's order.
  std::vector<std::string> functions, reference;
  for (int i = 0; i < 100000; ++i) {
    functions.push_back("fn_" + std::to_string(i));
    if (i < 99990) reference.push_back("FN_" + std::to_string(i));
  }
  TdsStandin standin("compare_big", StandinFixture("", {{"School", "Lumaro", functions}}));
  auto product = BuildConnection(&CreateOdbcConnection, standin.Server(), "School", "Lumaro", "Brevanto");
  ASSERT_TRUE(TryConnect(product.get()));
  WriteReferenceLists({{"Func", reference}});
  const std::vector<std::string> missing(functions.end() - 10, functions.end());
  EXPECT_EQ(CompareObjectList("Func", product.get()), missing);
  WriteReferenceLists({});
}

}  // namespace
}  // namespace lmr
