#pragma once
// DbConnection over the ODBC API, the same code for unixODBC and Windows'
// odbc32; only the W entry points are used (Wine lacks the A ones). The
// connection string keeps the wizard's own form and becomes the driver's
// string when the connection opens.
#include <memory>
#include <string>

#include "common/bounds.h"
#include "database/db_connection.h"

namespace lmr {

// The driver's own login and connection time-out: a second line of defence
// behind the wizard's login bound, equal to it.
inline constexpr int kLoginTimeoutSeconds = static_cast<int>(kDatabaseLoginBoundMs / 1000);
static_assert(kDatabaseLoginBoundMs % 1000 == 0, "the driver takes its login time-out in whole seconds");

class OdbcConnection : public DbConnection {
 public:
  // Longer text fields fail their statement (see bounds.h).
  explicit OdbcConnection(std::size_t fieldMaxBytes = kDatabaseFieldMaxBytes);
  ~OdbcConnection() override;
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  std::string ConnectionString() const override { return connectionString_; }
  void SetConnectionString(const std::string& text) override { connectionString_ = text; }
  void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
  // Does nothing when already open.
  void Open() override;
  void Close() override;
  bool IsOpen() const override { return connection_ != nullptr; }
  // Rows of the first result that has columns. A record set must be released
  // before its connection.
  std::unique_ptr<DbRecordSet> Execute(const std::string& command) override;

 private:
  void* environment_ = nullptr;
  void* connection_ = nullptr;
  std::string connectionString_;
  int commandTimeout_ = 30;
  std::size_t fieldMaxBytes_;
};

std::unique_ptr<DbConnection> CreateOdbcConnection();

}  // namespace lmr
