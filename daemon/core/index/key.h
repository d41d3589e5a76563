// The process-wide identity of an index file, and the index's millisecond clock.
//
// Thread-safety: index_key may be called from any thread; keys live for the whole process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// An interned main-database file name. Keys compare by identity: two handles on one file get the
// same key, handles on two files different keys. A connection without a file name gets the key of
// the empty name.
class IndexKey {
 public:
  IndexKey() = default;
  const std::string& name() const { return *name_; }
  bool operator==(const IndexKey& o) const { return name_ == o.name_; }
  bool operator<(const IndexKey& o) const { return name_ < o.name_; }
  static IndexKey intern(std::string_view name);

 private:
  explicit IndexKey(const std::string* n) : name_(n) {}
  const std::string* name_ = nullptr;
};

IndexKey index_key(const sql::Conn& conn);
IndexKey index_key(sqlite3* db);

// Unix time in milliseconds; 0 when the clock reads earlier than 1970. Windows measured on the wall
// clock (the save-link window, restore times) read it here.
int64_t now_millis();
// Holds now_millis at a value of the test's choosing, so a test can say exactly how much time passed
// between two steps; a negative value gives the system clock back.
void hold_wall_clock_at(int64_t millis);
// The same conversion from a (seconds, nanoseconds) reading, for callers that hold one.
int64_t millis_of(int64_t seconds, int64_t nanos);

}  // namespace pelk::index
