// Whether pin work of a drive must wait for its storage disk: the disk is away, or its store is
// attached but cannot be written while "Use this Mac" is off.
//
// Thread-safety: takes the drive's cache lock for the look.
#pragma once

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::away {

bool pins_wait(Daemon& drive);

}  // namespace pelk::service::away
