// FullSections: while it lives, counts the statements a SQLite connection runs that raise
// synchronous to FULL, so a test can tell a change made under full durability from one made in an
// ordinary transaction. Header-only; the including test links SQLite already.
#pragma once

#include <sqlite3.h>

#include <string_view>

namespace pelk::testing {

class FullSections {
 public:
  explicit FullSections(sqlite3* db) : db_(db) { sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &FullSections::seen, this); }
  ~FullSections() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  FullSections(const FullSections&) = delete;
  FullSections& operator=(const FullSections&) = delete;

  int taken() const { return taken_; }

 private:
  static int seen(unsigned, void* self, void*, void* sql) {
    if (std::string_view(static_cast<const char*>(sql)) == "PRAGMA synchronous = FULL") {
      ++static_cast<FullSections*>(self)->taken_;
    }
    return 0;
  }

  sqlite3* db_;
  int taken_ = 0;
};

}  // namespace pelk::testing
