// Answering a slow request pending. A CLOSE or FLUSH (or a frame the reader already answered
// pending while it waited behind a commit) runs its chain under answer_pending_while: once the
// chain has run 250 ms the client gets an interim STATUS_PENDING under a fresh AsyncId, again every
// 15 s while it runs; when a handler marks the request committing (committing.h) and the client
// has its interim, the reader is told over the connection's commit-report channel, so later
// requests that do not share the request's opens go past it. The chain's first response then
// becomes the final async response under that AsyncId.
//
// Thread-safety: runs in the frame's task; the waits and offers run beside the chain on the same
// executor, and what they share with it sits behind one lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/request_context.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/runtime/writer_channel.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {

// What answering a frame pending needs beyond its request: the clock its waits run on and the id
// the reader knows the frame's task by (0: none, and no commit is reported).
struct PendingAnswers {
  std::shared_ptr<TimerClock> timers = steady_timer_clock();
  uint64_t task_id = 0;
};

// Hands the message to the connection's writer without waiting: closed when the connection has no
// writer any more, full (the message handed back) when the channel has no room.
OfferOutcome offer(const Connection& conn, WireMessage message);

// Runs `chain` with a Committing record in ctx (taken out again when the chain ends) and answers
// it pending while it runs long. `earlier_async_id`: the reader already answered the frame
// pending under that id, so it counts as answered and only the 15 s repeats follow. Gives the
// AsyncId the request was answered pending under, if it was.
asio::awaitable<std::optional<uint64_t>> answer_pending_while(RequestContext& ctx, const PendingAnswers& how,
                                                              const Smb2Header& first,
                                                              std::optional<uint64_t> earlier_async_id,
                                                              std::function<asio::awaitable<void>()> chain);

}  // namespace pelk::smb
