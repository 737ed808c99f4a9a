#pragma once

// A fresh library file per test, plus a second, independent connection for looking at what was
// really written to the file (never through the Store under test).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/sqlite.h"
#include "core/database/store.h"
#include "support/test_environment.h"

namespace lumetto::testing {

// Runs a query on its own connection and returns every row, each column as text ("NULL" for null).
inline std::vector<std::vector<std::string>> query_file(const std::filesystem::path& db_path,
                                                        const std::string& sql) {
  sqlite::Connection db(db_path.string());
  std::vector<std::vector<std::string>> rows;
  auto q = db.prepare(sql);
  while (q.step()) {
    std::vector<std::string> row;
    for (int c = 0; c < q.column_count(); ++c) row.push_back(q.is_null(c) ? "NULL" : q.text(c));
    rows.push_back(std::move(row));
  }
  return rows;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("store");
    db_path_ = dir_ / "library.sqlite3";
    store_ = std::make_unique<Store>(db_path_.string());
  }

  Store& store() { return *store_; }
  const std::filesystem::path& db_path() const { return db_path_; }
  const std::filesystem::path& dir() const { return dir_; }

  std::vector<std::vector<std::string>> query(const std::string& sql) const {
    return query_file(db_path_, sql);
  }
  // The single value of a one-row, one-column query.
  std::string scalar(const std::string& sql) const {
    const auto rows = query(sql);
    return rows.empty() || rows.front().empty() ? std::string("<no row>") : rows.front().front();
  }

  // An asset with a file path of our own choosing (the files need not exist).
  Asset add_file(const std::string& name) { return store_->add_assets({(dir_ / name).string()}).at(0); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path db_path_;
  std::unique_ptr<Store> store_;
};

}  // namespace lumetto::testing
