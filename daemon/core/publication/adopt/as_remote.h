// Running a change as one applied from another Mac (the remote-apply context). While the body runs,
// the remote_apply row lets the upload-hold triggers pass and three temporary triggers record every
// folder whose children changed. Afterwards each such folder's modification time moves forward, the
// manifests the body made owed are dropped again (this Mac owes none for another Mac's work) unless
// they were owed before or declared owed with `adopt::owe`, and a publication that the body left
// without a live file is marked a tombstone (the authority already holds that tombstone) unless
// `adopt::mine` kept it for this Mac to send.
//
// The context's temporary tables (temp.owed_before, temp.orphaned_before, temp.owe, temp.mine,
// temp.reshaped) and its triggers belong to the connection; they are valid only inside the
// transaction that opened the context. A failure of the body is returned at once without closing
// the context: the caller's transaction must then roll back, which undoes the row, the triggers and
// every temporary row.
//
// Thread-safety: runs on a connection used by the calling thread only, inside its transaction.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::outbox {

// Ids a body that takes a second parameter declares owed; each goes through `adopt::owe` once the
// body succeeds.
using Owed = std::vector<int64_t>;

// Opens the context; fails with Db when the connection is outside a transaction, where the
// remote_apply row would be seen by every other connection.
index::IndexResult<void> open_remote(sql::Conn& conn);
// Closes the context after its body succeeded.
index::IndexResult<void> close_remote(sql::Conn& conn);
// Passes each declared id to `adopt::owe`.
index::IndexResult<void> declare_owed(sql::Conn& conn, const Owed& owed);

// Runs `body` inside the context and answers its result, or the first error. The body takes the
// connection, or the connection and an `Owed` list.
template <class F>
auto as_remote(sql::Conn& conn, F&& body) {
  constexpr bool plain = std::is_invocable_v<F&, sql::Conn&>;
  using R = typename std::conditional_t<plain, std::invoke_result<F&, sql::Conn&>,
                                        std::invoke_result<F&, sql::Conn&, Owed&>>::type;
  if (auto opened = open_remote(conn); !opened) return R(Err(std::move(opened).error()));
  Owed owed;
  R answer = [&] {
    if constexpr (plain) return body(conn);
    else return body(conn, owed);
  }();
  if (!answer.ok()) return answer;
  if (auto declared = declare_owed(conn, owed); !declared) return R(Err(std::move(declared).error()));
  if (auto closed = close_remote(conn); !closed) return R(Err(std::move(closed).error()));
  return answer;
}

}  // namespace pelk::outbox

namespace pelk::adopt {

// Marks the row owed: it keeps its manifest_dirty row after the application, so this Mac publishes
// its own version of it. Another Mac's upload placeholder is never owed. Inside the context only.
index::IndexResult<void> owe(sql::Conn& conn, int64_t id);
// Keeps the key's publication live when the application orphans it, so the outbox sends this Mac's
// tombstone for it. Inside the context only.
index::IndexResult<void> mine(sql::Conn& conn, std::string_view public_id);
// Whether the row has local work not yet settled: it owed a manifest when the context opened or
// owes one now, has bytes not yet uploaded, a publication op in flight, or a lost race this Mac has
// not resolved. Inside the context only.
index::IndexResult<bool> pending(sql::Conn& conn, int64_t id);

}  // namespace pelk::adopt
