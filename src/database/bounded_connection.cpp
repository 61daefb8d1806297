#include "database/bounded_connection.h"

#include <atomic>

#include "common/threads/bounded_call.h"
#include "database/connection_string.h"
#include "database/odbc_connection.h"
#include "database/row_set.h"

namespace lmr {

BoundedConnection::BoundedConnection(std::unique_ptr<DbConnection> inner, DbBounds bounds)
    : inner_(std::move(inner)), bounds_(bounds) {}

BoundedConnection::~BoundedConnection() {
  try {
    if (lost_) {
      // The stuck call may have returned meanwhile, leaving this reference the
      // last: its end would talk to a server that did not answer. Nobody waits.
      StartUnwaited([inner = std::move(inner_)] {});
    } else {
      // The last reference goes with the call, on the worker.
      CallWithin(Peer(), bounds_.statementMs, [inner = std::move(inner_)] {});
    }
  } catch (...) {
    // Past the bound the end stays with its worker; nobody waits for it.
  }
}

std::string BoundedConnection::Peer() const {
  try {
    return ParseConnectionString(connectionString_).server;
  } catch (const DbError&) {
    return "the database server";
  }
}

void BoundedConnection::CheckUsable() const {
  if (lost_) {
    throw DbError("The database server " + Peer() +
                  " did not answer in time before; the wizard does not ask it again on this connection");
  }
}

template <class F>
auto BoundedConnection::Within(std::uint32_t boundMs, F call) -> decltype(call()) {
  try {
    return CallWithin(Peer(), boundMs, std::move(call));
  } catch (const BoundExceeded&) {
    lost_ = true;
    open_ = false;
    throw;
  }
}

void BoundedConnection::Open() {
  CheckUsable();
  if (open_) return;
  Within(bounds_.loginMs, [inner = inner_, text = connectionString_, timeout = commandTimeout_] {
    inner->SetConnectionString(text);
    inner->SetCommandTimeout(timeout);
    inner->Open();
  });
  open_ = true;
}

void BoundedConnection::Close() {
  if (lost_ || !open_) return;
  open_ = false;
  Within(bounds_.statementMs, [inner = inner_] { inner->Close(); });
}

std::unique_ptr<DbRecordSet> BoundedConnection::Execute(const std::string& command) {
  Open();
  auto givenUp = std::make_shared<std::atomic<bool>>(false);
  try {
    return Within(bounds_.statementMs, [inner = inner_, command, givenUp] {
      RowLimits limits;
      limits.givenUp = givenUp.get();
      return RowSet::ReadAll(inner->Execute(command), limits);
    });
  } catch (const BoundExceeded&) {
    *givenUp = true;
    throw;
  }
}

std::unique_ptr<DbConnection> CreateBoundedOdbcConnection() {
  return std::make_unique<BoundedConnection>(CreateOdbcConnection());
}

}  // namespace lmr
