#include "database/database_access.h"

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

bool ListNames(DbConnection* connection, const std::string& command, const char* field,
               std::vector<std::string>& list, OnCommandError onError, std::string* error = nullptr) {
  if (!connection || !connection->IsOpen()) return false;
  list.clear();
  std::unique_ptr<DbRecordSet> rows;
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
  if (!rows) {
    if (error) *error = "the command returned no rows";
    return false;
  }
  for (; !rows->Eof(); rows->MoveNext()) list.push_back(DbValueText(rows->Field(field)));
  return true;
}

// An unopened connection from the factory with this connection string.
std::unique_ptr<DbConnection> Built(const DbConnectionFactory& create, const std::string& text) {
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
  return Built(create, BuildConnectionString({password, login, database, server}));
}

bool TryConnect(DbConnection* connection, std::string* reason) {
  if (!connection) {
    if (reason) *reason = "no connection was built";
    return false;
  }
  try {
    connection->Open();
    return true;
  } catch (const std::exception& e) {
    if (reason) *reason = e.what();
    return false;
  }
}

bool ConnectWithPasswordPrompt(std::unique_ptr<DbConnection>& connection, const DbConnectionFactory& create,
                               std::string& password, PasswordPrompt& prompt, std::string* reason) {
  if (!connection) {
    if (reason) *reason = "no connection was built";
    return false;
  }
  for (;;) {
    std::string failure;
    bool answered = true;
    try {
      connection->Open();
      return true;
    } catch (const BoundExceeded& e) {
      failure = e.what();
      answered = false;
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::string typed = password;
    if (!prompt.Ask(typed)) {
      if (reason) *reason = prompt.Declined() + " after: " + failure;
      return false;
    }
    password = typed;
    if (answered) {
      ReplaceConnectionPassword(*connection, password);
    } else {
      // The unanswered connection stays with its call and is never used
      // again: the next attempt needs a connection of its own.
      connection = Built(create, WithPassword(connection->ConnectionString(), password));
    }
  }
}

void ReplaceConnectionPassword(DbConnection& connection, const std::string& password) {
  connection.Close();
  connection.SetConnectionString(WithPassword(connection.ConnectionString(), password));
}

bool ListDatabases(DbConnection* connection, std::vector<std::string>& list) {
  return ListNames(connection, "sp_databases", "DATABASE_NAME", list, OnCommandError::Raise);
}

bool ListObjects(DbConnection* connection, const std::string& xtype, std::vector<std::string>& list,
                 std::string& error) {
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
  if (!connection || !connection->IsOpen()) return false;
  std::vector<std::string> names;
  if (!ListDatabases(connection, names)) return false;
  for (const std::string& n : names) {
    if (SameTextIgnoringCase(n, name)) return true;
  }
  return false;
}

bool HasDatabaseAccess(DbConnection* connection, const std::string& login, const std::string& name) {
  if (!connection) return false;
  std::unique_ptr<DbRecordSet> rows;
  try {
    rows = connection->Execute("sp_MShasdbaccess");
  } catch (const std::exception&) {
    return false;
  }
  if (!rows) return false;
  for (; !rows->Eof(); rows->MoveNext()) {
    if (SameTextIgnoringCase(DbValueText(rows->Field("dbname")), name) &&
        SameTextIgnoringCase(DbValueText(rows->Field("owner")), login)) {
      return true;
    }
  }
  return false;
}

}  // namespace lmr
