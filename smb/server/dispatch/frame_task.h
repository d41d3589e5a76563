// The frame task: what the reader runs for each admitted frame. It dispatches the frame, reports
// a slow one, hands the admission back the open a read-only CREATE made, and sends the reply into
// the connection's writer channel, waiting for room. A frame that ends the connection sends
// nothing and says so in its outcome. Its lane is released when the task ends (the busy guard
// goes with the job).
//
// Thread-safety: one task per frame on the server's pool; it shares only the connection record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/protocol/reader.h"
#include "smb/server/connection/frame_job.h"

namespace pelk::smb {

asio::awaitable<FrameOutcome> run_frame(FrameJob job);

}  // namespace pelk::smb
