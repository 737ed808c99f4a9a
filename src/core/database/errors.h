#pragma once

#include <stdexcept>
#include <string>

namespace lumetto {

// A failure reported by SQLite; what() is SQLite's own message ("file is not a database",
// "database is locked", ...). code() is SQLite's extended result code.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// A write broke a rule of the schema (uniqueness, NOT NULL, foreign key); what() is SQLite's message,
// for example "UNIQUE constraint failed: collections.name". Callers show that text.
class DatabaseConstraintError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// An operation refused by one of the Store's own rules; what() is a sentence for the user, such as
// "Tag 'scales' already exists.".
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// JSON stored in the database could not be read back as what it should be; what() is the parser's
// message.
class StoredJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumetto
