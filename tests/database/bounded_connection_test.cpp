// The bounded connection over a scripted inner one: what crosses to the
// worker, what comes back, and a connection left with a call that did not end,
// also in the SA password loop.
#include "database/bounded_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/threads/bounded_call.h"
#include "database/connection_string.h"
#include "database/database_access.h"
#include "database/row_set.h"
#include "fake_db_connection.h"
#include "scripted_prompt.h"

namespace lmr {
namespace {

using test::FakeDbConnection;
using Script = test::FakeDbScript;

const std::string kText = BuildConnectionString({"pw", "Lumaro", "School", "127.0.0.1,55685"});

std::unique_ptr<BoundedConnection> Bounded(const std::shared_ptr<Script>& s) {
  auto c = std::make_unique<BoundedConnection>(std::make_unique<FakeDbConnection>(s), DbBounds{300, 300});
  c->SetConnectionString(kText);
  c->SetCommandTimeout(30);
  return c;
}

TEST(BoundedConnection, OpensWithItsStringAndReadsEveryRowOnTheWorker) {
  auto s = std::make_shared<Script>();
  s->columns = {"NAME", "id"};
  s->rows = {{std::string("a"), std::int64_t{1}}, {std::string("b"), DbNull{}}};
  auto c = Bounded(s);
  EXPECT_FALSE(c->IsOpen());
  c->Open();
  EXPECT_TRUE(c->IsOpen());
  EXPECT_EQ(s->openedWith, kText);
  EXPECT_EQ(s->openedWithTimeout, 30);
  std::unique_ptr<DbRecordSet> rows = c->Execute("SELECT");
  EXPECT_NE(s->readOn.load(), std::this_thread::get_id());
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Columns(), (std::vector<std::string>{"NAME", "id"}));
  EXPECT_EQ(std::get<std::string>(rows->Field("name")), "a");  // letter case ignored
  EXPECT_EQ(std::get<std::int64_t>(rows->Field("ID")), 1);
  EXPECT_THROW(rows->Field("missing"), DbError);
  rows->MoveNext();
  EXPECT_TRUE(std::holds_alternative<DbNull>(rows->Field("id")));
  rows->MoveNext();
  EXPECT_TRUE(rows->Eof());
  EXPECT_THROW(rows->Field("NAME"), DbError);
  EXPECT_EQ(s->opens.load(), 1);  // Execute on an open connection does not open again
}

TEST(BoundedConnection, TheDriversErrorsComeBackWhereTheyCame) {
  auto refused = std::make_shared<Script>();
  refused->openError = "Login failed for user 'Lumaro'.";
  auto c = Bounded(refused);
  try {
    c->Open();
    ADD_FAILURE() << "opened";
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "Login failed for user 'Lumaro'.");
  }
  EXPECT_FALSE(c->IsOpen());
  refused->openError.clear();
  c->Open();  // a refusal leaves the connection usable
  EXPECT_TRUE(c->IsOpen());

  // A read error after two rows: both rows, then the error on the move past them.
  auto broken = std::make_shared<Script>();
  broken->columns = {"NAME"};
  broken->rows = {{std::string("a")}, {std::string("b")}, {std::string("c")}};
  broken->failAfterRows = 2;
  std::unique_ptr<DbRecordSet> rows = Bounded(broken)->Execute("SELECT");
  EXPECT_EQ(std::get<std::string>(rows->Field("NAME")), "a");
  rows->MoveNext();
  EXPECT_EQ(std::get<std::string>(rows->Field("NAME")), "b");
  EXPECT_THROW(rows->MoveNext(), DbError);
  EXPECT_TRUE(rows->Eof());
}

