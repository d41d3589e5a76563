// The check of a move's destination: whether the disk at a mount point can hold this drive's
// offline files, and the drive's store folder made or found there. The disk may hang, so the check
// runs as a bounded job (20 s in the daemon), one per drive and destination.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/result.h"

namespace pelk::service::moving {

inline constexpr std::chrono::seconds kDestinationBound{20};

// What the check is given: copies, since it may outlive the request.
struct Destination {
  std::string path;
  std::string drive_id;
  stores::Storage storage;
  cipher::Key key{};
  uint64_t pinned = 0;
};

// A refusal the person reads: the reason and what they can do.
struct Refusal {
  std::string why;
  std::string action;
  bool operator==(const Refusal&) const = default;
};

using Judged = std::variant<stores::volume::Named, Refusal>;
using DestinationCheck = std::function<Result<Judged, std::string>(const Destination&)>;

// The check against the mounted disks: the volume, a refusal, or an error text.
Result<Judged, std::string> check_destination(const Destination& to);

// The drive's pinned bytes and key, then `check` within `bound`. An error text comes back already
// worded for the reply.
Result<Judged, std::string> volume_for(Daemon& drive, const std::string& destination, const stores::Storage& storage,
                                       const DestinationCheck& check, std::chrono::nanoseconds bound);

}  // namespace pelk::service::moving
