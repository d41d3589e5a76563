// Wrapping an index error into the cache's error as it is. Header-only: the index library links
// this one, so whoever wraps an index error includes this header and links both.
#pragma once

#include <memory>
#include <utility>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/index/error.h"

namespace pelk::cache {

inline CacheError carry_index(index::IndexError e) {
  constexpr int kSqliteFull = 13;  // the database engine's "database or disk is full"
  bool full = false;
  if (const auto* db = e.as<index::IndexError::Db>()) full = db->error.primary() == kSqliteFull;
  std::string text = e.display();
  return CacheError(CacheError::Index{
      CarriedIndexError{std::make_shared<const index::IndexError>(std::move(e)), std::move(text), full}});
}

}  // namespace pelk::cache
