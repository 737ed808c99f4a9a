#include "core/database/schema.h"

#include "core/database/sqlite.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace lumetto::schema {

namespace {

// The name a "CREATE TABLE IF NOT EXISTS <name> ..." or "CREATE INDEX IF NOT EXISTS <name> ..." makes.
std::string object_name(std::string_view sql) {
  constexpr std::string_view marker = "IF NOT EXISTS ";
  const std::size_t start = sql.find(marker) + marker.size();
  const std::size_t end = sql.find_first_of(" (", start);
  return std::string(sql.substr(start, end - start));
}

// Column types, NULL rules and constraint order are part of the file format that other tools (and
// older copies of the program) read, so the text is kept exactly in this shape. Defaults that the
// program fills in on insert are deliberately not part of the definitions.
constexpr const char* TABLES[TABLE_COUNT] = {
    R"(CREATE TABLE IF NOT EXISTS assets (
	id INTEGER NOT NULL,
	name VARCHAR NOT NULL,
	path TEXT NOT NULL,
	kind VARCHAR,
	notes TEXT,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	practice_time INTEGER,
	default_bpm INTEGER,
	metronome_subdivision VARCHAR,
	time_signature VARCHAR,
	timer_mode VARCHAR,
	PRIMARY KEY (id),
	UNIQUE (path)
))",
    R"(CREATE TABLE IF NOT EXISTS collections (
	id INTEGER NOT NULL,
	name VARCHAR NOT NULL,
	notes TEXT,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	practice_time INTEGER,
	default_bpm INTEGER,
	metronome_subdivision VARCHAR,
	time_signature VARCHAR,
	timer_mode VARCHAR,
	PRIMARY KEY (id),
	UNIQUE (name)
))",
    R"(CREATE TABLE IF NOT EXISTS collection_items (
	id INTEGER NOT NULL,
	collection_id INTEGER NOT NULL,
	asset_id INTEGER NOT NULL,
	position INTEGER NOT NULL,
	PRIMARY KEY (id),
	FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE CASCADE,
	FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS playlists (
	id INTEGER NOT NULL,
	name VARCHAR NOT NULL,
	description TEXT,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	archived BOOLEAN NOT NULL,
	archived_at DATETIME,
	sort_order INTEGER,
	PRIMARY KEY (id),
	UNIQUE (name)
))",
    R"(CREATE TABLE IF NOT EXISTS playlist_items (
	id INTEGER NOT NULL,
	playlist_id INTEGER NOT NULL,
	item_type VARCHAR NOT NULL,
	item_id INTEGER NOT NULL,
	position INTEGER NOT NULL,
	notes TEXT,
	practice_time INTEGER,
	bpm INTEGER,
	metronome_subdivision VARCHAR,
	time_signature VARCHAR,
	PRIMARY KEY (id),
	FOREIGN KEY(playlist_id) REFERENCES playlists (id)
))",
    R"(CREATE TABLE IF NOT EXISTS window_snapshots (
	id INTEGER NOT NULL,
	ref_type VARCHAR NOT NULL,
	ref_id INTEGER NOT NULL,
	snapshot_name VARCHAR,
	snapshot_data TEXT NOT NULL,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	PRIMARY KEY (id)
))",
    R"(CREATE TABLE IF NOT EXISTS app_launch_identity (
	id INTEGER NOT NULL,
	configured_app_key VARCHAR NOT NULL,
	identity_data TEXT NOT NULL,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	last_confirmed_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	PRIMARY KEY (id),
	UNIQUE (configured_app_key)
))",
    R"(CREATE TABLE IF NOT EXISTS tag_definitions (
	id INTEGER NOT NULL,
	name VARCHAR NOT NULL,
	color VARCHAR,
	icon VARCHAR,
	display_order INTEGER,
	is_system INTEGER,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	PRIMARY KEY (id),
	UNIQUE (name)
))",
    R"(CREATE TABLE IF NOT EXISTS asset_tags (
	id INTEGER NOT NULL,
	asset_id INTEGER NOT NULL,
	tag_name VARCHAR NOT NULL,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	PRIMARY KEY (id),
	FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS collection_tags (
	id INTEGER NOT NULL,
	collection_id INTEGER NOT NULL,
	tag_name VARCHAR NOT NULL,
	created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
	PRIMARY KEY (id),
	FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE CASCADE
))",
    // The tempo trainer of one asset or one collection: a table of its own, so that builds which
    // do not know it read the library as before.
    R"(CREATE TABLE IF NOT EXISTS tempo_trainer (
	id INTEGER NOT NULL,
	asset_id INTEGER,
	collection_id INTEGER,
	step_bpm INTEGER NOT NULL,
	every_bars INTEGER NOT NULL,
	target_bpm INTEGER NOT NULL,
	enabled INTEGER NOT NULL DEFAULT 1,
	PRIMARY KEY (id),
	UNIQUE (asset_id),
	UNIQUE (collection_id),
	CHECK ((asset_id IS NULL) <> (collection_id IS NULL)),
	FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE CASCADE,
	FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE CASCADE
))",
};

