// The database functions through OdbcConnection against the TDS stand-in:
// the password loop, each query, and each row of their failure table. A
// small fake stands in only where the stand-in cannot answer so.
#include "database/database_access.h"

#include <gtest/gtest.h>

#include "common/text/text1251.h"
#include "database/connection_string.h"
#include "database/odbc_connection.h"
#include "fake_db_connection.h"
#include "scripted_prompt.h"
#include "tds_standin_process.h"

namespace lmr {
namespace {

using test::ScriptedPrompt;
using test::StandinFixture;
using test::TdsStandin;

// The name is kept in CP1251 bytes, while StandardFixture hands it to the server converted to
// UTF-8. The list tests expect these CP1251 bytes back, so the database layer must turn the
// driver's text back into CP1251.
const std::string kCyrillicFunction = "\xD0\xE0\xF1\xF7\xB8\xF2";  // Расчёт
const std::string kCyrillicDatabase = "\xD8\xEA\xEE\xEB\xE0";      // Школа

// The server has SA with the given password and three databases. School is owned by Lumaro, with
// two functions, one procedure and tables T1 and T2. The Cyrillic-named database is owned by
// Lumaro, and Other is owned by sa. The default faults "{}" injects no failure.
std::string StandardFixture(const std::string& saPassword, const std::string& faults = "{}") {
  return StandinFixture(saPassword,
                        {{"School", "Lumaro", {"CalcA", Cp1251ToUtf8(kCyrillicFunction)}, {"sp_a"}, {"T1", "T2"}},
                         {Cp1251ToUtf8(kCyrillicDatabase), "Lumaro"},
                         {"Other", "sa"}},
                        faults);
}

// Returns an unopened connection built with the ODBC factory, as BuildConnection does; each test
// opens it itself or leaves it closed on purpose.
std::unique_ptr<DbConnection> Build(const TdsStandin& s, const std::string& database, const std::string& login,
                                    const std::string& password) {
  return BuildConnection(&CreateOdbcConnection, s.Server(), database, login, password);
}

TEST(ConnectWithPasswordPrompt, AsksAfterEachRefusalUntilOpenOrCancel) {
  using Answers = std::vector<std::optional<std::string>>;
  struct Case {
    const char* what;
    std::string saPassword;  // on the server
    Answers answers;
    bool opened;
    // Each entry is the password the prompt was shown when asked, which is the one just refused.
    // For "wrong, then right", "" fails and the prompt shows "" and answers "wrong"; that fails,
    // so it shows "wrong" and answers "secret".
    std::vector<std::string> shown;
    std::string password;  // the variable afterwards
  };
  // After a cancel the variable keeps the last refused answer, as in "wrong, then cancel" where it
  // ends as "wrong", not as the empty start.
  const Case cases[] = {
      {"empty password accepted", "", {}, true, {}, ""},
      {"wrong, then right", "secret", {"wrong", "secret"}, true, {"", "wrong"}, "secret"},
      {"cancel at once", "secret", {std::nullopt}, false, {""}, ""},
      {"wrong, then cancel", "secret", {"wrong", std::nullopt}, false, {"", "wrong"}, "wrong"},
      // A refused password holding ";" does not spoil the next attempt.
      {"wrong with a semicolon, then right", "right", {"a;b", "right"}, true, {"", "a;b"}, "right"},
      {"right with a semicolon", "x;y", {"x;y"}, true, {""}, "x;y"},
  };
  for (const Case& c : cases) {
    // A fresh server per case, so a refused login from one case cannot affect the next.
    TdsStandin standin("prompt_loop", StandardFixture(c.saPassword));
    auto connection = Build(standin, "Master", "SA", "");
    ScriptedPrompt prompt(c.answers);
    std::string password;
    EXPECT_EQ(ConnectWithPasswordPrompt(connection, &CreateOdbcConnection, password, prompt), c.opened) << c.what;
    EXPECT_EQ(connection->IsOpen(), c.opened) << c.what;
    EXPECT_EQ(prompt.shown, c.shown) << c.what;
    EXPECT_EQ(password, c.password) << c.what;
    // Parsing the connection string back must give the final password, so a ";" inside it must not
    // split the string.
    EXPECT_EQ(ParseConnectionString(connection->ConnectionString()).password, c.password) << c.what;
  }
  // A null connection gives false without changing the password, using a prompt that holds no
  // answers.
  ScriptedPrompt never({});
  std::string password = "kept";
  std::unique_ptr<DbConnection> none;
  EXPECT_FALSE(ConnectWithPasswordPrompt(none, &CreateOdbcConnection, password, never));
  EXPECT_EQ(password, "kept");
}

TEST(BuildConnection, UnopenedWithTheFixedStringAndTimeout) {
  // Neither opened nor used: building only sets it up.
  const auto recorder = [] {
    auto script = std::make_shared<test::FakeDbScript>();
    script->open = [](const std::string&) -> bool { throw std::logic_error("opened"); };
    script->makeRows = []() -> std::unique_ptr<DbRecordSet> { throw std::logic_error("executed"); };
    return std::make_unique<test::FakeDbConnection>(script);
  };
  auto c = BuildConnection(recorder, "MYPC", "Master", "SA", "");
  // The string is fixed field by field: an empty password still appears as "Password=;", and the
  // server goes in Data Source last.
  EXPECT_EQ(c->ConnectionString(),
            "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=SA;Initial Catalog=Master;"
            "Data Source=MYPC");
  // The builder sets a 30-second command timeout. The cast is valid only because the recorder
  // factory made a FakeDbConnection.
  EXPECT_EQ(static_cast<test::FakeDbConnection&>(*c).CommandTimeout(), 30);
}

TEST(TryConnect, TrueOnlyWhenItOpens) {
  TdsStandin standin("try_connect", StandardFixture(""));
  EXPECT_FALSE(TryConnect(nullptr));
  auto good = Build(standin, "School", "Lumaro", "Brevanto");
  EXPECT_TRUE(TryConnect(good.get()));
  EXPECT_TRUE(good->IsOpen());
  // Three refusals: a wrong password, a database the login may not use, and a server no one
  // listens on. Each must give false, not throw.
  std::unique_ptr<DbConnection> refused[] = {
      Build(standin, "School", "Lumaro", "wrong"),    // wrong password
      Build(standin, "Other", "Lumaro", "Brevanto"),  // a database the login may not use
      BuildConnection(&CreateOdbcConnection, TdsStandin::Unreachable(), "School", "Lumaro", "Brevanto")};
  for (const auto& c : refused) {
    EXPECT_FALSE(TryConnect(c.get())) << c->ConnectionString();
    EXPECT_FALSE(c->IsOpen());
  }
}

using ListFunction = bool (*)(DbConnection*, std::vector<std::string>&);

TEST(ListQueries, NamesInRowOrder) {
  TdsStandin standin("lists", StandardFixture(""));
  auto product = Build(standin, "School", "Lumaro", "Brevanto");
  auto master = Build(standin, "Master", "SA", "");
  ASSERT_TRUE(TryConnect(product.get()));
  ASSERT_TRUE(TryConnect(master.get()));
  struct Case {
    ListFunction list;
    DbConnection* connection;
    std::vector<std::string> names;
  };
  // Names come in the server's row order. The database list starts with "master" and then follows
  // the fixture's order, and master has no functions, so its list is emptied.
  const Case cases[] = {
      {&ListDatabases, master.get(), {"master", "School", kCyrillicDatabase, "Other"}},
      {&ListFunctions, product.get(), {"CalcA", kCyrillicFunction}},
      {&ListProcedures, product.get(), {"sp_a"}},
      {&ListTables, product.get(), {"T1", "T2"}},
      {&ListFunctions, master.get(), {}},
  };
  for (const Case& c : cases) {
    // The stale entry checks that a successful list replaces the vector rather than appending to
    // it.
    std::vector<std::string> list = {"left from before"};
    EXPECT_TRUE(c.list(c.connection, list));
    EXPECT_EQ(list, c.names);
  }
}

// Unlike HasDatabaseAccess, the list queries do not open a closed connection: they return false
// and keep the vector as it was.
TEST(ListQueries, AbsentOrClosedConnectionLeavesTheListAlone) {
  TdsStandin standin("lists_closed", StandardFixture(""));
  auto closed = Build(standin, "School", "Lumaro", "Brevanto");
  for (ListFunction list : {&ListDatabases, &ListFunctions, &ListProcedures, &ListTables}) {
    for (DbConnection* c : {static_cast<DbConnection*>(nullptr), closed.get()}) {
      std::vector<std::string> names = {"kept"};
      EXPECT_FALSE(list(c, names));
      EXPECT_EQ(names, std::vector<std::string>{"kept"});
    }
  }
  EXPECT_FALSE(closed->IsOpen());
}

// A failed command: the object lists swallow it and come back empty, the
// database list lets it through. An error while the rows are read passes
// through all of them.
TEST(ListQueries, FailedCommandAndBrokenRows) {
  struct Case {
    const char* fault;
    ListFunction list;
    const char* database;
    const char* login;
    const char* password;
    // When true, the call must throw DbError; otherwise it returns false with the vector emptied.
    bool raises;
  };
  // The query key selects which command the server breaks. Dropping after 0 rows acts as a failed
  // command, which the object lists swallow; dropping after 1 row breaks the reading of rows,
  // which passes through as DbError.
  const Case cases[] = {
      {R"({"malformed_token": {"query": "sysobjects:FN"}})", &ListFunctions, "School", "Lumaro", "Brevanto", false},
      {R"({"drop_after_rows": {"query": "sysobjects:P", "rows": 0}})", &ListProcedures, "School", "Lumaro", "Brevanto",
       false},
      {R"({"malformed_token": {"query": "sysobjects:U"}})", &ListTables, "School", "Lumaro", "Brevanto", false},
      {R"({"malformed_token": {"query": "sp_databases"}})", &ListDatabases, "Master", "SA", "", true},
      {R"({"drop_after_rows": {"query": "sysobjects:FN", "rows": 1}})", &ListFunctions, "School", "Lumaro", "Brevanto",
       true},
  };
  for (const Case& c : cases) {
    TdsStandin standin("lists_failing", StandardFixture("", c.fault));
    auto connection = Build(standin, c.database, c.login, c.password);
    ASSERT_TRUE(TryConnect(connection.get()));
    std::vector<std::string> names = {"left from before"};
    if (c.raises) {
      EXPECT_THROW(c.list(connection.get(), names), DbError) << c.fault;
    } else {
      EXPECT_FALSE(c.list(connection.get(), names)) << c.fault;
      // A failing command clears the old contents, whereas an absent or closed connection leaves
      // them untouched.
      EXPECT_EQ(names, std::vector<std::string>{}) << c.fault;
    }
  }
}

TEST(DatabaseExists, ByNameWithoutRegardToCase) {
  TdsStandin standin("exists", StandardFixture(""));
  auto master = Build(standin, "Master", "SA", "");
  // DatabaseExists does not open the connection: on a closed one it answers false.
  EXPECT_FALSE(DatabaseExists(master.get(), "School"));  // not open yet
  EXPECT_FALSE(DatabaseExists(nullptr, "School"));
  ASSERT_TRUE(TryConnect(master.get()));
  // The match ignores case, Cyrillic letters included, but compares the whole name. So "Schoo" and
  // "School " with a trailing blank miss, and an empty name never matches.
  const std::pair<std::string, bool> cases[] = {
      {"School", true}, {"SCHOOL", true},   {"\xF8\xCA\xCE\xCB\xC0", true} /* шКОЛА */, {"Other", true}, {"", false},
      {"Schoo", false}, {"School ", false},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(DatabaseExists(master.get(), name), exists) << name;
}

TEST(DatabaseExists, FailedDatabaseListRaises) {
  TdsStandin standin("exists_failing",
                     StandardFixture("", R"({"drop_after_rows": {"query": "sp_databases", "rows": 0}})"));
  auto master = Build(standin, "Master", "SA", "");
  ASSERT_TRUE(TryConnect(master.get()));
  EXPECT_THROW(DatabaseExists(master.get(), "School"), DbError);
}

TEST(HasDatabaseAccess, DatabaseWithThatOwner) {
  TdsStandin standin("access", StandardFixture(""));
  auto master = Build(standin, "Master", "SA", "");
  EXPECT_FALSE(HasDatabaseAccess(nullptr, "Lumaro", "School"));
  // A closed connection is opened by the command.
  EXPECT_TRUE(HasDatabaseAccess(master.get(), "Lumaro", "School"));
  EXPECT_TRUE(master->IsOpen());
  struct Case {
    std::string login, name;
    bool access;
  };
  // The login compares without case, as does the database name. Other belongs to sa, so Lumaro is
  // refused there while "sa" is granted.
  const Case cases[] = {
      {"LUMARO", "school", true},   {"Lumaro", "\xF8\xEA\xEE\xEB\xE0", true},
      {"Lumaro", "Other", false},   {"sa", "Other", true},
      {"Lumaro", "Nowhere", false}, {"Lumaro", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasDatabaseAccess(master.get(), c.login, c.name), c.access) << c.name;
  auto refused = Build(standin, "Master", "SA", "wrong");
  // A refused login gives false rather than a DbError.
  EXPECT_FALSE(HasDatabaseAccess(refused.get(), "Lumaro", "School"));
}

TEST(HasDatabaseAccess, FailedCommandGivesNo) {
  TdsStandin standin("access_failing", StandardFixture("", R"({"malformed_token": {"query": "sp_MShasdbaccess"}})"));
  auto master = Build(standin, "Master", "SA", "");
  EXPECT_FALSE(HasDatabaseAccess(master.get(), "Lumaro", "School"));
}

// Answers the stand-in cannot give: the same database listed twice, and a
// command that returns no record set; on a connection already open.
std::unique_ptr<test::FakeDbConnection> OpenConnection(std::vector<std::string> columns,
                                                       std::vector<std::vector<DbValue>> rows) {
  // An open fake whose only result has these columns and rows, for answers the TDS server cannot
  // produce.
  auto connection = std::make_unique<test::FakeDbConnection>(std::move(columns));
  connection->script->rows = std::move(rows);
  connection->script->isOpen = true;
  return connection;
}

TEST(HasDatabaseAccess, ListedTwiceOnceWithTheOwner) {
  // School is listed twice. Access holds because one of its rows names Lumaro as owner, even
  // though the other names dbo.
  const auto twice = OpenConnection({"dbname", "owner"}, {{std::string("School"), std::string("dbo")},
                                                          {std::string("School"), std::string("Lumaro")}});
  EXPECT_TRUE(HasDatabaseAccess(twice.get(), "Lumaro", "School"));
  EXPECT_FALSE(HasDatabaseAccess(twice.get(), "Lumaro", "Other"));
}

TEST(ListQueries, NoRecordSetGivesFalse) {
  const auto none = OpenConnection({}, {});
  // The command succeeds but yields no record set. The list is still emptied, and ListDatabases
  // and HasDatabaseAccess both answer false instead of throwing.
  none->script->noRecordSet = true;
  std::vector<std::string> names = {"left from before"};
  EXPECT_FALSE(ListFunctions(none.get(), names));
  EXPECT_EQ(names, std::vector<std::string>{});
  EXPECT_FALSE(ListDatabases(none.get(), names));
  EXPECT_FALSE(HasDatabaseAccess(none.get(), "Lumaro", "School"));
}

}  // namespace
}  // namespace lmr
