// The storage check of a mounted disk as operation 52 answers it: the volume holding the path,
// judged for the drive's offline files with a read-speed probe. A disk that hangs holds the
// calling thread, so it runs on the check thread of store_check.
#pragma once

#include "daemon/service/read/room/store_check.h"

namespace pelk::service::room {

// The check's answer; an empty error text when no volume holds the path, else the error's text.
Result<CheckAnswer, std::string> check_disk(const CheckAsked& asked);

}  // namespace pelk::service::room
