#pragma once

// The library file's tables, exactly as they are written into new files, and the one migration.

namespace lumetto::sqlite {
class Connection;
}

namespace lumetto::schema {

inline constexpr int TABLE_COUNT = 11;

// What a database file holds, judged from its schema alone.
enum class FileKind {
  empty,    // nothing at all yet: becomes a new library
  library,  // every table a library has always had, and nothing we never create
  foreign,  // another program's database, or a library with objects of someone else's (a trigger
            // or a view would run on our later edits)
};
FileKind kind_of_file(sqlite::Connection& db);

// Creates every table that does not exist yet; existing tables are left as they are.
void create_missing_tables(sqlite::Connection& db);

// Adds playlists.sort_order to files made before manual ordering existed. Fails quietly when the
// column is already there (always the case for tables made by create_missing_tables).
void add_sort_order_column(sqlite::Connection& db);

}  // namespace lumetto::schema
