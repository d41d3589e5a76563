// Which of the files owed publication before a round were published during it: those no longer
// owed whose row is still a live file (not a folder, not set aside), in the order given. The
// upload worker warms these files' heads.
//
// Thread-safety: runs on the drive's upload-worker thread with that worker's index connection.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/core/index/index.h"

namespace pelk::service::publish {

// How many owed ids a round remembers and compares.
inline constexpr uint32_t kOwedRemembered = 4096;

std::vector<int64_t> published_between(index::Index& index, const std::vector<int64_t>& owed_before);

}  // namespace pelk::service::publish
