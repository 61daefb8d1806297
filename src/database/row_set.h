#pragma once
// A statement's rows held in memory, read from another record set in full.
// An error while reading comes back where it came: on the move past the last
// row read; a cap passed fails the whole read.
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/bounds.h"
#include "database/db_connection.h"

namespace lmr {

struct RowLimits {
  // More rows fail the statement with DbCapExceeded.
  std::size_t maxRows = kDatabaseStatementMaxRows;
  // Set when the caller stopped waiting: reading stops at the next row, so a
  // peer that keeps sending rows does not keep a left worker growing.
  const std::atomic<bool>* givenUp = nullptr;
};

class RowSet : public DbRecordSet {
 public:
  // Reads every row of `rows` (null gives null).
  static std::unique_ptr<DbRecordSet> ReadAll(std::unique_ptr<DbRecordSet> rows, const RowLimits& limits = {});

  bool Eof() const override { return at_ >= rows_.size(); }
  DbValue Field(const std::string& name) const override;
  void MoveNext() override;
  std::vector<std::string> Columns() const override { return columns_; }

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<DbValue>> rows_;
  std::exception_ptr error_;  // after the last row
  std::size_t at_ = 0;
};

}  // namespace lmr
