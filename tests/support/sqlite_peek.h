#pragma once

// A second connection to a library file, for tests that check what was really written (and for
// setting up rows the Store's operations do not make, such as fixed creation times).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>

namespace lumetto::testing {

class SqlitePeek {
 public:
  explicit SqlitePeek(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  ~SqlitePeek() { sqlite3_close(db_); }
  SqlitePeek(const SqlitePeek&) = delete;
  SqlitePeek& operator=(const SqlitePeek&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
      sqlite3_free(error);
    }
  }

  // The first column of the first row as text; absent for NULL or no row.
  std::optional<std::string> text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return std::nullopt;
    }
    std::optional<std::string> value;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return value;
  }

  // The same as a whole number; absent for NULL or no row.
  std::optional<long long> number(const std::string& sql) {
    const auto value = text(sql);
    if (!value) return std::nullopt;
    return std::stoll(*value);
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace lumetto::testing
