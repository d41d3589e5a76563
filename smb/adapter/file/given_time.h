// A content time a client sets on a file: it belongs to the file's next save while one is owed
// (by the handle writing the file, whichever handle set the time), or to its save still landing,
// and is otherwise set on the drive at once. A client that writes through one handle and sets
// the times through another (an archive extractor through a mount, say) sees them kept either way.
//
// Thread-safety: any thread of the server's runtime.
#pragma once

#include <cstdint>
#include <string>

#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"

namespace pelk::smb::adapter {

// `millis` since 1970 for the file `file_id` shown as `name`; a failure to set it on the drive is
// said in a line, and the file keeps its bytes.
asio::awaitable<void> give_content_time(Daemon& link, uint64_t file_id, uint64_t millis, const std::string& name);

}  // namespace pelk::smb::adapter
