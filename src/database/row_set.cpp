/*
 * Copies a record set's rows into memory so the source can be released, then serves them through
 * the cursor at_ in Field, MoveNext and Eof. When reading fails after some rows, for any reason
 * other than passing the row cap, the rows read so far are kept and the error is stored in error_.
 * MoveNext rethrows that error on stepping past the last kept row.
 */
#include "database/row_set.h"

#include "common/text/case_fold.h"

namespace lmr {

std::unique_ptr<DbRecordSet> RowSet::ReadAll(std::unique_ptr<DbRecordSet> rows, const RowLimits& limits) {
  if (!rows) return nullptr;
  auto set = std::make_unique<RowSet>();
  set->columns_ = rows->Columns();
  try {
    for (; !rows->Eof(); rows->MoveNext()) {
      if (limits.givenUp && limits.givenUp->load()) throw DbError("Nobody waits for the statement's rows any more");
      if (set->rows_.size() == limits.maxRows) {
        throw DbCapExceeded("The statement's result has more than " + std::to_string(limits.maxRows) +
                            " rows (the wizard's cap)");
      }
      std::vector<DbValue> row;
      row.reserve(set->columns_.size());
      for (const std::string& column : set->columns_) row.push_back(rows->Field(column));
      set->rows_.push_back(std::move(row));
    }
  } catch (const DbCapExceeded&) {
    throw;
  } catch (...) {
    // With no rows read there is nothing to put the error behind, so it propagates at once.
    if (set->rows_.empty()) throw;
    set->error_ = std::current_exception();
  }
  return set;
}

DbValue RowSet::Field(const std::string& name) const {
  if (Eof()) throw DbError("No current row to read the field " + name + " from");
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameTextIgnoringCase(columns_[i], name)) return rows_[at_][i];
  }
  throw DbError("The result has no field " + name);
}

void RowSet::MoveNext() {
  if (Eof()) return;
  ++at_;
  if (Eof() && error_) std::rethrow_exception(error_);
}

}  // namespace lmr
