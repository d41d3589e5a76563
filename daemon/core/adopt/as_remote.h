// Running a change as one applied from another Mac: while it runs, the remote_apply row lets the
// upload-hold triggers pass; afterwards every folder that gained, lost, renamed or displaced a
// child has its modification time raised, and the manifests the change made owed are dropped
// again (this Mac owes none for another Mac's change) unless the change declared them owed.
//
// Thread-safety: runs on a connection used by the calling thread only, inside its transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::outbox {

// Ids whose manifest the change itself owes; they stay in manifest_dirty.
using Owed = std::vector<int64_t>;

index::IndexResult<void> as_remote_run(sql::Conn& conn, const std::function<index::IndexResult<void>(sql::Conn&, Owed&)>& op);

// The operation's answer, or the first error (the caller's transaction then rolls back).
template <class F>
auto as_remote(sql::Conn& conn, F&& op) -> decltype(op(conn, std::declval<Owed&>())) {
  using R = decltype(op(conn, std::declval<Owed&>()));
  std::optional<R> answer;
  auto ran = as_remote_run(conn, [&](sql::Conn& c, Owed& owed) -> index::IndexResult<void> {
    answer.emplace(op(c, owed));
    if (!answer->ok()) return answer->failure();
    return {};
  });
  if (!ran) return ran.failure();
  return std::move(*answer);
}

}  // namespace pelk::outbox
