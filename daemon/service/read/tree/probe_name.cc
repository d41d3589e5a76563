/*
 * Matches a name against one exact string and one prefix.
 */
#include "daemon/service/read/tree/probe_name.h"

namespace pelk::tree {

bool is_probe_name(std::string_view name) {
  return name == ".install-check" || name.starts_with(".eject-probe-");
}

}  // namespace pelk::tree
