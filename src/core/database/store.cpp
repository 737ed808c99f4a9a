// Opening the library file, the shared connection and the caller-held unit of work.

#include "core/database/store.h"

#include <sqlite3.h>

#include <stdexcept>

#include "core/database/schema.h"
#include "core/database/store_internal.h"
#include "core/logging.h"
#include "core/shared_tables.h"

namespace lumetto {

using store_detail::ASSET_COLUMNS;
using store_detail::COLLECTION_COLUMNS;

namespace {

// Every page of the file read back (SQLite's quick check); a damaged one fails with SQLite's
// "database disk image is malformed" and what the check found.
void check_integrity(sqlite::Connection& db) {
  auto check = db.prepare("PRAGMA quick_check");
  if (check.step()) {
    const std::string verdict = check.text(0);
    if (verdict != "ok") {
      sqlite::throw_error(SQLITE_CORRUPT, std::string(sqlite3_errstr(SQLITE_CORRUPT)) + ": " + verdict);
    }
  }
}

// The same check on a read-only connection of its own.
void check_file(const std::string& path) {
  sqlite::Connection db(path, sqlite::Connection::Access::ReadOnly);
  sqlite::Transaction tx(db, sqlite::Transaction::Mode::Read);
  check_integrity(db);
  tx.commit();
}

struct FileLook {
  schema::FileKind kind = schema::FileKind::empty;
  bool check_left = false;  // the health check is still to be run (alongside the rest of start-up)
};

// Reads the file without any right to change it: is it a database at all, whose is it, and is it
// healthy. The health check may be left for later only for a complete library outside WAL mode:
// opening one writes nothing (its tables are all there, and no log is folded into the file). A path
// that cannot be opened for reading (not there yet, or no file at all) is left to the read-write
// connection, which creates the file or reports why it cannot.
FileLook look_at_file(const std::string& path, bool may_leave_check) {
  std::unique_ptr<sqlite::Connection> db;
  try {
    db = std::make_unique<sqlite::Connection>(path, sqlite::Connection::Access::ReadOnly);
  } catch (const DatabaseError& e) {
    if ((e.code() & 0xff) == SQLITE_CANTOPEN) return {};
    throw;
  }
  sqlite::Transaction tx(*db, sqlite::Transaction::Mode::Read);
  FileLook look;
  std::string why;
  look.kind = schema::kind_of_file(*db, &why);
  if (look.kind == schema::FileKind::foreign)
    log::root()->warn("{} is not taken for a library: {}", path, why);
  if (may_leave_check && look.kind == schema::FileKind::library) {
    auto mode = db->prepare("PRAGMA journal_mode");
    look.check_left = mode.step() && mode.text(0) != "wal";
  }
  if (!look.check_left) check_integrity(*db);
  tx.commit();
  return look;
}

// True when a change could be saved. SQLite itself knows about a write-protected file; a folder that
// refuses new files shows only when the rollback journal is made, so page 1 is marked changed (with
// the value it already has) and the change rolled back: the journal is made and removed again, and the
// file itself is not written.
bool can_save_changes(sqlite::Connection& db) {
  if (db.read_only()) return false;
  try {
    std::int64_t user_version = 0;
    {
      auto q = db.prepare("PRAGMA user_version");
      if (q.step()) user_version = q.int64(0);
    }
    sqlite::Transaction tx(db, sqlite::Transaction::Mode::Write);
    db.exec(("PRAGMA user_version = " + std::to_string(user_version)).c_str());
    tx.rollback();
  } catch (const DatabaseError& e) {
    const int primary = e.code() & 0xff;
    // Anything else (another program holding the file, a full disk) is no sign of a protected
    // library; the operation that meets it reports it.
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM) return false;
  }
  return true;
}

}  // namespace

Store::Store(const std::string& db_path, IntegrityCheck check) : db_path_(db_path) {
  std::lock_guard lock(mutex_);
  open_and_prepare(check);
}

void Store::finish_integrity_check() {
  std::lock_guard lock(mutex_);
  if (integrity_check_.valid()) {
    try {
      integrity_check_.get();
    } catch (...) {
      integrity_failure_ = std::current_exception();
    }
  }
  if (integrity_failure_) std::rethrow_exception(integrity_failure_);
}

Store::~Store() = default;

