// OdbcConnection through the real unixODBC and FreeTDS driver against the
// TDS stand-in: logging in, reading rows, and how each failure shows.
#include "database/odbc_connection.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/text/text1251.h"
#include "database/bounded_connection.h"
#include "database/connection_string.h"
#include "tds_standin_process.h"

namespace lmr {
namespace {

using test::StandinDatabase;
using test::StandinFixture;
using test::TdsStandin;

// Builds the connection without opening it. The four values go to BuildConnectionString in the
// order password, login, database, server, which is the reverse of this function's parameter
// order.
std::unique_ptr<DbConnection> Connection(const std::string& server, const std::string& database,
                                         const std::string& login, const std::string& password) {
  auto c = CreateOdbcConnection();
  c->SetConnectionString(BuildConnectionString({password, login, database, server}));
  return c;
}

// Returns "opened" when Open succeeds, or else the DbError's message. Every caller also checks,
// through the EXPECT in the catch, that a failed Open leaves IsOpen false. Exceptions other than
// DbError are not caught here and end the test.
std::string OpenError(DbConnection& c) {
  try {
    c.Open();
  } catch (const DbError& e) {
    EXPECT_FALSE(c.IsOpen());
    return e.what();
  }
  return "opened";
}

// Every row's value of the field, as text.
std::vector<std::string> Column(DbConnection& c, const std::string& command, const std::string& field) {
  std::vector<std::string> values;
  auto rows = c.Execute(command);
  // A null result from Execute ends the test with a plain runtime_error. An empty result is
  // non-null, so it yields an empty vector.
  if (!rows) throw std::runtime_error("no rows for " + command);
  // std::get throws bad_variant_access when the field is not text, for example DbNull or an
  // integer.
  for (; !rows->Eof(); rows->MoveNext()) values.push_back(std::get<std::string>(rows->Field(field)));
  return values;
}

// Passwords with the characters that end or open a value of a connection
// string. (FreeTDS cannot take ";" and "}" together, see connection_string.h.)
const char* const kPasswords[] = {"",        "plain",
                                  "a;b",     ";",
                                  "x=y",     "a}b",
                                  "end}",    "{open",
                                  " blank ", "p;Persist Security Info=True;User ID=x",
                                  "=;=",     "\xCF\xE0\xF0\xEE\xEB\xFC"};

// Each password gets its own login, user0 to user11, so every case is checked against a login of
// its own.
TEST(OdbcConnection, LogsInWithAnyPasswordAndOnlyWithTheRightOne) {
  std::vector<std::pair<std::string, std::string>> logins;
  std::vector<std::string> users;
  for (std::size_t i = 0; i < std::size(kPasswords); ++i) {
    // The TdsStandin is given each password converted from CP1251 to UTF-8, while the connection
    // string below gets the CP1251 bytes unchanged.
    logins.push_back({"user" + std::to_string(i), Cp1251ToUtf8(kPasswords[i])});
    users.push_back("user" + std::to_string(i));
  }
  // One database, Shared, owned by sa, whose sixth fixture field lists every userN login.
  TdsStandin standin("odbc_logins", StandinFixture("", {{"Shared", "sa", {}, {}, {}, users}}, "{}", logins));
  for (std::size_t i = 0; i < std::size(kPasswords); ++i) {
    const std::string login = "user" + std::to_string(i);
    auto good = Connection(standin.Server(), "Shared", login, kPasswords[i]);
    EXPECT_EQ(OpenError(*good), "opened") << "password [" << kPasswords[i] << "]";
    EXPECT_TRUE(good->IsOpen());
    good->Close();
    EXPECT_FALSE(good->IsOpen());
    // Appending "x" makes a wrong password in every case, including the empty one ("" becomes
    // "x"). The refusal must name the exact login.
    auto bad = Connection(standin.Server(), "Shared", login, std::string(kPasswords[i]) + "x");
    EXPECT_NE(OpenError(*bad).find("Login failed for user '" + login + "'."), std::string::npos)
        << "password [" << kPasswords[i] << "x]";
  }
}

TEST(OdbcConnection, RefusedOrUnreachableServerRaisesWithTheDriversMessage) {
  TdsStandin standin("odbc_refused", StandinFixture("", {{"School", "Lumaro"}}));
  // A database that does not exist shows the same "Login failed" text as a wrong password.
  auto unknownDatabase = Connection(standin.Server(), "Nowhere", "SA", "");
  EXPECT_NE(OpenError(*unknownDatabase).find("Login failed for user 'SA'."), std::string::npos);
  auto noListener = Connection(TdsStandin::Unreachable(), "Master", "SA", "");
  EXPECT_NE(OpenError(*noListener).find("Unable to connect"), std::string::npos);
  // A host under .invalid never resolves. Only the failure is checked here, not the driver's
  // wording for it.
  auto noHost = Connection("no-such-host.invalid", "Master", "SA", "");
  EXPECT_NE(OpenError(*noHost), "opened");
}

// A server that takes the connection and never answers the login: the login
// time-out ends the attempt.
TEST(OdbcConnection, SilentServerEndsWithinTheLoginTimeout) {
  // The fault delays the login answer by 60 seconds, far past kLoginTimeoutSeconds, so only the
  // driver's login time-out can end Open. The 5 seconds of slack below allow for process and
  // driver overhead.
  TdsStandin standin("odbc_silent", StandinFixture("", {{"School", "Lumaro"}}, R"({"login_delay_seconds": 60})"));
  auto c = Connection(standin.Server(), "Master", "SA", "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(OpenError(*c), "opened");
  // duration_cast truncates to whole seconds, so a wait of 15.9 s counts as 15.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LE(seconds.count(), kLoginTimeoutSeconds + 5);
}

TEST(OdbcConnection, ReadsRowsWithTheirTypesAndNamesInAnyCase) {
  const std::string cyrillic = "\xD8\xEA\xEE\xEB\xE0 \xB9 5";  // Школа № 5
  const std::string special = "a<b>&'\"c";
  TdsStandin standin("odbc_rows", StandinFixture("", {{Cp1251ToUtf8(cyrillic), "Lumaro", {"F1"}},
                                                      {special, "Lumaro"},
                                                      {"Last", "sa", {}, {}, {"T1", "T2"}}}));
  auto c = Connection(standin.Server(), "Master", "SA", "");
  // Execute opens a closed connection first.
  ASSERT_FALSE(c->IsOpen());
  // Execute on a closed connection opens it first; the IsOpen check below confirms that.
  auto rows = c->Execute("sp_databases");
  ASSERT_TRUE(rows);
  EXPECT_TRUE(c->IsOpen());
  std::vector<std::string> names;
  for (; !rows->Eof(); rows->MoveNext()) {
    names.push_back(std::get<std::string>(rows->Field("database_name")));
    // Field names match regardless of case: database_name, DATABASE_SIZE and Remarks all resolve.
    // Integer columns arrive as int64_t and NULL arrives as DbNull.
    EXPECT_EQ(std::get<std::int64_t>(rows->Field("DATABASE_SIZE")), 2048);
    EXPECT_TRUE(std::holds_alternative<DbNull>(rows->Field("Remarks")));
  }
  // The TdsStandin lists master first, ahead of the fixture's three databases. Names come back as
  // CP1251 bytes: the fixture was given UTF-8, yet the raw `cyrillic` matches.
  EXPECT_EQ(names, (std::vector<std::string>{"master", cyrillic, special, "Last"}));
  // Once Eof is reached, Field raises DbError instead of returning a value.
  EXPECT_THROW(rows->Field("DATABASE_NAME"), DbError);  // past the end
  rows.reset();

  auto more = c->Execute("sp_databases");
  // An unknown column name raises DbError even while a row is current.
  EXPECT_THROW(more->Field("NAME"), DbError);
  more.reset();
  EXPECT_EQ(Column(*c, "sp_MShasdbaccess", "dbname"), names);
  // master and Last belong to sa, and the other two databases to the login given as their owner in
  // the fixture; the order matches sp_databases.
  EXPECT_EQ(Column(*c, "sp_MShasdbaccess", "owner"), (std::vector<std::string>{"sa", "Lumaro", "Lumaro", "sa"}));

  // A second connection into Last, whose fifth fixture field holds the user tables T1 and T2. No
  // functions are declared there, so the 'FN' query yields a non-null, empty result.
  auto inLast = Connection(standin.Server(), "Last", "SA", "");
  EXPECT_EQ(Column(*inLast, "SELECT NAME FROM sysobjects WHERE Xtype = 'U'", "NAME"),
            (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(Column(*inLast, "SELECT NAME FROM sysobjects WHERE Xtype = 'FN'", "NAME"), std::vector<std::string>{});
}

TEST(OdbcConnection, FailedCommandRaisesTheServersMessageAndTheConnectionGoesOn) {
  TdsStandin standin("odbc_command", StandinFixture("", {{"School", "Lumaro"}}));
  auto c = Connection(standin.Server(), "Master", "SA", "");
  try {
    c->Execute("sp_no_such_procedure");
    ADD_FAILURE() << "no error";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("sp_no_such_procedure"), std::string::npos) << e.what();
  }
  // The same connection runs the next statement after the failed one, with no reopen in the test.
  EXPECT_EQ(Column(*c, "sp_databases", "DATABASE_NAME"), (std::vector<std::string>{"master", "School"}));
}

// A connection lost in the middle of a result, or a token the driver cannot
// read: reading raises DbError, whichever call meets it.
TEST(OdbcConnection, BrokenResultRaises) {
  // One fault drops the connection after one row; the other sends a token the driver cannot read.
  // In both, either Execute or MoveNext may be the call that raises, so the try covers both, and
  // `rows &&` guards a null result.
  const char* const faults[] = {R"({"drop_after_rows": {"query": "sp_databases", "rows": 1}})",
                                R"({"malformed_token": {"query": "sp_databases"}})"};
  for (const char* fault : faults) {
    TdsStandin standin("odbc_broken", StandinFixture("", {{"School", "Lumaro"}, {"Other", "Lumaro"}}, fault));
    auto c = Connection(standin.Server(), "Master", "SA", "");
    std::string error;
    std::size_t rowsRead = 0;
    try {
      auto rows = c->Execute("sp_databases");
      for (; rows && !rows->Eof(); rows->MoveNext()) ++rowsRead;
    } catch (const DbError& e) {
      error = e.what();
    }
    EXPECT_NE(error, "") << fault;
    // At most the one row sent before the drop may be read before the error.
    EXPECT_LE(rowsRead, 1u) << fault;
  }
}

// A text field longer than the cap (bytes as the driver hands them over,
// UTF-16) fails its statement with the cap in the message, in whichever row
// it comes; through a bounded connection the statement fails whole.
TEST(OdbcConnection, AFieldPastTheCapFailsTheStatement) {
  // Ten Cyrillic letters are 20 bytes in UTF-16, exactly the cap of 20 used below.
  const std::string tenCyrillic = Cp1251ToUtf8("\xD8\xEA\xEE\xEB\xE0\xD8\xEA\xEE\xEB\xE0");  // ШколаШкола
  // 128 characters are 256 bytes in UTF-16, so this case needs kDatabaseFieldMaxBytes to be at
  // least 256.
  const std::string longest(128, 'N');  // the longest name SQL Server keeps
  struct Case {
    const char* what;
    std::size_t cap;
    std::vector<std::string> names;  // UTF-8
    bool fails;
  };
  // Worked example: "ABCDEFGHIJ" is 10 characters, 20 UTF-16 bytes, so it is not past the cap.
  // "ABCDEFGHIJK" is 11 characters, 22 bytes, so it fails.
  const Case cases[] = {
      {"at the cap", 20, {"ABCDEFGHIJ"}, false},
      {"Cyrillic at the cap", 20, {tenCyrillic}, false},
      {"past the cap in the first row", 20, {"ABCDEFGHIJK"}, true},
      {"past the cap in a later row", 20, {"short", "ABCDEFGHIJK"}, true},
      {"the longest name under the wizard's cap", kDatabaseFieldMaxBytes, {longest}, false},
  };
  // Every failing case uses a cap of 20, so one expected message serves them all.
  const std::string message = "The field NAME of the statement's result has more than 20 bytes (the wizard's cap)";
  for (const Case& c : cases) {
    // The names are declared as the functions of School (third fixture field), which the 'FN'
    // query then reads.
    TdsStandin standin("odbc_field_cap", StandinFixture("", {{"School", "Lumaro", c.names}}));
    for (const bool bounded : {false, true}) {
      const std::string what = std::string(c.what) + (bounded ? ", bounded" : ", direct");
      // Built with the cap directly rather than through CreateOdbcConnection. In the bounded run,
      // this same object is then wrapped by BoundedConnection.
      std::unique_ptr<DbConnection> connection = std::make_unique<OdbcConnection>(c.cap);
      if (bounded) connection = std::make_unique<BoundedConnection>(std::move(connection));
      connection->SetConnectionString(BuildConnectionString({"Brevanto", "Lumaro", "School", standin.Server()}));
      std::vector<std::string> names;
      std::string error;
      try {
        auto rows = connection->Execute("SELECT NAME FROM sysobjects WHERE Xtype = 'FN'");
        for (; !rows->Eof(); rows->MoveNext())
          names.push_back(Cp1251ToUtf8(std::get<std::string>(rows->Field("NAME"))));
      } catch (const DbCapExceeded& e) {
        error = e.what();
      }
      EXPECT_EQ(error, c.fails ? message : "") << what;
      // In a failing direct run, `names` may already hold earlier rows, such as "short" in the
      // later-row case. So the contents are compared only when the statement succeeded, or below
      // for bounded runs.
      if (!c.fails) EXPECT_EQ(names, c.names) << what;
      // Nothing of the result comes back from a statement that failed whole.
      if (c.fails && bounded) EXPECT_EQ(names, std::vector<std::string>{}) << what;
    }
  }
}

}  // namespace
}  // namespace lmr
