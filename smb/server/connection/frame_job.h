// The seam between the reader and whatever runs a frame: the reader admits a frame and hands a
// FrameJob to the frame runner it was given, as a task of its own on the server's pool; the
// runner ends with a FrameOutcome. The connection layer never includes the dispatcher: the
// server wires its frame task in as the runner.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/reader.h"
#include "smb/server/connection/admission.h"
#include "smb/server/connection/busy.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/runtime/writer_channel.h"

namespace pelk::smb {

struct Connection;
struct ServerState;

// The report a frame task makes when its frame is done (slow_frame's signature).
using SlowFrameReport = std::function<void(std::span<const uint8_t> frame, std::chrono::nanoseconds queued,
                                           bool in_lane, std::chrono::nanoseconds running)>;

struct FrameJob {
  Bytes frame;
  // How long the frame waited for admission.
  std::chrono::nanoseconds queued_for{0};
  // The AsyncId of the interim STATUS_PENDING the reader already sent for it; its final response
  // must use it.
  std::optional<uint64_t> interim_async_id;
  // The admission was other than a single read (for the slow-frame report).
  bool in_lane = false;
  // For a read-only open: the tree in which the task reports the open it made.
  std::optional<TreeRef> read_only_marker;
  // Ends when the job is dropped.
  std::optional<Busy> busy;
  std::shared_ptr<Connection> conn;
  std::shared_ptr<ServerState> state;
  WriterSender writer;
  // Sent on the connection's detach channel when the frame starts committing.
  uint64_t task_id = 0;
  // The connection's log context.
  LogContext log;
  SlowFrameReport slow_frame;
  // The clock the task's waits run on (the reader's).
  std::shared_ptr<TimerClock> timers = steady_timer_clock();
};

struct FrameOutcome {
  // The open a read-only CREATE made (status 0), reported back so its CLOSE counts as light.
  std::optional<OpenRef> read_only_open;
  // The frame broke the connection's rules: stop reading and end the connection without a reply.
  bool end_connection = false;
};

using FrameRunner = std::function<asio::awaitable<FrameOutcome>(FrameJob)>;

}  // namespace pelk::smb