TEST(BoundedConnection, ACallPastItsBoundLeavesTheConnectionWithIt) {
  struct Case {
    const char* what;
    bool stuckInOpen;
  };
  for (const Case& c : {Case{"open", true}, Case{"statement", false}}) {
    std::promise<void> release;
    auto s = std::make_shared<Script>();
    s->columns = {"NAME"};
    s->rows = {{std::string("a")}};
    auto connection = Bounded(s);
    if (!c.stuckInOpen) connection->Open();
    s->gate = release.get_future().share();
    try {
      if (c.stuckInOpen) {
        connection->Open();
      } else {
        connection->Execute("sp_databases");
      }
      ADD_FAILURE() << c.what << ": ended in time";
    } catch (const BoundExceeded& e) {
      EXPECT_STREQ(e.what(), "no answer from 127.0.0.1,55685 within 300 ms") << c.what;
    }
    EXPECT_FALSE(connection->IsOpen()) << c.what;
    const int opens = s->opens.load();
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (attempt == 0) {
          connection->Open();
        } else {
          connection->Execute("sp_databases");
        }
        ADD_FAILURE() << c.what << ": used again";
      } catch (const DbError& e) {
        EXPECT_STREQ(e.what(),
                     "The database server 127.0.0.1,55685 did not answer in time before; the wizard does not ask it "
                     "again on this connection")
            << c.what;
      }
    }
    connection->Close();  // nothing to close on this side
    connection.reset();   // the stuck call still holds the inner connection
    release.set_value();
    AbandonedCallsEndWithin(5000);
    EXPECT_EQ(AbandonedCallsRunning(), 0u) << c.what;
    EXPECT_EQ(s->opens.load(), c.stuckInOpen ? opens + 1 : opens) << c.what;
  }
}

TEST(BoundedConnection, ItsEndRunsOnAWorkerUnderTheBound) {
  auto s = std::make_shared<Script>();
  auto connection = Bounded(s);
  connection->Open();
  connection.reset();
  EXPECT_NE(s->endedOn.load(), std::thread::id{});
  EXPECT_NE(s->endedOn.load(), std::this_thread::get_id());

  // An end that never comes keeps the caller no longer than the bound.
  auto stuck = std::make_shared<Script>();
  std::promise<void> release;
  stuck->endGate = release.get_future().share();
  connection = Bounded(stuck);
  connection->Open();
  const auto started = std::chrono::steady_clock::now();
  connection.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(stuck->endedOn.load(), std::thread::id{});
  EXPECT_EQ(AbandonedCallsRunning(), 1u);
  release.set_value();
  AbandonedCallsEndWithin(5000);
  EXPECT_EQ(AbandonedCallsRunning(), 0u);
  EXPECT_NE(stuck->endedOn.load(), std::thread::id{});
}

// A connection lost to a call past its bound ends off its owner's thread and
// without holding it, whether the stuck call has returned by then (its own
// reference gone, the owner's the last) or is still running.
TEST(BoundedConnection, ALostConnectionEndsOnAWorkerItsOwnerDoesNotWaitFor) {
  struct Case {
    const char* what;
    bool returnedFirst;
  };
  for (const Case& c : {Case{"stuck call returned before the owner's end", true},
                        Case{"stuck call still running at the owner's end", false}}) {
    auto s = std::make_shared<Script>();
    std::promise<void> answer, end;
    s->gate = answer.get_future().share();
    s->endGate = end.get_future().share();
    auto connection = Bounded(s);
    EXPECT_THROW(connection->Open(), BoundExceeded) << c.what;
    if (c.returnedFirst) {
      answer.set_value();
      AbandonedCallsEndWithin(5000);
      ASSERT_EQ(AbandonedCallsRunning(), 0u) << c.what;
      ASSERT_EQ(s->opens.load(), 1) << c.what;
    }
    // The inner end blocks until released: a destructor that ran it, or
    // waited for it, would not come back.
    std::promise<std::thread::id> destroyer;
    std::future<std::thread::id> destroyedBy = destroyer.get_future();
    std::thread owner([&] {
      connection.reset();
      destroyer.set_value(std::this_thread::get_id());
    });
    const bool cameBack = destroyedBy.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(cameBack) << c.what;
    EXPECT_EQ(s->endedOn.load(), std::thread::id{}) << c.what;
    // Until its end the inner connection keeps a call counted as abandoned,
    // so the program's exit ends the process instead of waiting.
    EXPECT_GE(AbandonedCallsRunning(), 1u) << c.what;
    end.set_value();
    if (!c.returnedFirst) answer.set_value();
    owner.join();
    AbandonedCallsEndWithin(5000);
    EXPECT_EQ(AbandonedCallsRunning(), 0u) << c.what;
    EXPECT_NE(s->endedOn.load(), std::thread::id{}) << c.what;
    if (cameBack) EXPECT_NE(s->endedOn.load(), destroyedBy.get()) << c.what;
  }
}

