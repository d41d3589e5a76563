/*
 * Each switch is a function-local static, which C++ initialises once even when several threads
 * call first together.
 */
#include "smb/adapter/file/switches.h"

#include <cstdlib>

namespace pelk::smb::adapter {

bool no_op_child() {
  static const bool on = std::getenv("PELK_SMB_NO_OP_CHILD") != nullptr;
  return on;
}

bool no_early_flush() {
  static const bool on = std::getenv("PELK_SMB_NO_EARLY_FLUSH") != nullptr;
  return on;
}

}  // namespace pelk::smb::adapter
