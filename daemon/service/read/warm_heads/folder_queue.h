// FolderQueue: the unbounded channel of browsed folders' ids from the connection threads to a
// drive's warm-heads thread. Closing it lets the thread end after the folder in hand.
//
// Thread-safety: as platform::Channel; pushes never wait.
#pragma once

#include <cstdint>

#include "platform/channel.h"

namespace pelk::warm_heads {

using FolderQueue = platform::Channel<int64_t>;

}  // namespace pelk::warm_heads