// The SA prompt after an attempt the server did not answer within the bound:
// each OK tries again on a new connection, as a refused one does on the same,
// and the caller keeps the connection that tried last.
TEST(ConnectWithPasswordPrompt, EachOkAfterTheBoundTriesOnANewConnection) {
  using Answers = std::vector<std::optional<std::string>>;
  struct Attempt {
    int connection;  // 1 for the first one built
    std::string password;
    bool operator==(const Attempt& o) const { return connection == o.connection && password == o.password; }
  };
  struct Server {
    std::mutex mutex;
    std::vector<std::string> replies;  // per open, in order: "silent", "refused" or "open"
    std::vector<Attempt> attempts;
    std::promise<void> wake;
    std::shared_future<void> woken = wake.get_future().share();
  };
  // Connection `number`'s opens, each as the server's next reply says.
  const auto inner = [](std::shared_ptr<Server> server, int number) {
    auto script = std::make_shared<test::FakeDbScript>();
    script->open = [server, number](const std::string& text) {
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(server->mutex);
        reply = server->replies.at(server->attempts.size());
        server->attempts.push_back({number, ParseConnectionString(text).password});
      }
      if (reply == "silent") server->woken.wait();
      if (reply == "refused") throw DbError("Login failed for user 'SA'.");
      return reply == "open";
    };
    script->makeRows = []() -> std::unique_ptr<DbRecordSet> { throw std::logic_error("executed"); };
    return std::make_unique<FakeDbConnection>(script);
  };
  struct Case {
    const char* what;
    std::vector<std::string> replies;
    Answers answers;
    bool opened;
    std::vector<Attempt> attempts;
    std::string reason;
  };
  const std::string silent = "cancelled at the SA prompt after: no answer from 127.0.0.1,55685 within 300 ms";
  const Case cases[] = {
      {"silent twice, then open", {"silent", "silent", "open"}, {"a", "b"}, true, {{1, ""}, {2, "a"}, {3, "b"}}, ""},
      {"silent, refused, open", {"silent", "refused", "open"}, {"a", "b"}, true, {{1, ""}, {2, "a"}, {2, "b"}}, ""},
      {"refused, silent, open", {"refused", "silent", "open"}, {"a", "b"}, true, {{1, ""}, {1, "a"}, {2, "b"}}, ""},
      {"silent, then cancel", {"silent", "silent"}, {"a", std::nullopt}, false, {{1, ""}, {2, "a"}}, silent},
  };
  for (const Case& c : cases) {
    auto server = std::make_shared<Server>();
    server->replies = c.replies;
    int built = 0;
    const DbConnectionFactory create = [&] {
      return std::make_unique<BoundedConnection>(inner(server, ++built), DbBounds{300, 300});
    };
    std::unique_ptr<DbConnection> connection = BuildConnection(create, "127.0.0.1,55685", "Master", "SA", "");
    test::ScriptedPrompt prompt(c.answers);
    std::string password, reason;
    EXPECT_EQ(ConnectWithPasswordPrompt(connection, create, password, prompt, &reason), c.opened) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_EQ(built, c.attempts.back().connection) << c.what;
    {
      std::lock_guard<std::mutex> lock(server->mutex);
      EXPECT_EQ(server->attempts, c.attempts) << c.what;
    }
    // Only one open succeeds; the connection kept is the one it opened.
    EXPECT_EQ(connection->IsOpen(), c.opened) << c.what;
    EXPECT_EQ(ParseConnectionString(connection->ConnectionString()).password, password) << c.what;
    EXPECT_EQ(password, c.attempts.back().password) << c.what;
    EXPECT_NO_THROW(connection->Close()) << c.what;
    connection.reset();
    server->wake.set_value();
    AbandonedCallsEndWithin(5000);
    EXPECT_EQ(AbandonedCallsRunning(), 0u) << c.what;
  }
}

