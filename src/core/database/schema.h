#pragma once

// The library file's tables, exactly as they are written into new files, and the one migration.

#include <string>

namespace lumetto::sqlite {
class Connection;
}

namespace lumetto::schema {

inline constexpr int TABLE_COUNT = 11;

// What a database file holds, judged from its schema alone.
enum class FileKind {
  empty,    // nothing at all yet: becomes a new library
  library,  // every table a library has always had, each of our tables with every column we read and
            // write (and NOT NULL where ours is); tables and columns we do not know (a newer build's)
            // are left alone
  foreign,  // another program's database, a library missing a column we read, or one with objects of
            // someone else's on our tables (a trigger or an index would act on our later edits)
};
// `why`, when given, gets the reason a file is foreign, for the log.
FileKind kind_of_file(sqlite::Connection& db, std::string* why = nullptr);

// Creates every table that does not exist yet; existing tables are left as they are.
void create_missing_tables(sqlite::Connection& db);

// Adds playlists.sort_order to files made before manual ordering existed. Fails quietly when the
// column is already there (always the case for tables made by create_missing_tables).
void add_sort_order_column(sqlite::Connection& db);

}  // namespace lumetto::schema
