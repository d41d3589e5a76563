// IndexCore: what every Index handle is made of, shared by the families of operations that build on
// it (NamespaceOps, BlockOps, OutboxOps, RetainOps, PublicationOps). Each family derives virtually
// from IndexCore and lives in its own header, so each can gain member functions of Index without
// touching the others.
//
// Thread-safety: a handle is used by one thread at a time; it may move between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "daemon/core/index/error.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/locks.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

class IndexCore {
 public:
  IndexCore(IndexCore&&) noexcept = default;
  IndexCore& operator=(IndexCore&&) noexcept;
  IndexCore(const IndexCore&) = delete;
  IndexCore& operator=(const IndexCore&) = delete;
  // Closes the connection (statement cache first), then releases the lifecycle hold, then gives
  // back the writer-lock share.
  virtual ~IndexCore();

  sql::Conn& conn() { return conn_; }
  const sql::Conn& conn() const { return conn_; }
  IndexKey key() const { return index_key(conn_); }
  bool holds_locks() const { return writer_.has_value() && lifecycle_.has_value(); }

  // Runs body in one transaction (BEGIN IMMEDIATE): commits when it succeeds, rolls back when it
  // fails. The body's own refusals come back unchanged.
  template <class F>
  auto transaction(F&& body) -> decltype(body(std::declval<sql::Conn&>())) {
    using R = decltype(body(std::declval<sql::Conn&>()));
    if (auto b = conn_.begin(); !b) return R(Err(IndexError(b.error())));
    R answer = body(conn_);
    if (answer.ok()) {
      if (auto c = conn_.commit(); !c) answer = R(Err(IndexError(c.error())));
    }
    conn_.rollback();
    return answer;
  }

 protected:
  IndexCore() = default;
  explicit IndexCore(sql::Conn conn) : conn_(std::move(conn)) {}

  // Field order as the handle is described: writer share, connection, owed-manifest cursor,
  // lifecycle hold. The destructor releases them in the order above, not in reverse.
  std::optional<WriterLock> writer_;
  sql::Conn conn_;
  int64_t owed_cursor_ = 0;  // where the rotating scan of owed manifests resumes
  std::optional<Flock> lifecycle_;

  friend class Index;
};

}  // namespace pelk::index