sqlite::Connection& Store::connection() {
  if (!connection_) {
    auto db = std::make_unique<sqlite::Connection>(db_path_);
    // Every connection, before anything else: foreign keys make the ON DELETE CASCADE clauses
    // work, and FULL sync with a rollback journal puts each commit on disk before we return.
    db->exec("PRAGMA foreign_keys=ON");
    db->exec("PRAGMA synchronous=FULL");
    try {
      db->exec("PRAGMA journal_mode=DELETE");
    } catch (const DatabaseError&) {
      // A write-protected file left in WAL mode by another tool cannot change its mode, but it can
      // still be read as it is.
      if (!db->read_only()) throw;
    }
    connection_ = std::move(db);
  }
  return *connection_;
}

void Store::close_connections() {
  std::lock_guard lock(mutex_);
  if (connection_ && connection_->in_transaction()) return;  // a Session still needs it
  connection_.reset();
}

void Store::open_and_prepare(IntegrityCheck check) {
  // Look before touching anything. Even a read-write connection that only reads changes a file in WAL
  // mode (the journal-mode pragma, or merely closing, folds the log into the file), so the checks go
  // through a read-only connection, and nothing below may write until they have passed.
  FileLook look;
  try {
    look = look_at_file(db_path_, check == IntegrityCheck::alongside);
  } catch (const DatabaseError& e) {
    if (e.code() != SQLITE_READONLY_ROLLBACK) throw;
    // A write was interrupted (a crash, a power cut) and its journal is still beside the file. Only a
    // writer may roll it back, which is SQLite's own return to the last commit; then look again, and
    // check the file before going on.
    sqlite::Connection(db_path_).exec("SELECT count(*) FROM sqlite_master");
    look = look_at_file(db_path_, false);
  }
  const schema::FileKind kind = look.kind;
  // The check left for later reads the file on a connection of its own once the opening is done (the
  // opening's own transaction could not commit while it reads); the first write waits for its verdict
  // (write(), Session).
  const auto check_alongside = [this, &look] {
    if (!look.check_left) return;
    integrity_check_ = std::async(std::launch::async, [path = db_path_] { check_file(path); });
  };
  if (kind == schema::FileKind::foreign) {
    // Another program's database, given by mistake: adding our tables to it would change a file that
    // is not ours. A library missing a column we read is refused before anything is written, rather
    // than failing in the middle of some later window; one carrying triggers or indexes of someone
    // else's on our tables is refused as well: they would act inside our own later edits.
    throw StoreError("it is not a Lumetto library");
  }

  sqlite::Connection& db = connection();
  read_only_ = !can_save_changes(db);
  // A library that can only be read is used as it is; only a file with nothing in it yet goes on, to
  // fail with SQLite's reason when the tables cannot be made.
  if (read_only_ && kind == schema::FileKind::library) {
    check_alongside();
    return;
  }

  // Tables, migration and seed in one transaction: a new file either gets all of it or nothing. It
  // takes the write lock up front like every other write: a transaction that first reads and then
  // writes cannot wait for another writer (SQLite answers "database is locked" at once), and an older
  // file or an empty tag table is written here.
  sqlite::Transaction tx(db, read_only_ ? sqlite::Transaction::Mode::Read : sqlite::Transaction::Mode::Write);
  schema::create_missing_tables(db);
  schema::add_sort_order_column(db);
  bool has_tags = false;
  {
    auto q = db.prepare("SELECT 1 FROM tag_definitions LIMIT 1");
    has_tags = q.step();
  }
  if (!has_tags) {
    // Seeding writes: the file is checked first.
    if (look.check_left) check_file(db_path_);
    look.check_left = false;
    // Only a table without a single definition is seeded; a user who renamed or removed some of
    // the defaults keeps their choice.
    for (std::size_t i = 0; i < DEFAULT_TAG_COUNT; ++i) {
      const TagPreset& preset = TAG_PRESETS[i];
      add_tag_definition(std::string(preset.name), std::string(preset.color), std::string(preset.icon),
                         static_cast<int>(i) + 1);
    }
  }
  tx.commit();
  check_alongside();
}

std::string read_only_library_notice(const std::string& db_path) {
  return "The library " + db_path + " is read-only: changes cannot be saved.";
}

// ---- Session -------------------------------------------------------------------------------------

Store::Session Store::session() { return Session(*this); }

Store::Session::Session(Store& store) : store_(&store), lock_(store.mutex_) {
  if (store.writes_stopped_) throw StoreError(WRITES_STOPPED_MESSAGE);
  store.finish_integrity_check();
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
