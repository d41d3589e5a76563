/*
 * Each switch is a function-local static, initialized once even under concurrent first calls;
 * later changes to the environment go unseen.
 */
#include "smb/adapter/link/switches.h"

#include <cstdlib>

namespace pelk::smb::adapter {

bool timing_on() {
  static const bool on = std::getenv("PELK_SMB_TIMING") != nullptr;
  return on;
}

bool no_land() {
  static const bool on = std::getenv("PELK_SMB_NO_LAND") != nullptr;
  return on;
}

bool no_file_id() {
  static const bool on = std::getenv("PELK_SMB_NO_FILE_ID") != nullptr;
  return on;
}

}  // namespace pelk::smb::adapter
