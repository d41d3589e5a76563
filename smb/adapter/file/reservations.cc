/*
 * Keeps release callbacks in the order they were added and runs them once, on request, on
 * assignment or at destruction; moving hands them on and leaves the source empty.
 */
#include "smb/adapter/file/reservations.h"

#include <utility>

namespace pelk::smb::adapter {

Reservations::Reservations(Reservations&& other) noexcept : releases_(std::move(other.releases_)) {
  other.releases_.clear();
}

Reservations& Reservations::operator=(Reservations&& other) noexcept {
  if (this != &other) {
    release();
    releases_ = std::move(other.releases_);
    other.releases_.clear();
  }
  return *this;
}

void Reservations::add(std::function<void()> release) { releases_.push_back(std::move(release)); }

void Reservations::release() {
  // Taken out first, so a release that calls back into this object finds it empty.
  std::vector<std::function<void()>> held = std::move(releases_);
  releases_.clear();
  for (auto& r : held) {
    if (r) r();
  }
}

}  // namespace pelk::smb::adapter
