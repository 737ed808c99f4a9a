#pragma once

// A thin RAII layer over the sqlite3 C API: one connection with a cache of prepared statements,
// statements with typed bind and column helpers, and a transaction guard that nests as savepoints.
// Every failure throws DatabaseError (DatabaseConstraintError for constraint violations) carrying
// SQLite's own message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/database/errors.h"
#include "core/database/records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumetto::sqlite {

class Connection;

// A cached prepared statement on loan: bind, step, read columns. Its destructor resets the statement
// and clears its bindings so the next borrower starts clean.
class Statement {
 public:
  Statement(Connection& connection, sqlite3_stmt* stmt) : connection_(&connection), stmt_(stmt) {}
  Statement(Statement&& other) noexcept : connection_(other.connection_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in SQLite.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::nullopt_t);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }

  // Binds the arguments to parameters 1, 2, ... in order.
  template <typename... Args>
  Statement& bind_all(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // One step: true while a row is available, false when done.
  bool step();
  // Steps to the end, for statements that return no rows.
  void run();
  // Resets for another execution with new bindings.
  void reset();

  int column_count() const;
  bool is_null(int column) const;
  std::int64_t int64(int column) const;
  int integer(int column) const;
  std::string text(int column) const;
  std::optional<std::int64_t> opt_int64(int column) const;
  std::optional<int> opt_int(int column) const;
  std::optional<std::string> opt_text(int column) const;
  std::optional<DateTime> opt_datetime(int column) const;

 private:
  Connection* connection_;
  sqlite3_stmt* stmt_;
};

class Connection {
 public:
  enum class Access {
    // Opens the file read-write, creating it when missing (read-only when the file is write-protected).
    ReadWrite,
    // Opens an existing file for reading only. Such a connection never writes the file, and on closing
    // it neither checkpoints nor deletes a write-ahead log that it found.
    ReadOnly,
  };

  // Nothing is read from the file yet.
  explicit Connection(const std::string& path, Access access = Access::ReadWrite);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A prepared statement for the SQL text, compiled once per connection and reused.
  Statement prepare(std::string_view sql);
  // Runs SQL that returns no rows, without caching (schema statements, pragmas, BEGIN/COMMIT).
  void exec(const char* sql);

  bool in_transaction() const;
  // True when SQLite could only open the file for reading (write-protected file or read-only mount).
  bool read_only() const;
  std::int64_t last_insert_rowid() const;
  int changes() const;
  sqlite3* handle() const { return db_; }

  // Throws the DatabaseError matching the result code with the connection's current message.
  [[noreturn]] void fail(int result_code) const;

  // Savepoint names stay unique while transactions nest.
  int next_savepoint_id() { return ++savepoint_counter_; }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, Finalizer>> statements_;
  int savepoint_counter_ = 0;
};

// A unit of work. On an idle connection it is a transaction (BEGIN, or BEGIN IMMEDIATE for writes);
// inside another one it is a savepoint, so an operation called within a caller's transaction joins
// it. Dropped without commit(), everything it did is rolled back.
class Transaction {
 public:
  enum class Mode { Read, Write };

  explicit Transaction(Connection& connection, Mode mode = Mode::Write);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void commit();
  void rollback();

 private:
  Connection& connection_;
  std::string savepoint_;  // empty for an outermost transaction
  bool open_ = true;
};

// Throws the DatabaseError matching the result code, with the message given.
[[noreturn]] void throw_error(int result_code, const std::string& message);

}  // namespace lumetto::sqlite
