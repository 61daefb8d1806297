#pragma once
// A database connection for tests and benchmarks, with no server behind it:
// its script says what the server answers (rows, a refusal, a wait) and keeps
// what reached it. The script is shared, so a test still reads it after the
// connection has moved on, or ended, on another thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/db_connection.h"

namespace lmr::test {

struct FakeDbScript {
  // What every statement gives: these rows under these column names, no
  // record set at all, or what `makeRows` makes when it is set.
  std::vector<std::string> columns;
  std::vector<std::vector<DbValue>> rows;
  bool noRecordSet = false;
  std::function<std::unique_ptr<DbRecordSet>()> makeRows;
  std::size_t failAfterRows = SIZE_MAX;  // a read error on the move past that row

  // How an open ends: refused with openError when it is set, or as `open`
  // decides when that is set (it may wait or throw; true when opened).
  std::string openError;
  std::function<bool(const std::string& connectionText)> open;

  std::shared_future<void> gate;     // opens and statements wait here when set
  std::shared_future<void> endGate;  // the connection's end waits here when set

  // What reached it.
  std::atomic<bool> isOpen{false};
  std::atomic<int> opens{0};
  std::string openedWith;  // the connection string at the last open
  int openedWithTimeout = 0;
  std::vector<std::string> commands;
  std::atomic<std::thread::id> readOn{};
  std::atomic<std::thread::id> endedOn{};
};

class FakeDbConnection : public DbConnection {
 public:
  explicit FakeDbConnection(std::shared_ptr<FakeDbScript> script = std::make_shared<FakeDbScript>())
      : script(std::move(script)) {}
  // A script whose statements give rows under these column names.
  explicit FakeDbConnection(std::vector<std::string> columns) : FakeDbConnection() {
    script->columns = std::move(columns);
  }
  // Where a real one disconnects from its server.
  ~FakeDbConnection() override {
    if (script->endGate.valid()) script->endGate.wait();
    script->endedOn = std::this_thread::get_id();
  }
  FakeDbConnection(const FakeDbConnection&) = delete;
  FakeDbConnection& operator=(const FakeDbConnection&) = delete;

  std::string ConnectionString() const override { return text_; }
  void SetConnectionString(const std::string& text) override { text_ = text; }
  void SetCommandTimeout(int seconds) override { timeout_ = seconds; }
  int CommandTimeout() const { return timeout_; }
  void Open() override {
    if (script->gate.valid()) script->gate.wait();
    ++script->opens;
    script->openedWith = text_;
    script->openedWithTimeout = timeout_;
    if (script->open) {
      script->isOpen = script->open(text_);
      return;
    }
    if (!script->openError.empty()) throw DbError(script->openError);
    script->isOpen = true;
  }
  void Close() override { script->isOpen = false; }
  bool IsOpen() const override { return script->isOpen; }
  std::unique_ptr<DbRecordSet> Execute(const std::string& command) override {
    if (script->gate.valid()) script->gate.wait();
    if (!script->isOpen) Open();
    script->commands.push_back(command);
    if (script->makeRows) return script->makeRows();
    if (script->noRecordSet) return nullptr;
    return std::make_unique<Rows>(script);
  }

  std::shared_ptr<FakeDbScript> script;

 private:
  // Reads the script's rows where they are: a large result is not copied.
  class Rows : public DbRecordSet {
   public:
    explicit Rows(std::shared_ptr<FakeDbScript> script) : s_(std::move(script)) {}
    bool Eof() const override { return at_ >= s_->rows.size(); }
    DbValue Field(const std::string& name) const override {
      s_->readOn = std::this_thread::get_id();
      if (Eof()) throw DbError("Either BOF or EOF is True");
      for (std::size_t n = 0; n < s_->columns.size(); ++n) {
        if (s_->columns[n] == name) return s_->rows[at_].at(n);
      }
      throw DbError("Item cannot be found in the collection: " + name);
    }
    void MoveNext() override {
      if (at_ + 1 == s_->failAfterRows) throw DbError("Unexpected EOF from the server");
      ++at_;
    }
    std::vector<std::string> Columns() const override { return s_->columns; }

   private:
    std::shared_ptr<FakeDbScript> s_;
    std::size_t at_ = 0;
  };

  std::string text_;
  int timeout_ = 0;
};

}  // namespace lmr::test
