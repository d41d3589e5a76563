// The warm-heads thread of a drive: for each folder a client listed with the browse flag, the
// first bytes of its newest media clips are fetched within the link's budget, so that a clip
// starts at once. It only logs what it did; no client waits for it.
#pragma once

#include <memory>

#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/read/warm_heads/folder_queue.h"

namespace pelk::warm_heads {

// Installs the drive's browsed-folder sender over a new queue: none when one was installed before.
std::shared_ptr<FolderQueue> install_sender(service::Daemon& drive);

// The thread's body, on its own connection to the drive's index; ends when the queue is closed.
void warm_heads_worker(const std::shared_ptr<service::Daemon>& drive, index::Index index,
                       std::shared_ptr<FolderQueue> queue, const opening::OpeningConfig& config);

}  // namespace pelk::warm_heads
