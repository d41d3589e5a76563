// The volume icon as an item of the share root: ".VolumeIcon.icns", the id no drive item has (all
// ones), as long as the icon bytes served now, content version 1, dated 2025-09-11 00:00 UTC.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "smb/adapter/icon/volume_icon.h"
#include "smb/adapter/link/item.h"

namespace pelk::smb::adapter {

inline constexpr std::string_view kIconName = ".VolumeIcon.icns";
inline constexpr uint64_t kIconId = std::numeric_limits<uint64_t>::max();
inline constexpr uint64_t kIconMtime = 1'757'548'800'000;

Item icon_item(const VolumeIcon& icon);

}  // namespace pelk::smb::adapter
