/*
 * Runs one frame from dispatch to the writer channel as a coroutine that owns its job throughout.
 * The reply is first searched for the FileId of a new open and only then moved into the channel,
 * because nothing may be read from it after the move. The timing report comes before both steps,
 * so it covers dispatch but not the wait for room in the channel.
 */
#include "smb/server/dispatch/frame_task.h"

#include <chrono>

#include "smb/server/dispatch/dispatch.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

using namespace message_fields;

constexpr size_t kCreateFileIdOffset = 128;
// A FileId is two 64-bit halves, so it ends at 128 + 16 = 144; a shorter first piece is turned
// away before either half is read.
constexpr size_t kCreateResponseMin = 144;

// The open a read-only CREATE made, read from its successful response.
std::optional<OpenRef> read_only_open_of(const std::optional<TreeRef>& marker, const std::optional<WireMessage>& reply) {
  // A CREATE answer has no payload: its FileId lies in the first piece.
  const std::span<const uint8_t> first = reply ? reply->first() : std::span<const uint8_t>();
  if (!marker || first.size() < kCreateResponseMin || le32(first.data() + kStatus) != STATUS_SUCCESS) {
    return std::nullopt;
  }
  const uint8_t* id = first.data() + kCreateFileIdOffset;
  return OpenRef{*marker, FileId{le64(id), le64(id + 8)}};
}

}  // namespace

asio::awaitable<FrameOutcome> run_frame(FrameJob job) {
  const auto started = std::chrono::steady_clock::now();
  RequestContext ctx{job.conn, job.state};
  const PendingAnswers pending{job.timers, job.task_id};
  FrameReply reply = co_await dispatch_frame_given(ctx, job.interim_async_id, job.frame, pending);
  if (job.slow_frame) job.slow_frame(job.frame, job.queued_for, job.in_lane, std::chrono::steady_clock::now() - started);

  FrameOutcome outcome;
  outcome.end_connection = reply.end_connection;
  outcome.read_only_open = read_only_open_of(job.read_only_marker, reply.reply);
  if (reply.reply && !reply.end_connection) {
    if (!co_await job.writer.send(std::move(*reply.reply))) {
      log_debug(job.log, "writer channel closed; dropping a response");
    }
  }
  co_return outcome;
}

}  // namespace pelk::smb
