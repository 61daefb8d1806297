/*
 * Builds, opens and queries the database connections the stages use. Connections come unopened
 * from a factory through Built, which also sets their command time-out. TryConnect and
 * ConnectWithPasswordPrompt open them and turn any raised error into a ConnectFailure through
 * FailureOf; the prompt version loops until it opens or the prompt is declined. The fixed queries
 * go through ListNames, which reads one column of every row into a list, while HasDatabaseAccess
 * reads two columns and matches both.
 */
#include "database/database_access.h"

#include <exception>
#include <utility>

#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "database/connection_string.h"
#include "common/text/case_fold.h"
#include "report/report_entries.h"

namespace lmr {
namespace {

// One name per row; the command's error in `error` (when given) and false
// when it fails and the caller asked for false rather than the error.
enum class OnCommandError { Raise, ReturnFalse };

// An absent or closed connection gives false with list untouched. Once a command is sent, list is
// cleared first, so a failed command on the ReturnFalse path leaves it empty.
bool ListNames(DbConnection* connection, const std::string& command, const char* field, std::vector<std::string>& list,
               OnCommandError onError, std::string* error = nullptr) {
  if (!connection || !connection->IsOpen()) return false;
  list.clear();
  std::unique_ptr<DbRecordSet> rows;
  // With Raise the Execute error leaves this function as it is; only ReturnFalse turns a
  // std::exception into false, with its text in error.
  if (onError == OnCommandError::Raise) {
    rows = connection->Execute(command);
  } else {
    try {
      rows = connection->Execute(command);
    } catch (const std::exception& e) {
      if (error) *error = e.what();
      return false;
    }
  }
  // A null record set is a failure on either path and gets its own text, since no exception gave
  // one.
  if (!rows) {
    if (error) *error = "the command returned no rows";
    return false;
  }
  for (; !rows->Eof(); rows->MoveNext()) list.push_back(DbValueText(rows->Field(field)));
  return true;
}

// An unopened connection from the factory with this connection string.
std::unique_ptr<DbConnection> Built(const DbConnectionFactory& create, const std::string& text) {
  // The statement bound becomes whole seconds by integer division: a bound of 45500 ms gives 45.
  std::unique_ptr<DbConnection> connection = create();
  connection->SetConnectionString(text);
  // The driver's own time-out is the wizard's statement bound.
  connection->SetCommandTimeout(static_cast<int>(kDatabaseStatementBoundMs / 1000));
  return connection;
}

}  // namespace

std::unique_ptr<DbConnection> BuildConnection(const DbConnectionFactory& create, const std::string& server,
                                              const std::string& database, const std::string& login,
                                              const std::string& password) {
  // BuildConnectionString gets its fields as password, login, database, server: the reverse of
  // this function's parameters.
  return Built(create, BuildConnectionString({password, login, database, server}));
}

namespace {

// The failure of an open that raised.
ConnectFailure FailureOf(std::exception_ptr error) {
  // BoundExceeded is caught first, so a call past the bound sets noAnswer and has no driver
  // records. A DbError gives its records, and any other std::exception gives only its text.
  ConnectFailure f;
  try {
    std::rethrow_exception(error);
  } catch (const BoundExceeded& e) {
    f.text = e.what();
    f.noAnswer = true;
  } catch (const DbError& e) {
    f.text = e.what();
    f.records = e.Records();
  } catch (const std::exception& e) {
    f.text = e.what();
  }
  return f;
}

}  // namespace

bool TryConnect(DbConnection* connection, std::string* reason) {
  ConnectFailure failure;
  const bool open = TryConnect(connection, &failure);
  // Delegates to the ConnectFailure overload and keeps only its text; reason is left alone on
  // success.
  if (!open && reason) *reason = failure.text;
  return open;
}

bool TryConnect(DbConnection* connection, ConnectFailure* failure) {
  if (!connection) {
    if (failure) failure->text = "no connection was built";
    return false;
  }
  try {
    connection->Open();
    return true;
  } catch (const std::exception&) {
    if (failure) *failure = FailureOf(std::current_exception());
    return false;
  }
}

bool ConnectWithPasswordPrompt(std::unique_ptr<DbConnection>& connection, const DbConnectionFactory& create,
                               std::string& password, PasswordPrompt& prompt, std::string* reason) {
  ConnectFailure failure;
  const bool open = ConnectWithPasswordPrompt(connection, create, password, prompt, &failure);
  if (!open && reason) *reason = failure.text;
  return open;
}

bool ConnectWithPasswordPrompt(std::unique_ptr<DbConnection>& connection, const DbConnectionFactory& create,
                               std::string& password, PasswordPrompt& prompt, ConnectFailure* failure) {
  if (!connection) {
    if (failure) failure->text = "no connection was built";
    return false;
  }
  // Each pass tries Open once and returns at once on success, so the prompt appears only after a
  // failure. The loop ends only on an open or a declined prompt.
  for (;;) {
    ConnectFailure last;
    try {
      connection->Open();
      return true;
    } catch (const std::exception&) {
      last = FailureOf(std::current_exception());
    }
    // Ask edits a copy, so a declined prompt leaves the caller's password as it was.
    std::string typed = password;
    if (!prompt.Ask(typed)) {
      last.text = prompt.Declined() + " after: " + last.text;
      last.cancelled = true;
      if (failure) *failure = std::move(last);
      return false;
    }
    password = typed;
    // After a refusal the same connection is reused. After an unanswered attempt a replacement is
    // built from the old connection string with the new password, and the old object is released
    // through the unique_ptr.
    if (!last.noAnswer) {
      ReplaceConnectionPassword(*connection, password);
    } else {
      // The unanswered connection stays with its call and is never used
      // again: the next attempt needs a connection of its own.
      connection = Built(create, WithPassword(connection->ConnectionString(), password));
    }
  }
}

void ReplaceConnectionPassword(DbConnection& connection, const std::string& password) {
  // Closing first makes the next Open connect again with the new string; an open connection whose
  // Open does nothing when open, as BoundedConnection's does, would stay on the old one.
  connection.Close();
  connection.SetConnectionString(WithPassword(connection.ConnectionString(), password));
}

bool ListDatabases(DbConnection* connection, std::vector<std::string>& list) {
  return ListNames(connection, "sp_databases", "DATABASE_NAME", list, OnCommandError::Raise);
}

bool ListObjects(DbConnection* connection, const std::string& xtype, std::vector<std::string>& list,
                 std::string& error) {
  // The type code goes inside the quoted literal of the query; a failure comes back as false, with
  // the text in error.
  return ListNames(connection, "SELECT NAME FROM sysobjects WHERE Xtype = '" + xtype + "'", "NAME", list,
                   OnCommandError::ReturnFalse, &error);
}

bool ListFunctions(DbConnection* connection, std::vector<std::string>& list) {
  std::string error;
  return ListObjects(connection, "FN", list, error);
}

bool ListProcedures(DbConnection* connection, std::vector<std::string>& list) {
  std::string error;
  return ListObjects(connection, "P", list, error);
}

bool ListTables(DbConnection* connection, std::vector<std::string>& list) {
  std::string error;
  return ListObjects(connection, "U", list, error);
}

bool DatabaseExists(DbConnection* connection, const std::string& name) {
  // Unlike HasDatabaseAccess, this needs an open connection, and ListDatabases lets a failed
  // command leave as an exception.
  if (!connection || !connection->IsOpen()) return false;
  std::vector<std::string> names;
  if (!ListDatabases(connection, names)) return false;
  for (const std::string& n : names) {
    if (SameTextIgnoringCase(n, name)) return true;
  }
  return false;
}

bool HasDatabaseAccess(DbConnection* connection, const std::string& login, const std::string& name) {
  // Only a null connection is refused here. Execute is sent even on a connection that is not open,
  // and any std::exception or a null result gives false.
  if (!connection) return false;
  std::unique_ptr<DbRecordSet> rows;
  try {
    rows = connection->Execute("sp_MShasdbaccess");
  } catch (const std::exception&) {
    return false;
  }
  if (!rows) return false;
  // A row counts only when both its database name and its owner match, each compared ignoring
  // letter case.
  for (; !rows->Eof(); rows->MoveNext()) {
    if (SameTextIgnoringCase(DbValueText(rows->Field("dbname")), name) &&
        SameTextIgnoringCase(DbValueText(rows->Field("owner")), login)) {
      return true;
    }
  }
  return false;
}

}  // namespace lmr
