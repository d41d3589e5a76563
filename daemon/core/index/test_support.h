// Helpers shared by the index's tests: a drive folder with an index path, a plain connection that
// bypasses the handle (to build fixtures of older schemas and to look from outside), and small
// queries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/index/index.h"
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

}  // namespace pelk::index::test
