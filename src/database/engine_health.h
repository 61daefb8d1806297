#pragma once
// The engine's and the product databases' health, asked as SA with
// read-only queries that SQL Server 2000 and every later version answer:
// the version, each database's state, recovery model and file sizes (from
// master, so a database that is not online still answers) and the last
// backups msdb records. Each query runs under the connection's statement
// bound; one that fails leaves its error in the answer and the rest go on.
#include <string>

#include "database/db_connection.h"
#include "findings/facts.h"

namespace lmr {

extern const char kServerVersionQuery[];
// The queries of one database, its name (windows-1251) as a string literal.
std::string DatabaseStatusQuery(const std::string& name);
std::string DatabaseFilesQuery(const std::string& name);
std::string DatabaseBackupsQuery(const std::string& name);

QueryAnswer<ServerVersionFacts> AskServerVersion(DbConnection& connection);
// `name` is windows-1251; the facts' texts are UTF-8.
DatabaseHealthFacts AskDatabaseHealth(DbConnection& connection, const std::string& name);

}  // namespace lmr
