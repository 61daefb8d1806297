#pragma once
// The database functions the stages use: building and opening connections
// (asking for the SA password while the server refuses), and the fixed
// queries turned into lists of names or yes-or-no answers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/db_connection.h"

namespace lmr {

using DbConnectionFactory = std::function<std::unique_ptr<DbConnection>()>;

// The SA password prompt: true with the confirmed text in `password`, false
// on Cancel.
class PasswordPrompt {
 public:
  virtual ~PasswordPrompt() = default;
  virtual bool Ask(std::string& password) = 0;
  // Why the connection was given up when Ask declined: the finding's reason
  // begins with it.
  virtual std::string Declined() const { return "cancelled at the SA prompt"; }
};

// An unopened connection from the factory with the connection string of
// these values and the statement bound as its command time-out. No server contact.
std::unique_ptr<DbConnection> BuildConnection(const DbConnectionFactory& create, const std::string& server,
                                              const std::string& database, const std::string& login,
                                              const std::string& password);

// Why a connection did not open: the error's text (the driver's, or the
// bound and the server), the driver's records, and whether the server gave
// no answer within the wizard's login bound.
struct ConnectFailure {
  std::string text;
  std::vector<DbDiagnostic> records;
  bool noAnswer = false;
  bool cancelled = false;  // the SA prompt was cancelled after it
};

// Opens; false for an absent connection or when opening raises, with the
// error's text in `reason` or the whole failure in `failure`.
bool TryConnect(DbConnection* connection, std::string* reason = nullptr);
bool TryConnect(DbConnection* connection, ConnectFailure* failure);

// Opens, asking for the password after each failure until it opens (true) or
// the prompt is cancelled (false). `password` holds the last confirmed text;
// `reason` why it did not open. After a refusal the same connection tries
// again with the new password; after an attempt the server did not answer
// within its bound, a new one from `create` does, in place of the old, so
// `connection` is always the one that tried last.
// `failure` is the last attempt's, its text prefixed as the prompt was cancelled.
bool ConnectWithPasswordPrompt(std::unique_ptr<DbConnection>& connection, const DbConnectionFactory& create,
                               std::string& password, PasswordPrompt& prompt, std::string* reason = nullptr);
bool ConnectWithPasswordPrompt(std::unique_ptr<DbConnection>& connection, const DbConnectionFactory& create,
                               std::string& password, PasswordPrompt& prompt, ConnectFailure* failure);

// Closes the connection and puts `password` in place of the old one.
void ReplaceConnectionPassword(DbConnection& connection, const std::string& password);

// One name per row, in row order. False with `list` untouched when the
// connection is absent or not open; otherwise `list` is emptied first.
// ListDatabases lets a failed command raise; the others return false.
bool ListDatabases(DbConnection* connection, std::vector<std::string>& list);
bool ListFunctions(DbConnection* connection, std::vector<std::string>& list);
// The objects of one sysobjects type ("FN", "P", "U"), with the command's
// error in `error` when it fails.
bool ListObjects(DbConnection* connection, const std::string& xtype, std::vector<std::string>& list,
                 std::string& error);
bool ListProcedures(DbConnection* connection, std::vector<std::string>& list);
bool ListTables(DbConnection* connection, std::vector<std::string>& list);

// The server lists a database of that name, letter case ignored. A failed
// "sp_databases" raises.
bool DatabaseExists(DbConnection* connection, const std::string& name);

// "sp_MShasdbaccess" lists the database with that owner, letter case
// ignored; a closed connection is opened by the command, and any failure of
// the command gives false.
bool HasDatabaseAccess(DbConnection* connection, const std::string& login, const std::string& name);

}  // namespace lmr
