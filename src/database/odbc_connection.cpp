/*
 * Implements the database connection over the ODBC wide-character API: commands and connection
 * strings go in as UTF-16 converted from windows-1251, and every text read back is converted to
 * windows-1251. OdbcConnection keeps one environment handle for its life and one connection handle
 * while open. Execute opens on demand, runs the command on a fresh statement and hands that
 * statement to an OdbcRecordSet, which then owns and frees it. Failures throw DbError carrying the
 * driver's diagnostic records, and an over-long text field throws DbCapExceeded.
 */
#include "database/odbc_connection.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/text/text1251.h"
#include "database/connection_string.h"
#include "common/text/case_fold.h"

namespace lmr {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the W entry points take UTF-16");

// A pointer into the string's own buffer, so the string must stay alive and unchanged until the
// ODBC call returns.
SQLWCHAR* Sql(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(&text[0]); }

std::string Text1251(const SQLWCHAR* text, std::size_t length) {
  return Utf16To1251(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// The driver's records for the handle, each once: FreeTDS repeats a
// server's message as a record of its own.
std::vector<DbDiagnostic> Records(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<DbDiagnostic> records;
  // Record numbers start at 1 and the loop ends at the first number the driver does not answer,
  // which is past the last record.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, record, state, &native, message, 1024, &length))) break;
    // The state is five characters plus a zero; the resize below cuts it at an earlier zero. The
    // message length is clamped to 0 through 1023, the buffer less its ending zero, since a longer
    // message arrives cut short.
    DbDiagnostic d{Text1251(state, 5), static_cast<std::int32_t>(native),
                   Text1251(message, static_cast<std::size_t>(std::clamp<SQLSMALLINT>(length, 0, 1023)))};
    d.sqlState.resize(std::strlen(d.sqlState.c_str()));
    // A record equal in state, number and text to one already kept is dropped.
    const bool seen = std::any_of(records.begin(), records.end(), [&](const DbDiagnostic& r) {
      return r.sqlState == d.sqlState && r.native == d.native && r.text == d.text;
    });
    if (!seen) records.push_back(std::move(d));
  }
  return records;
}

// The driver's error for the handle: its messages joined, or `fallback`
// when it left none.
DbError Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback) {
  std::vector<DbDiagnostic> records = Records(type, handle);
  std::string text;
  // Messages are joined with single spaces in record order.
  for (const DbDiagnostic& r : records) text += (text.empty() ? "" : " ") + r.text;
  return DbError(text.empty() ? fallback : text, std::move(records));
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  if (!SQL_SUCCEEDED(rc)) throw Diagnostics(type, handle, what);
}

// A statement handle released on every path.
class Statement {
 public:
  explicit Statement(SQLHDBC connection) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_))) {
      throw Diagnostics(SQL_HANDLE_DBC, connection, "Cannot allocate an ODBC statement");
    }
  }
  ~Statement() {
    if (handle_) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT Get() const { return handle_; }
  // The handle stays owned until Release, so a throw between allocation and hand-over still frees
  // it.
  SQLHSTMT Release() { return std::exchange(handle_, nullptr); }

 private:
  SQLHSTMT handle_ = nullptr;
};

bool IsInteger(SQLSMALLINT type) {
  // These types are read as 64-bit integers; every other type, decimals and floats included, is
  // read as text.
  return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT || type == SQL_BIT;
}

class OdbcRecordSet : public DbRecordSet {
 public:
  OdbcRecordSet(SQLHSTMT statement, SQLSMALLINT columns, std::size_t fieldMaxBytes)
      : statement_(statement), fieldMaxBytes_(fieldMaxBytes) {
    // Names and integer flags are kept by column position, which Fetch and Field rely on.
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLWCHAR name[256] = {0};
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      Check(SQLDescribeColW(statement_, c, name, 256, &length, &type, &size, &digits, &nullable), SQL_HANDLE_STMT,
            statement_, "Cannot describe the result's columns");
      names_.push_back(Text1251(name, static_cast<std::size_t>(std::clamp<SQLSMALLINT>(length, 0, 255))));
      integer_.push_back(IsInteger(type));
    }
    // The first row is fetched at once so Eof is right before any MoveNext; an empty result is at
    // its end immediately.
    Fetch();
  }
  // The set owns the statement handle that Execute released to it.
  ~OdbcRecordSet() override { SQLFreeHandle(SQL_HANDLE_STMT, statement_); }

  bool Eof() const override { return eof_; }
  DbValue Field(const std::string& name) const override {
    // Past the last row no field can be read, even though row_ still holds the last one.
    if (eof_) throw DbError("No current row to read the field " + name + " from");
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (SameTextIgnoringCase(names_[i], name)) return row_[i];
    }
    throw DbError("The result has no field " + name);
  }
  void MoveNext() override {
    if (!eof_) Fetch();
  }
  std::vector<std::string> Columns() const override { return names_; }

 private:
  // Reads the whole row at once, since drivers let each column be read only
  // once and in order, while callers ask for fields in any order.
  void Fetch() {
    const SQLRETURN rc = SQLFetch(statement_);
    if (rc == SQL_NO_DATA) {
      eof_ = true;
      return;
    }
    Check(rc, SQL_HANDLE_STMT, statement_, "Cannot read the next row");
    row_.clear();
    // ODBC columns are numbered from 1, hence c - 1 into the per-column vectors.
    for (SQLUSMALLINT c = 1; c <= names_.size(); ++c) row_.push_back(integer_[c - 1] ? Integer(c) : Text(c));
  }

  DbValue Integer(SQLUSMALLINT column) {
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    Check(SQLGetData(statement_, column, SQL_C_SBIGINT, &value, sizeof value, &indicator), SQL_HANDLE_STMT, statement_,
          "Cannot read a field");
    // The driver converts the column to a signed 64-bit value; a NULL becomes DbNull.
    if (indicator == SQL_NULL_DATA) return DbNull{};
    return static_cast<std::int64_t>(value);
  }

  DbValue Text(SQLUSMALLINT column) {
    std::u16string text;
    SQLWCHAR piece[2048];
    const SQLLEN room = sizeof piece - sizeof(SQLWCHAR);  // the driver ends each piece with a zero
    for (;;) {
      SQLLEN indicator = 0;
      // A text longer than the buffer comes in pieces: SQL_SUCCESS_WITH_INFO while more remains,
      // SQL_SUCCESS for the last piece, and SQL_NO_DATA when asked again after the last.
      const SQLRETURN rc = SQLGetData(statement_, column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
      if (rc == SQL_NO_DATA) break;
      Check(rc, SQL_HANDLE_STMT, statement_, "Cannot read a field");
      if (indicator == SQL_NULL_DATA) return DbNull{};
      // SQL_NO_TOTAL, or a total larger than the room, means this piece filled the buffer, so
      // exactly room bytes were written.
      const SQLLEN bytes = indicator == SQL_NO_TOTAL || indicator > room ? room : indicator;
      // Example with a cap of 8192 bytes: room is 4094 bytes (2048 two-byte characters less the
      // ending zero), two full pieces bring 8188 bytes, and a third piece of more than 4 bytes
      // throws before it is appended.
      if (text.size() * sizeof(char16_t) + static_cast<std::size_t>(bytes) > fieldMaxBytes_) {
        throw DbCapExceeded("The field " + names_[column - 1] + " of the statement's result has more than " +
                            std::to_string(fieldMaxBytes_) + " bytes (the wizard's cap)");
      }
      text.append(reinterpret_cast<const char16_t*>(piece), static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR));
      // An empty text answers SQL_SUCCESS with zero bytes here and yields an empty string.
      if (rc == SQL_SUCCESS) break;
    }
    return Utf16To1251(text);
  }

  SQLHSTMT statement_;
  std::size_t fieldMaxBytes_;
  std::vector<std::string> names_;
  std::vector<bool> integer_;
  std::vector<DbValue> row_;
  bool eof_ = false;
};

}  // namespace

