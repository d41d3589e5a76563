#include "smb/adapter/scratch/scratch_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <utility>

#include "platform/log.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {

ScratchPool::ScratchPool(std::string folder, std::shared_ptr<SetOnce<std::string>> drive)
    : folder_(std::move(folder)), drive_(std::move(drive)) {}

std::string ScratchPool::recovery() const { return platform::join(folder_, "recovery"); }

SmbResult<std::unique_ptr<Scratch>> ScratchPool::create(uint64_t parent, std::string_view name) {
  const std::string* drive = drive_->get();
  if (drive == nullptr) {
    if (first_time("scratch: a share without its drive refused a write")) {
      log_line(fmt::format(
          "pelkos-smb: REFUSED a write to {}: this share does not know which drive it serves yet, and a save it took "
          "could not be placed on the right drive; writes are refused until it does (said once)",
          name));
    }
    return Err(SmbError(SmbError::AccessDenied));
  }
  // A copy an earlier run kept (parked, or waiting for its landing) can carry this run's name when
  // the process id came round again: the name goes on to the next number instead of failing the save.
  for (;;) {
    const uint64_t number = next_.fetch_add(1);
    std::string path = platform::join(folder_, fmt::format("{}-{}.part", ::getpid(), number));
    auto file = open_private(path, O_RDWR | O_CREAT | O_EXCL);
    if (!file && file.error().code == EEXIST) continue;
    if (!file) return Err(SmbError::io(file.error()));
    return Scratch::at(std::move(file).value(), std::move(path), parent, std::string(name), recovery(), *drive);
  }
}

}  // namespace pelk::smb::adapter
