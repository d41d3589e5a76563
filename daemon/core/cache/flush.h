// Flushing files to the device. Every durable step of the storage core (index WAL, store files and
// folders, records) rests on these answering without error only once the bytes are on the device.
#pragma once

#include <string_view>

#include "platform/io_error.h"

namespace pelk::cache {

// The full flush of an open file or folder. Where the file system refuses it (EINVAL, ENOTTY,
// ENOTSUP, EOPNOTSUPP) it says so once per call on standard error, names the file, and falls back
// to a plain fsync, whose failure is returned.
IoResult<void> flush_to_platter(int fd, std::string_view path);
// A plain fsync, for staged copies that need no more than that.
IoResult<void> push_to_drive(int fd, std::string_view path);
// fdatasync: the file's bytes and what reading them back needs (its size), not its times. For a
// new file whose name is settled afterwards by a flush of its folder.
IoResult<void> push_data_to_drive(int fd, std::string_view path);

}  // namespace pelk::cache
