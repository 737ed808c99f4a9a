#include "core/database/sqlite.h"

#include <sqlite3.h>

namespace lumetto::sqlite {

void throw_error(int result_code, const std::string& message) {
  if ((result_code & 0xff) == SQLITE_CONSTRAINT) throw DatabaseConstraintError(message, result_code);
  throw DatabaseError(message, result_code);
}

// ---- Statement ---------------------------------------------------------------------------------

Statement::~Statement() {
  if (stmt_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) connection_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT: SQLite copies the text, so temporaries are safe to pass.
  const int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) connection_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) connection_->fail(rc);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // sqlite3_reset hands back the same code; keep the message before resetting.
  const std::string message = sqlite3_errmsg(connection_->handle());
  sqlite3_reset(stmt_);
  throw_error(rc, message);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

int Statement::integer(int column) const { return sqlite3_column_int(stmt_, column); }

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (data == nullptr) return {};
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::int64_t> Statement::opt_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64(column);
}

std::optional<int> Statement::opt_int(int column) const {
  if (is_null(column)) return std::nullopt;
  return integer(column);
}

std::optional<std::string> Statement::opt_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::optional<DateTime> Statement::opt_datetime(int column) const {
  if (is_null(column)) return std::nullopt;
  return DateTime::parse(text(column));
}

// ---- Connection --------------------------------------------------------------------------------

void Connection::Finalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Connection::Connection(const std::string& path, Access access) {
  // The Store serialises every call itself, so SQLite's own connection mutex is not needed.
  const int flags =
      (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
      SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw_error(rc, message);
  }
  sqlite3_extended_result_codes(db_, 1);
  if (access == Access::ReadOnly) {
    // The last connection to close a file in WAL mode would fold the log into the file and delete
    // it; a connection that only looks must leave both as they are.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  // A library file may come from anywhere (an import, a shared folder): whatever its schema says runs
  // only with the rights of plain SQL, never SQLite's unsafe functions or writes to the schema itself.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // Another program (a second copy of Lumetto, a backup tool) may hold the file briefly.
  sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() {
  statements_.clear();
  sqlite3_close_v2(db_);
}

Statement Connection::prepare(std::string_view sql) {
  auto found = statements_.find(std::string(sql));
  if (found == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    found = statements_.emplace(std::string(sql), std::unique_ptr<sqlite3_stmt, Finalizer>(stmt)).first;
  }
  return Statement(*this, found->second.get());
}

void Connection::exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw_error(rc, message);
  }
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Connection::read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Connection::changes() const { return sqlite3_changes(db_); }

void Connection::fail(int result_code) const { throw_error(result_code, sqlite3_errmsg(db_)); }

// ---- Transaction -------------------------------------------------------------------------------

Transaction::Transaction(Connection& connection, Mode mode) : connection_(connection) {
  if (connection_.in_transaction()) {
    savepoint_ = "lumetto_sp_" + std::to_string(connection_.next_savepoint_id());
    connection_.exec(("SAVEPOINT " + savepoint_).c_str());
  } else {
    // Writers take the write lock up front, so a busy file is waited for before any work, never in
    // the middle of it.
    connection_.exec(mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    rollback();
  } catch (...) {
    // Nothing more can be done here; SQLite rolls back when the connection closes.
  }
}

void Transaction::commit() {
  if (!open_) return;
  if (savepoint_.empty()) {
    connection_.exec("COMMIT");
  } else {
    connection_.exec(("RELEASE " + savepoint_).c_str());
  }
  open_ = false;
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  if (savepoint_.empty()) {
    // A failed statement may already have ended the transaction (SQLite does that on some errors).
    if (connection_.in_transaction()) connection_.exec("ROLLBACK");
  } else {
    connection_.exec(("ROLLBACK TO " + savepoint_).c_str());
    connection_.exec(("RELEASE " + savepoint_).c_str());
  }
}

}  // namespace lumetto::sqlite