OdbcConnection::OdbcConnection(std::size_t fieldMaxBytes) : fieldMaxBytes_(fieldMaxBytes) {}

OdbcConnection::~OdbcConnection() {
  // The connection is closed before the environment is freed, since a connection handle belongs to
  // its environment.
  Close();
  if (environment_) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

void OdbcConnection::Open() {
  // Opening an open connection does nothing; connectionString_ is parsed again only on the first
  // Open after a Close.
  if (connection_) return;
  const std::string driverString = OdbcConnectionString(ParseConnectionString(connectionString_));
  if (!environment_) {
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      throw DbError("The ODBC driver manager cannot be used");
    }
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    environment_ = env;
  }
  SQLHDBC dbc = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &dbc))) {
    throw Diagnostics(SQL_HANDLE_ENV, environment_, "Cannot allocate an ODBC connection");
  }
  // The same bound, kLoginTimeoutSeconds, limits the login and later requests on the connection.
  const auto bound = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kLoginTimeoutSeconds));
  SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, bound, 0);
  SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT, bound, 0);
  std::u16string text = Cp1251ToUtf16(driverString);
  SQLSMALLINT outLength = 0;
  // SQL_DRIVER_NOPROMPT keeps the driver from showing a dialog, so missing login details fail
  // instead.
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, Sql(text), SQL_NTS, nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    // The diagnostics are read before the handle is freed, since they live on it.
    DbError error = Diagnostics(SQL_HANDLE_DBC, dbc, "Cannot connect to the database server");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw error;
  }
  connection_ = dbc;
}

void OdbcConnection::Close() {
  if (!connection_) return;
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  connection_ = nullptr;
}

std::unique_ptr<DbRecordSet> OdbcConnection::Execute(const std::string& command) {
  Open();
  Statement statement(connection_);
  // The query bound is set on each new statement from commandTimeout_.
  SQLSetStmtAttrW(statement.Get(), SQL_ATTR_QUERY_TIMEOUT,
                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(commandTimeout_)), 0);
  std::u16string text = Cp1251ToUtf16(command);
  SQLRETURN rc = SQLExecDirectW(statement.Get(), Sql(text), SQL_NTS);
  // SQL_NO_DATA here, as from an update or delete that touches no rows, is not a failure.
  if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, statement.Get(), "The command failed: " + command);
  SQLSMALLINT columns = 0;
  // Results without columns, such as row counts before a SELECT, are skipped until one has
  // columns; when none is left the function returns null and the Statement frees the handle.
  for (;;) {
    Check(SQLNumResultCols(statement.Get(), &columns), SQL_HANDLE_STMT, statement.Get(),
          "The command's result cannot be read: " + command);
    if (columns > 0) break;
    rc = SQLMoreResults(statement.Get());
    if (rc == SQL_NO_DATA) return nullptr;
    Check(rc, SQL_HANDLE_STMT, statement.Get(), "The command failed: " + command);
  }
  auto rows = std::make_unique<OdbcRecordSet>(statement.Get(), columns, fieldMaxBytes_);
  // Released only after the record set is built, so if describing the columns or the first fetch
  // throws, the Statement still frees the handle.
  statement.Release();
  return rows;
}

// Uses the constructor's default field cap.
std::unique_ptr<DbConnection> CreateOdbcConnection() { return std::make_unique<OdbcConnection>(); }

}  // namespace lmr
