/*
 * Pairs each mark's Opens::change calls: the constructor adds the modes and end() removes the same
 * ones. A null opens_ means nothing is left to end, which is how moved-from and ended marks stay
 * silent.
 */
#include "smb/adapter/opens/open_mark.h"

#include <utility>

namespace pelk::smb::adapter {

OpenMark::OpenMark(std::shared_ptr<Opens> opens, uint64_t file, uint8_t mode)
    : opens_(std::move(opens)), file_(file), mode_(mode) {
  if (opens_) opens_->change(file_, mode_, true);
}

OpenMark::OpenMark(OpenMark&& other) noexcept
    : opens_(std::move(other.opens_)), file_(other.file_), mode_(other.mode_) {}

OpenMark& OpenMark::operator=(OpenMark&& other) noexcept {
  if (this != &other) {
    // Must come before the overwrite, or the old file's counts would never drop.
    end();
    opens_ = std::move(other.opens_);
    file_ = other.file_;
    mode_ = other.mode_;
  }
  return *this;
}

void OpenMark::end() {
  if (!opens_) return;
  std::shared_ptr<Opens> opens = std::move(opens_);
  opens->change(file_, mode_, false);
}

}  // namespace pelk::smb::adapter
