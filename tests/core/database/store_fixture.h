#pragma once

// A fresh library file per test, plus a second, independent connection for looking at what was
// really written to the file (never through the Store under test).

#include <gtest/gtest.h>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cstdint>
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

// While it lives, file permissions hold for the calling thread even when the tests run as root: root
// writes to write-protected files and folders through CAP_DAC_OVERRIDE, which is taken out of the
// thread's effective capabilities here and put back at the end. Nothing to do for other users.
class FilePermissionsHold {
 public:
  FilePermissionsHold() {
#ifdef __linux__
    changed_ = set_override(false);
#endif
  }
  ~FilePermissionsHold() {
#ifdef __linux__
    if (changed_) set_override(true);
#endif
  }
  FilePermissionsHold(const FilePermissionsHold&) = delete;
  FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

 private:
#ifdef __linux__
  // True when the effective set was changed.
  static bool set_override(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const std::uint32_t bit = 1u << CAP_DAC_OVERRIDE;
    if (((data[0].effective & bit) != 0) == on) return false;
    data[0].effective = on ? (data[0].effective | bit) : (data[0].effective & ~bit);
    return syscall(SYS_capset, &header, data) == 0;
  }
#endif
  bool changed_ = false;
};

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

// A library with one playlist named `name` holding `assets` files: big enough that copying it takes a
// while, so kills land inside the copies too.
inline void make_library(const std::filesystem::path& path, const std::string& name, int assets) {
  Store store(path.string());
  const Playlist p = store.create_playlist(name);
  std::vector<std::string> paths;
  for (int i = 0; i < assets; ++i)
    paths.push_back("/music/" + name + "/a-fairly-long-file-name-" + std::to_string(i) + ".pdf");
  std::vector<std::int64_t> ids;
  for (const Asset& a : store.add_assets(paths)) ids.push_back(a.id);
  store.add_to_playlist(p.id, ids);
}

}  // namespace lumetto::testing
