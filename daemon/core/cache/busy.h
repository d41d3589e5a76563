// Telling a busy index apart, and the line said once per episode while another connection holds
// the index's write lock.
//
// Thread-safety: pure functions; say_hold_once writes the caller's flag (under the cache lock).
#pragma once

#include <string>

#include "daemon/core/cache/cache_error.h"

namespace pelk::cache {

// Whether the error is the index's busy or locked answer (SQLite busy or locked).
bool index_busy(const CacheError& e);
// The answer of a writer of block files that found "blocks.lock" held by a remover: it does not
// wait for it under the cache lock.
CacheError folder_held(const std::string& root);
// Whether an admission that failed so is held back and tried again later: a busy index, or a
// block folder held by a remover.
bool held_back(const CacheError& e);
// Says the hold line unless `said` is already set, and sets it.
void say_hold_once(bool& said);

}  // namespace pelk::cache
