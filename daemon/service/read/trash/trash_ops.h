// The trash and the versions of a file: what a drive still retains after a delete or a save that
// replaced a file, shown and acted on for the application. Each handler decodes its own body, asks
// the drive's index once under the lock of the connection it uses, and logs and replies with no
// lock held.
//
// Thread-safety: handlers run on connection threads, any number at once. Listing and the figures
// share the drive's `reads` connection; versions use `walks`; restores and purges take the main
// connection under the lock every write of the daemon takes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::trash {

using Op = std::function<wire::OpResult(Daemon&, const wire::Request&)>;

// The byte budget retention works within, whatever the settings: 1024 GB.
inline constexpr uint64_t kRetentionBudget = 1099511627776ULL;
// The most items or versions one reply lists.
inline constexpr uint64_t kMostListed = 5000;

// Op 26. Body: u64 most items, text path filter.
wire::OpResult trash_list(Daemon& drive, const wire::Request& request);
// Op 27. Body: u64 item id, optional text actor label.
wire::OpResult trash_restore(Daemon& drive, const wire::Request& request);
// Op 28. Body: u64 item id.
wire::OpResult trash_purge(Daemon& drive, const wire::Request& request);
// Op 29. Body ignored.
wire::OpResult trash_stats(Daemon& drive, const wire::Request& request);
// Op 33. Body: u64 most versions, text path.
wire::OpResult versions(Daemon& drive, const wire::Request& request);
// Op 34. Body: u64 item id, optional text actor label.
wire::OpResult restore_version(Daemon& drive, const wire::Request& request);
// Op 46. Body: u64 item id, u8 mode (0 copy, 1 replace), text destination, text actor label.
wire::OpResult trash_restore_to(Daemon& drive, const wire::Request& request);

// Every handler above with its operation number.
std::vector<std::pair<uint8_t, Op>> trash_handlers();

}  // namespace pelk::service::trash
