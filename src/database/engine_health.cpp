/*
 * Builds the health queries for the engine and one product database and runs each through Ask. Ask
 * turns a failed or empty query into an error text instead of an exception, so one failure never
 * stops the rest. AskDatabaseHealth runs its three queries in turn on the same open connection,
 * and each reader lambda fills one part of DatabaseHealthFacts. A reader throws DbError when a row
 * or value it needs is absent, and Ask records that the same way as a driver error.
 */
#include "database/engine_health.h"

#include <variant>

#include "common/text/text1251.h"
#include "report/report_entries.h"

namespace lmr {
namespace {

// N'…' with its quotes doubled.
std::string Literal(const std::string& text) {
  // Example: O'Brien becomes N'O''Brien', so a quote inside a database name cannot end the literal
  // early; the N prefix makes it a Unicode literal.
  std::string out = "N'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::optional<std::int64_t> IntegerOf(const DbValue& value) {
  // Only a 64-bit integer counts; a NULL or a text value gives none, which the readers treat as
  // missing data.
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  return std::nullopt;
}

// Runs the query and reads its rows with `read`; the error's text, in UTF-8, when it fails.
template <class T, class Read>
QueryAnswer<T> Ask(DbConnection& connection, const std::string& query, Read read) {
  QueryAnswer<T> answer;
  try {
    std::unique_ptr<DbRecordSet> rows = connection.Execute(query);
    // A command that yields no result set comes back null rather than throwing, so it is turned
    // into an error here.
    if (!rows) {
      answer.error = "the query returned no rows";
      return answer;
    }
    answer.value = read(*rows);
  } catch (const std::exception& e) {
    answer.value.reset();
    // Driver messages are windows-1251 while answers carry UTF-8; a failure leaves the answer with
    // no value and only this text.
    answer.error = Cp1251ToUtf8(e.what());
  }
  return answer;
}

}  // namespace

extern const char kServerVersionQuery[] =
    "SELECT CONVERT(varchar(128), SERVERPROPERTY('ProductVersion')) AS ProductVersion, "
    "CONVERT(varchar(128), SERVERPROPERTY('ProductLevel')) AS ProductLevel, "
    "CONVERT(varchar(128), SERVERPROPERTY('Edition')) AS Edition";

std::string DatabaseStatusQuery(const std::string& name) {
  return "SELECT CONVERT(varchar(60), DATABASEPROPERTYEX(" + Literal(name) + ", 'Status')) AS Status, " +
         "CONVERT(varchar(60), DATABASEPROPERTYEX(" + Literal(name) + ", 'Recovery')) AS Recovery";
}

// Log files are those of no filegroup.
std::string DatabaseFilesQuery(const std::string& name) {
  return "SELECT SUM(CASE WHEN groupid <> 0 THEN size ELSE 0 END) AS DataPages, "
         "SUM(CASE WHEN groupid = 0 THEN size ELSE 0 END) AS LogPages "
         "FROM master..sysaltfiles WHERE dbid = DB_ID(" +
         Literal(name) + ")";
}

// The age on the server's own clock: the wizard's machine may keep another time.
std::string DatabaseBackupsQuery(const std::string& name) {
  // Style 120 cut to 16 characters gives the date and time to the minute; grouping by type yields
  // at most one row each for full (D) and log (L) backups.
  return "SELECT type, CONVERT(varchar(16), MAX(backup_finish_date), 120) AS LastFinish, "
         "DATEDIFF(hour, MAX(backup_finish_date), GETDATE()) AS AgeHours "
         "FROM msdb..backupset WHERE database_name = " +
         Literal(name) + " AND type IN ('D', 'L') GROUP BY type";
}

QueryAnswer<ServerVersionFacts> AskServerVersion(DbConnection& connection) {
  return Ask<ServerVersionFacts>(connection, kServerVersionQuery, [](DbRecordSet& rows) {
    if (rows.Eof()) throw DbError("the version query returned no row");
    return ServerVersionFacts{Cp1251ToUtf8(DbValueText(rows.Field("ProductVersion"))),
                              Cp1251ToUtf8(DbValueText(rows.Field("ProductLevel"))),
                              Cp1251ToUtf8(DbValueText(rows.Field("Edition")))};
  });
}

DatabaseHealthFacts AskDatabaseHealth(DbConnection& connection, const std::string& name) {
  DatabaseHealthFacts h;
  h.name = Cp1251ToUtf8(name);
  h.status = Ask<DatabaseStatusFacts>(connection, DatabaseStatusQuery(name), [](DbRecordSet& rows) {
    if (rows.Eof()) throw DbError("the state query returned no row");
    return DatabaseStatusFacts{DbValueText(rows.Field("Status")), DbValueText(rows.Field("Recovery"))};
  });
  h.files = Ask<DatabaseFilesFacts>(connection, DatabaseFilesQuery(name), [](DbRecordSet& rows) {
    // With no such database DB_ID gives NULL and no file row matches, yet the SUMs still return
    // one row of NULLs; those reach IntegerOf as none and become the error below rather than zero
    // sizes.
    if (rows.Eof()) throw DbError("the file query returned no row");
    const std::optional<std::int64_t> data = IntegerOf(rows.Field("DataPages"));
    const std::optional<std::int64_t> log = IntegerOf(rows.Field("LogPages"));
    if (!data || !log) throw DbError("master lists no files of the database");
    return DatabaseFilesFacts{*data, *log};
  });
  h.backups = Ask<BackupFacts>(connection, DatabaseBackupsQuery(name), [](DbRecordSet& rows) {
    BackupFacts b;
    for (; !rows.Eof(); rows.MoveNext()) {
      const std::string type = DbValueText(rows.Field("type"));
      const std::optional<std::int64_t> age = IntegerOf(rows.Field("AgeHours"));
      const std::string last = DbValueText(rows.Field("LastFinish"));
      // A type with no backup row leaves its age and date unset; for example a full backup
      // finished 30 hours ago on the server's clock gives fullAgeHours 30.
      if (type == "D") {
        b.fullAgeHours = age;
        b.lastFull = last;
      } else if (type == "L") {
        b.logAgeHours = age;
        b.lastLog = last;
      }
    }
    return b;
  });
  return h;
}

}  // namespace lmr
