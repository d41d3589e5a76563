// The error that a message-shaped error wraps, as the classification rules take it: a borrowed
// view of one I/O, SQLite, index or store error, or nothing. It holds only a pointer, so it is
// built for one call and never kept beyond the error it views.
#pragma once

#include <variant>

#include "daemon/core/durability/snapshot/store_error.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "platform/io_error.h"

namespace pelk::ops {

class WrappedError {
 public:
  WrappedError() = default;  // wraps nothing
  WrappedError(const IoError& e) : view_(&e) {}               // NOLINT(google-explicit-constructor)
  WrappedError(const sql::SqlError& e) : view_(&e) {}         // NOLINT(google-explicit-constructor)
  WrappedError(const index::IndexError& e) : view_(&e) {}     // NOLINT(google-explicit-constructor)
  WrappedError(const snapshot::StoreError& e) : view_(&e) {}  // NOLINT(google-explicit-constructor)

  // The wrapped error when it is of type T, else null.
  template <class T>
  const T* as() const {
    const T* const* p = std::get_if<const T*>(&view_);
    return p ? *p : nullptr;
  }

 private:
  std::variant<std::monostate, const IoError*, const sql::SqlError*, const index::IndexError*,
               const snapshot::StoreError*>
      view_;
};

}  // namespace pelk::ops
