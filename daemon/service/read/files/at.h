// Saying which file an error concerns: a failed result becomes "{path}: {error}", a successful
// one passes through.
#pragma once

#include <string>
#include <utility>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/index/error.h"
#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::service {

inline std::string error_text(const index::IndexError& e) { return e.display(); }
inline std::string error_text(const cache::CacheError& e) { return e.text(); }
inline std::string error_text(const IoError& e) { return e.text; }
inline std::string error_text(const std::string& e) { return e; }

template <class T, class E>
Result<T, std::string> at(Result<T, E> result, const std::string& path) {
  if (!result.ok()) return Err(path + ": " + error_text(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace pelk::service
