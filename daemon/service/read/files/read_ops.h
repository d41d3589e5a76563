// The read operations' request bodies (integers big-endian):
//   1  u64 item id                                   -> the whole file
//   4  u64 id, u64 offset, u64 length [, u64 version] -> the range; with a version, held to it
//  30  u64 item id                                   -> empty when the file may be opened now
// Operation 4 takes exactly 24 bytes (unpinned) or 32 and more (pinned; bytes after 32 are not
// read); any other length is a short body. The bench control PELKOS_NO_READ_PIN reads every
// range unpinned.
#pragma once

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service {

wire::OpResult read_whole(Daemon& drive, const wire::Request& request);
wire::OpResult read_range(Daemon& drive, const wire::Request& request);
wire::OpResult may_open(Daemon& drive, const wire::Request& request);

}  // namespace pelk::service
