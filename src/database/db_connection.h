#pragma once
// The database layer as the stages see it: a connection that keeps its
// connection string in the form it was built with, opens on demand and runs
// text commands whose rows are read forward once. ODBC behind it in the
// program, scripted fakes in tests.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/db_value.h"

namespace lmr {

// One diagnostic record a driver left: the SQLSTATE, the error number (the
// server's for what the server said, the driver's own otherwise) and the
// text, windows-1251.
struct DbDiagnostic {
  std::string sqlState;
  std::int32_t native = 0;
  std::string text;
};

// A failed open, command or row read, with the driver's message and, when
// the driver left them, its records whole.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message) : std::runtime_error(message) {}
  DbError(const std::string& message, std::vector<DbDiagnostic> records)
      : std::runtime_error(message), records_(std::move(records)) {}
  const std::vector<DbDiagnostic>& Records() const { return records_; }

 private:
  std::vector<DbDiagnostic> records_;
};

// A result past one of the wizard's caps (common/bounds.h): the statement
// fails as a whole, not after the rows read so far.
class DbCapExceeded : public DbError {
 public:
  using DbError::DbError;
};

class DbRecordSet {
 public:
  virtual ~DbRecordSet() = default;
  virtual bool Eof() const = 0;
  // The current row's value of the named column (letter case ignored);
  // raises DbError for a column the result lacks.
  virtual DbValue Field(const std::string& name) const = 0;
  virtual void MoveNext() = 0;
  // The result's column names, in their order.
  virtual std::vector<std::string> Columns() const = 0;
};

class DbConnection {
 public:
  virtual ~DbConnection() = default;
  virtual std::string ConnectionString() const = 0;
  virtual void SetConnectionString(const std::string& text) = 0;
  virtual void SetCommandTimeout(int seconds) = 0;
  // Raises DbError when the server refuses or cannot be reached in time.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Opens first when closed (raising when that fails); null when the
  // command gives no result set.
  virtual std::unique_ptr<DbRecordSet> Execute(const std::string& command) = 0;
};

}  // namespace lmr
