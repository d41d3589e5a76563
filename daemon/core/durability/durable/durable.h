// Durable small-file operations: after a power cut either the old or the new content is found,
// never a torn one. Key files, store markers, the storage record and rebuilds use them.
//
// Thread-safety: safe from any thread; two writes of one path never share a temporary (process id
// and a process-wide counter name it), and the last rename wins.
#pragma once

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::durable {

// Writes bytes to "{name}.{pid}.{n}.tmp" beside path (created exclusively, 0600), flushes it fully,
// renames it onto path and flushes the folder. Failures before the rename remove the temporary and
// leave path untouched; a failed folder flush answers "{path} is in place, but its folder could not
// be flushed ({error}), so a power cut can still undo it". A path with no file name answers
// "{path} names no file".
IoResult<void> write(const std::string& path, std::string_view bytes);

// Removes the file and flushes its folder; a failed flush answers "removed {path}, but its folder
// could not be flushed ({error}), so a power cut can bring it back".
IoResult<void> remove(const std::string& path);

// Flushes the given folder (or file) and then the folder that holds it, so earlier creates,
// renames and removals in it survive a power cut.
IoResult<void> settle(const std::string& path);

}  // namespace pelk::durable
