/*
 * Checks the length, then looks each character up in the alphabet, so upper case fails.
 */
#include "platform/drive_id.h"

namespace pelk::platform {

bool valid_drive_id(std::string_view id) {
  if (id.size() != kDriveIdLength) return false;
  for (char c : id) {
    if (kDriveIdAlphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace pelk::platform
