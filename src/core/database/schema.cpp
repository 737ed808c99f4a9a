#include "core/database/schema.h"

#include "core/database/sqlite.h"

namespace lumetto::schema {

namespace {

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

}  // namespace

void create_missing_tables(sqlite::Connection& db) {
  for (const char* sql : TABLES) db.exec(sql);
}

void add_sort_order_column(sqlite::Connection& db) {
  try {
    db.exec("ALTER TABLE playlists ADD COLUMN sort_order INTEGER");
  } catch (const DatabaseError&) {
    // The column is already there (every file made by this program has it in its definition).
  }
}

}  // namespace lumetto::schema
