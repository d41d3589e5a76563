// ConflictNotifier: tells the person when another device saved a file at the same time, so a
// conflict copy was kept beside it. It keeps, in the defaults under
// "com.omberlux.pelkos.conflictSeenAt", each drive's count of conflict copies already known; a
// drive's count that grew past it is told, and the first sight of a drive (or of its tally after a
// poll without a readable drive list, which empties the stored tallies) only starts its count.
//
// Thread-safety: GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/spine/daemon/drive_records.h"
#include "app/spine/mounting/notice_centre.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/defaults.h"

namespace pelk::mounting {

class ConflictNotifier {
 public:
  ConflictNotifier(NoticeCentre& centre, desktop::Defaults& defaults)
      : centre_(centre), defaults_(defaults), log_(desktop::appLogger("conflicts")) {}

  static constexpr const char* kSeenAtKey = "com.omberlux.pelkos.conflictSeenAt";
  static constexpr const char* kTitle = "Both versions kept";
  static constexpr const char* kDriveKey = "com.omberlux.pelkos.conflictDriveID";

  void consider(const std::vector<app::DriveInfo>& drives);
  void tell(const app::ConflictNotice::Pending& notice);

  // The stored tallies; a dictionary holding any value that is not a non-negative integer reads as
  // empty.
  std::map<std::string, uint64_t> seenAt() const;
  void setSeenAt(const std::map<std::string, uint64_t>& tallies);

 private:
  NoticeCentre& centre_;
  desktop::Defaults& defaults_;
  desktop::AppLogger log_;
};

}  // namespace pelk::mounting
