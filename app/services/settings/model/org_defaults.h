// OrgDefaults: how an organization's new drives and devices start: who can open a new drive, the
// devices' cache limit and how many days a Guest's access lasts, each absent when not set.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>

#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views {

struct OrgDefaults {
  WhoCanOpen newDrives = WhoCanOpen::everyone;
  std::optional<int64_t> deviceLimitGB;
  std::optional<int64_t> guestDays;

  bool operator==(const OrgDefaults&) const = default;
};

}  // namespace pelk::app::views