// Rows made on demand: `count` of them (one column, NAME), each move taking
// `pause`; `moves` counts the moves made.
class CountedRows : public DbRecordSet {
 public:
  CountedRows(std::size_t count, std::chrono::milliseconds pause, std::shared_ptr<std::atomic<std::size_t>> moves)
      : count_(count), pause_(pause), moves_(std::move(moves)) {}
  bool Eof() const override { return at_ >= count_; }
  DbValue Field(const std::string&) const override { return std::string("name") + std::to_string(at_); }
  void MoveNext() override {
    std::this_thread::sleep_for(pause_);
    ++at_;
    ++*moves_;
  }
  std::vector<std::string> Columns() const override { return {"NAME"}; }

 private:
  std::size_t count_;
  std::chrono::milliseconds pause_;
  std::shared_ptr<std::atomic<std::size_t>> moves_;
  std::size_t at_ = 0;
};

// A connection whose every statement gives the rows `make` makes.
template <class Make>
std::unique_ptr<FakeDbConnection> RowsConnection(Make make) {
  auto connection = std::make_unique<FakeDbConnection>();
  connection->script->makeRows = std::move(make);
  return connection;
}

std::size_t RowCount(DbRecordSet& rows) {
  std::size_t n = 0;
  for (; !rows.Eof(); rows.MoveNext()) ++n;
  return n;
}

// A statement with more rows than the cap fails whole, with the cap in its
// message; up to the cap every row comes back. Lowered caps directly, the
// wizard's own through a bounded connection.
TEST(RowSet, MoreRowsThanTheCapFailTheStatement) {
  struct Case {
    const char* what;
    std::size_t rows;
    std::size_t cap;  // 0: the wizard's, through BoundedConnection
    std::string error;
  };
  const std::string real = std::to_string(kDatabaseStatementMaxRows);
  const Case cases[] = {
      {"at a lowered cap", 3, 3, ""},
      {"one past a lowered cap", 4, 3, "The statement's result has more than 3 rows (the wizard's cap)"},
      {"far past a lowered cap", 1000, 10, "The statement's result has more than 10 rows (the wizard's cap)"},
      {"one past the wizard's cap", kDatabaseStatementMaxRows + 1, 0,
       "The statement's result has more than " + real + " rows (the wizard's cap)"},
  };
  for (const Case& c : cases) {
    auto moves = std::make_shared<std::atomic<std::size_t>>(0);
    const auto make = [&] { return std::make_unique<CountedRows>(c.rows, std::chrono::milliseconds(0), moves); };
    try {
      std::unique_ptr<DbRecordSet> rows;
      if (c.cap == 0) {
        BoundedConnection connection(RowsConnection(make), DbBounds{300, 60000});
        connection.SetConnectionString(kText);
        rows = connection.Execute("SELECT NAME FROM sysobjects WHERE Xtype = 'U'");
      } else {
        RowLimits limits;
        limits.maxRows = c.cap;
        rows = RowSet::ReadAll(make(), limits);
      }
      EXPECT_EQ(c.error, "") << c.what;
      EXPECT_EQ(RowCount(*rows), c.rows) << c.what;
    } catch (const DbCapExceeded& e) {
      EXPECT_EQ(e.what(), c.error) << c.what;
      // Reading stopped at the cap.
      EXPECT_EQ(moves->load(), c.cap == 0 ? kDatabaseStatementMaxRows : c.cap) << c.what;
    }
  }
}

// A peer that keeps sending rows after the caller gave up: the worker stops
// reading at the next row instead of growing until the row cap.
TEST(BoundedConnection, AGivenUpStatementStopsReadingRows) {
  auto moves = std::make_shared<std::atomic<std::size_t>>(0);
  // At 1 ms a row the cap is a quarter of an hour away.
  BoundedConnection connection(RowsConnection([moves] {
                                 return std::make_unique<CountedRows>(kDatabaseStatementMaxRows * 10,
                                                                      std::chrono::milliseconds(1), moves);
                               }),
                               DbBounds{300, 300});
  connection.SetConnectionString(kText);
  EXPECT_THROW(connection.Execute("sp_databases"), BoundExceeded);
  AbandonedCallsEndWithin(5000);
  EXPECT_EQ(AbandonedCallsRunning(), 0u);
  const std::size_t stoppedAt = moves->load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(moves->load(), stoppedAt);
}

}  // namespace
}  // namespace lmr
