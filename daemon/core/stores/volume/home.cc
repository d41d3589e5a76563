/*
 * Finds a drive's home disk by the recorded store id among the folders found on mounted disks, and
 * checks separately whether a local mount bears the recorded name.
 */
#include "daemon/core/stores/volume/home.h"

namespace pelk::stores::volume {

Home home(const Storage& storage, const std::vector<Found>& found) {
  Home h;
  if (!storage.home) return h;
  const Found* first = nullptr;
  uint32_t carriers = 0;
  // Counting goes on past the first match, so that two folders with the same id give Several
  // rather than whichever came first.
  for (const Found& f : found) {
    if (f.store != storage.home->id) continue;
    if (first == nullptr) first = &f;
    ++carriers;
  }
  h.name = storage.home->name;
  if (carriers == 0) {
    h.where = Home::Where::Away;
  } else if (carriers > 1) {
    h.where = Home::Where::Several;
    h.count = carriers;
  } else {
    h.where = Home::Where::Attached;
    h.found = *first;
  }
  return h;
}

bool gone(const Storage& storage, const std::vector<Mount>& mounts) {
  if (!storage.home || storage.home->name.empty()) return false;
  for (const Mount& m : mounts) {
    if (m.local && m.name() == storage.home->name) return true;
  }
  return false;
}

}  // namespace pelk::stores::volume
