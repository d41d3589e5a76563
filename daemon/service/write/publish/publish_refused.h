// Operation 49: the drive's publications the authority refused, each with the reason the
// authority gave (when its answer named one) and the whole refusal. The request body is ignored.
//
// Thread-safety: runs on a connection thread; holds the drive's status-question lock for the read.
#pragma once

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/reply.h"

namespace pelk::service::publish {

wire::OpResult publish_refused(Daemon& drive);

}  // namespace pelk::service::publish
