/*
 * Checks that connecting with the unattended prompt tries the empty SA password first. When the
 * server refuses it, the prompt tries at most one more password, taken from the variable given to
 * UnattendedPasswordPrompt. A scripted fake connection accepts an open only when the password
 * parsed back out of its connection string equals the server's. The attempt count and the final
 * connection string therefore show which passwords were tried and in what order.
 */
#include "shell/unattended_prompt.h"

#include <gtest/gtest.h>

#include "database/connection_string.h"
#include "database/fake_db_connection.h"

namespace lmr {
namespace {

TEST(UnattendedPasswordPrompt, TriesTheVariableOnceAfterTheEmptyPasswordThenGivesUp) {
  struct Case {
    const char* what;
    std::string onServer;                 // SA's password on the server
    std::optional<std::string> variable;  // LMRTSWIZARD_SA_PASSWORD
    bool opened;
    int attempts;
    std::string password;  // the one the connection holds at the end
    const char* reason;    // how the reason begins when it did not open
  };
  const Case cases[] = {
      {"empty on the server", "", std::nullopt, true, 1, "", ""},
      {"no variable", "s3cret", std::nullopt, false, 1, "",
       "the empty SA password was not taken and LMRTSWIZARD_SA_PASSWORD is not set after: Login failed"},
      {"an empty variable is no second password", "s3cret", std::string(), false, 1, "",
       "the empty SA password was not taken and LMRTSWIZARD_SA_PASSWORD is not set after: Login failed"},
      {"the variable's password taken", "s;3cret", std::string("s;3cret"), true, 2, "s;3cret", ""},
      {"the variable's password refused too", "s3cret", std::string("wrong"), false, 2, "wrong",
       "the empty SA password and the one of LMRTSWIZARD_SA_PASSWORD were not taken after: Login failed"},
  };
  for (const Case& c : cases) {
    auto script = std::make_shared<test::FakeDbScript>();
    // Every open counts in script->opens, and a wrong password throws the way a refused login
    // does.
    script->open = [&c](const std::string& text) {
      if (ParseConnectionString(text).password != c.onServer) throw DbError("Login failed for user 'SA'.");
      return true;
    };
    const DbConnectionFactory create = [script] { return std::make_unique<test::FakeDbConnection>(script); };
    // The connection starts with an empty password, so the first attempt is always the empty one.
    auto connection = BuildConnection(create, "LMRSRV", "Master", "SA", "");
    UnattendedPasswordPrompt prompt(c.variable);
    std::string password;
    std::string reason;
    EXPECT_EQ(ConnectWithPasswordPrompt(connection, create, password, prompt, &reason), c.opened) << c.what;
    EXPECT_EQ(script->opens, c.attempts) << c.what;
    EXPECT_EQ(ParseConnectionString(connection->ConnectionString()).password, c.password) << c.what;
    // rfind at position 0 tests that the reason begins with the expected text, so an empty
    // expectation matches any reason.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
  }
}

}  // namespace
}  // namespace lmr
