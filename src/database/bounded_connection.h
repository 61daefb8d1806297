#pragma once
// A connection whose opening and statements run under the wizard's own
// bounds (common/threads/bounded_call.h) whatever the driver does with its own
// time-outs: a driver may connect again on its own after its login time-out
// and then wait for ever. A statement's rows are read in full on the worker,
// up to the row cap, and no further once the caller stopped waiting.
// After a call that did not end, the inner connection stays with that call:
// every later call raises at once. The inner connection also ends on a
// worker, since a driver's disconnect talks to the server: under the
// statement bound, or, after a call that did not end, with no wait at all.
#include <cstdint>
#include <memory>
#include <string>

#include "common/bounds.h"
#include "database/db_connection.h"

namespace lmr {

struct DbBounds {
  std::uint32_t loginMs = kDatabaseLoginBoundMs;
  std::uint32_t statementMs = kDatabaseStatementBoundMs;
};

class BoundedConnection : public DbConnection {
 public:
  explicit BoundedConnection(std::unique_ptr<DbConnection> inner, DbBounds bounds = {});
  ~BoundedConnection() override;
  BoundedConnection(const BoundedConnection&) = delete;
  BoundedConnection& operator=(const BoundedConnection&) = delete;

  std::string ConnectionString() const override { return connectionString_; }
  void SetConnectionString(const std::string& text) override { connectionString_ = text; }
  void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
  // Does nothing when already open.
  void Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  std::unique_ptr<DbRecordSet> Execute(const std::string& command) override;

 private:
  // The server named in the connection string, for the messages.
  std::string Peer() const;
  // Raises when an earlier call was left running.
  void CheckUsable() const;
  template <class F>
  auto Within(std::uint32_t boundMs, F call) -> decltype(call());

  std::shared_ptr<DbConnection> inner_;
  DbBounds bounds_;
  std::string connectionString_;
  int commandTimeout_ = 30;
  bool open_ = false;
  bool lost_ = false;
};

// An ODBC connection under the wizard's bounds.
std::unique_ptr<DbConnection> CreateBoundedOdbcConnection();

}  // namespace lmr
