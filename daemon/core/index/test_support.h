// Helpers shared by the index's tests: a drive folder with an index path, a plain connection that
// bypasses the handle (to build fixtures of older schemas and to look from outside), and small
// queries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/names/name_key.h"
#include "testing/temp_dir.h"

namespace pelk::index::test {

struct Drive {
  testing::TempDir dir{"pelk-index"};
  std::string path = dir.join("index.sqlite");

  Index open() const {
    auto r = Index::open(path);
    if (!r) ADD_FAILURE() << "open failed: " << r.error().display();
    return std::move(r).value();
  }
  // A connection with pelk_name_key registered and nothing else set up.
  sql::Conn raw() const {
    auto c = open_connection(path);
    EXPECT_TRUE(c.ok());
    EXPECT_TRUE(names::register_name_key(c->raw()).ok());
    return std::move(c).value();
  }
};

inline int64_t int_of(sql::Conn& c, const std::string& q) {
  auto v = c.query_int(q);
  if (!v) {
    ADD_FAILURE() << q << ": " << v.error().message;
    return -1;
  }
  return v->value_or(-1);
}

inline std::string text_of(sql::Conn& c, const std::string& q) {
  auto v = c.query_text(q);
  if (!v) {
    ADD_FAILURE() << q << ": " << v.error().message;
    return "";
  }
  return v->value_or("");
}

inline void exec(sql::Conn& c, const std::string& q) {
  auto r = c.exec(q);
  ASSERT_TRUE(r.ok()) << q << ": " << r.error().message;
}

// The display text of a failed statement on a handle's connection.
inline std::string failure_of(sql::Conn& c, const std::string& q) {
  auto r = c.exec(q);
  return r ? std::string("(it succeeded)") : r.error().message;
}

// Holds the index's wall clock (now_millis) at a chosen instant while it lives; the test moves it.
class HeldWallClock {
 public:
  explicit HeldWallClock(int64_t at = 1'767'225'600'000) : at_(at) { hold_wall_clock_at(at_); }
  ~HeldWallClock() { hold_wall_clock_at(-1); }
  HeldWallClock(const HeldWallClock&) = delete;
  HeldWallClock& operator=(const HeldWallClock&) = delete;

  int64_t now() const { return at_; }
  void set(int64_t at) { hold_wall_clock_at(at_ = at); }
  void advance(int64_t millis) { set(at_ + millis); }

 private:
  int64_t at_;
};

}  // namespace pelk::index::test
