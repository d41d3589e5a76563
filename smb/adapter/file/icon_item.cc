/*
 * Builds the item afresh on every call, with size 0 while there are no icon bytes.
 */
#include "smb/adapter/file/icon_item.h"

#include <string>

namespace pelk::smb::adapter {

Item icon_item(const VolumeIcon& icon) {
  const IconBytes bytes = icon.current();
  return Item{std::string(kIconName), kIconId, bytes ? bytes->size() : 0, 1, kIconMtime, 0};
}

}  // namespace pelk::smb::adapter
