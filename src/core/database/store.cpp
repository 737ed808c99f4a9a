// Opening the library file, the shared connection and the caller-held unit of work.

#include "core/database/store.h"

#include <sqlite3.h>

#include <stdexcept>

#include "core/database/schema.h"
#include "core/database/store_internal.h"
#include "core/shared_tables.h"

namespace lumetto {

using store_detail::ASSET_COLUMNS;
using store_detail::COLLECTION_COLUMNS;

Store::Store(const std::string& db_path) : db_path_(db_path) {
  std::lock_guard lock(mutex_);
  open_and_prepare();
}

Store::~Store() = default;

sqlite::Connection& Store::connection() {
  if (!connection_) {
    auto db = std::make_unique<sqlite::Connection>(db_path_);
    // Every connection, before anything else: foreign keys make the ON DELETE CASCADE clauses
    // work, and FULL sync with a rollback journal puts each commit on disk before we return.
    db->exec("PRAGMA foreign_keys=ON");
    db->exec("PRAGMA synchronous=FULL");
    db->exec("PRAGMA journal_mode=DELETE");
    connection_ = std::move(db);
  }
  return *connection_;
}

void Store::close_connections() {
  std::lock_guard lock(mutex_);
  if (connection_ && connection_->in_transaction()) return;  // a Session still needs it
  connection_.reset();
}

void Store::open_and_prepare() {
  sqlite::Connection& db = connection();

  // Look before touching anything: a file that is not a database, or a damaged one, must fail here
  // and stay exactly as it was, so nothing below may write until these checks pass.
  {
    sqlite::Transaction tx(db, sqlite::Transaction::Mode::Read);
    db.exec("SELECT count(*) FROM sqlite_master");
    auto check = db.prepare("PRAGMA quick_check");
    if (check.step()) {
      const std::string verdict = check.text(0);
      if (verdict != "ok") {
        sqlite::throw_error(SQLITE_CORRUPT, std::string(sqlite3_errstr(SQLITE_CORRUPT)) + ": " + verdict);
      }
    }
    check.reset();
    tx.commit();
  }

  // Tables, migration and seed in one transaction: a new file either gets all of it or nothing.
  sqlite::Transaction tx(db, sqlite::Transaction::Mode::Read);
  schema::create_missing_tables(db);
  schema::add_sort_order_column(db);
  bool has_tags = false;
  {
    auto q = db.prepare("SELECT 1 FROM tag_definitions LIMIT 1");
    has_tags = q.step();
  }
  if (!has_tags) {
    // Only a table without a single definition is seeded; a user who renamed or removed some of
    // the defaults keeps their choice.
    for (std::size_t i = 0; i < DEFAULT_TAG_COUNT; ++i) {
      const TagPreset& preset = TAG_PRESETS[i];
      add_tag_definition(std::string(preset.name), std::string(preset.color), std::string(preset.icon),
                         static_cast<int>(i) + 1);
    }
  }
  tx.commit();
}

// ---- Session -------------------------------------------------------------------------------------

Store::Session Store::session() { return Session(*this); }

Store::Session::Session(Store& store) : store_(&store), lock_(store.mutex_) {
  tx_ = std::make_unique<sqlite::Transaction>(store.connection(), sqlite::Transaction::Mode::Write);
}

Store::Session::Session(Session&& other) noexcept
    : store_(other.store_), lock_(std::move(other.lock_)), tx_(std::move(other.tx_)) {}

Store::Session::~Session() = default;  // an open transaction rolls back with tx_

namespace {
void require_open(const std::unique_ptr<sqlite::Transaction>& tx) {
  if (!tx) throw std::logic_error("The unit of work has already ended.");
}
}  // namespace

std::optional<Asset> Store::Session::get_asset(std::int64_t asset_id) {
  require_open(tx_);
  return store_detail::load_asset(store_->connection(), asset_id);
}

std::optional<Collection> Store::Session::get_collection(std::int64_t collection_id) {
  require_open(tx_);
  return store_detail::load_collection(store_->connection(), collection_id);
}

void Store::Session::save(const Asset& a) {
  require_open(tx_);
  auto q = store_->connection().prepare(
      "UPDATE assets SET name = ?, path = ?, kind = ?, notes = ?, practice_time = ?, default_bpm = ?, "
      "metronome_subdivision = ?, time_signature = ?, timer_mode = ? WHERE id = ?");
  q.bind_all(a.name, a.path, a.kind, a.notes, a.practice_time, a.default_bpm, a.metronome_subdivision,
             a.time_signature, a.timer_mode, a.id);
  q.run();
}

void Store::Session::save(const Collection& c) {
  require_open(tx_);
  auto q = store_->connection().prepare(
      "UPDATE collections SET name = ?, notes = ?, practice_time = ?, default_bpm = ?, "
      "metronome_subdivision = ?, time_signature = ?, timer_mode = ? WHERE id = ?");
  q.bind_all(c.name, c.notes, c.practice_time, c.default_bpm, c.metronome_subdivision, c.time_signature,
             c.timer_mode, c.id);
  q.run();
}

void Store::Session::commit() {
  require_open(tx_);
  tx_->commit();
  tx_.reset();
  lock_.unlock();
}

void Store::Session::rollback() {
  if (!tx_) return;
  tx_->rollback();
  tx_.reset();
  lock_.unlock();
}

}  // namespace lumetto