// The practice journal: one row per practice run. A deleted asset, collection or playlist leaves its
// runs in place with the reference cleared; entry_type and entry_name keep what the material was. Files made
// by earlier builds simply gain the table (and earlier builds ignore it).
constexpr const char* JOURNAL_TABLE = R"(CREATE TABLE IF NOT EXISTS practice_runs (
	id INTEGER NOT NULL,
	asset_id INTEGER,
	collection_id INTEGER,
	playlist_id INTEGER,
	entry_type VARCHAR NOT NULL,
	entry_name VARCHAR NOT NULL,
	started_at DATETIME NOT NULL,
	seconds INTEGER NOT NULL,
	tempo INTEGER,
	completed BOOLEAN NOT NULL,
	PRIMARY KEY (id),
	FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE SET NULL,
	FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE SET NULL,
	FOREIGN KEY(playlist_id) REFERENCES playlists (id) ON DELETE SET NULL
))";
// The journal's charts read runs by time; the other two keep deleting an asset or a collection from
// scanning every run to clear its references.
constexpr const char* JOURNAL_INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS ix_practice_runs_started_at ON practice_runs (started_at)",
    "CREATE INDEX IF NOT EXISTS ix_practice_runs_asset_id ON practice_runs (asset_id)",
    "CREATE INDEX IF NOT EXISTS ix_practice_runs_collection_id ON practice_runs (collection_id)",
};

// The tables every library has had since its first version; the others are made when it is opened.
constexpr const char* REQUIRED_TABLES[] = {"assets", "collections", "collection_items", "playlists",
                                           "playlist_items"};

// The index names SQLite gives the UNIQUE constraints of our tables, and the tables it makes for its own
// bookkeeping (ANALYZE's statistics), begin with "sqlite_"; nobody else may use that prefix.
bool made_by_sqlite(const std::string& name) { return name.starts_with("sqlite_"); }

struct Column {
  std::string name;  // lower case: SQLite compares column names without regard to case
  bool not_null = false;
};
using Columns = std::map<std::string, Column>;

Columns columns_in(sqlite::Connection& db, const std::string& table) {
  Columns columns;
  auto q = db.prepare("SELECT lower(name), \"notnull\" FROM pragma_table_info(?)");
  q.bind(1, table);
  while (q.step()) columns[q.text(0)] = Column{q.text(0), q.int64(1) != 0};
  return columns;
}

// Every table of ours with the columns its definition gives it, read back by SQLite itself from the
// definitions above, so that the check below can never drift from what a new file gets.
const std::map<std::string, Columns>& our_tables() {
  static const std::map<std::string, Columns> tables = [] {
    sqlite::Connection scratch(":memory:");
    create_missing_tables(scratch);
    std::map<std::string, Columns> out;
    for (const char* sql : TABLES) out[object_name(sql)] = {};
    out[object_name(JOURNAL_TABLE)] = {};
    for (auto& [name, columns] : out) columns = columns_in(scratch, name);
    return out;
  }();
  return tables;
}

// Added by the migration when it is missing, so a file without it is a library all the same.
bool added_on_opening(const std::string& table, const std::string& column) {
  return table == "playlists" && column == "sort_order";
}

// Why the file's table `name` cannot be read as ours: a column we read or write is missing, or one we
// never leave empty may be empty there. Empty when it serves. Columns we do not know (a newer build's)
// are no concern of ours.
std::string shape_fault(sqlite::Connection& db, const std::string& name, const Columns& ours) {
  const Columns theirs = columns_in(db, name);
  for (const auto& [column, expected] : ours) {
    const auto found = theirs.find(column);
    if (found == theirs.end()) {
      if (added_on_opening(name, column)) continue;
      return "its table " + name + " has no column " + column;
    }
    if (expected.not_null && !found->second.not_null)
      return "its column " + name + "." + column + " may be left empty";
  }
  return {};
}

FileKind refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return FileKind::foreign;
}

}  // namespace

FileKind kind_of_file(sqlite::Connection& db, std::string* why) {
  const std::map<std::string, Columns>& ours = our_tables();
  std::set<std::string> our_indexes;
  for (const char* sql : JOURNAL_INDEXES) our_indexes.insert(object_name(sql));

  std::set<std::string> tables;
  bool anything = false;
  {
    auto q = db.prepare("SELECT type, lower(name), lower(tbl_name) FROM sqlite_master");
    while (q.step()) {
      anything = true;
      const std::string type = q.text(0), name = q.text(1), table = q.text(2);
      if (type == "table") {
        // A table we do not know is a newer build's (or kept by a tool beside ours): we never touch it.
        tables.insert(name);
      } else if (type == "index") {
        // An index changes what a write may do (a UNIQUE one refuses rows): on our own tables only ours.
        if (ours.count(table) != 0 && our_indexes.count(name) == 0 && !made_by_sqlite(name))
          return refuse(why,
                        "it has an index " + name + " on the table " + table + " that Lumetto never makes");
      } else {
        // A trigger would run inside our own edits; a view is nothing a library has.
        return refuse(why, "it has a " + type + " " + name + " that Lumetto never makes");
      }
    }
  }
  if (!anything) return FileKind::empty;
  for (const char* name : REQUIRED_TABLES) {
    if (tables.count(name) == 0) return refuse(why, std::string("it has no table ") + name);
  }
  for (const auto& [name, columns] : ours) {
    if (tables.count(name) == 0) continue;  // made on opening
    std::string fault = shape_fault(db, name, columns);
    if (!fault.empty()) return refuse(why, std::move(fault));
  }
  return FileKind::library;
}

void create_missing_tables(sqlite::Connection& db) {
  for (const char* sql : TABLES) db.exec(sql);
  db.exec(JOURNAL_TABLE);
  for (const char* sql : JOURNAL_INDEXES) db.exec(sql);
}

void add_sort_order_column(sqlite::Connection& db) {
  try {
    db.exec("ALTER TABLE playlists ADD COLUMN sort_order INTEGER");
  } catch (const DatabaseError&) {
    // The column is already there (every file made by this program has it in its definition).
  }
}

}  // namespace lumetto::schema
