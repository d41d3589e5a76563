/*
 * Writes the words for a lack of room and recognises such words later. The prefix "no room" must
 * stay the opening of what `no_room` writes, or its failures would no longer be recognised.
 */
#include "daemon/service/read/files/room.h"

namespace pelk::service {

std::string no_room(const Shortfall& s) {
  return "no room: needs " + std::to_string(s.more) +
         " bytes more than this Mac's disk has after its safety margin (" + std::to_string(s.needed) +
         " needed, " + std::to_string(s.free) + " free to use)";
}

bool lacked_room(std::string_view text) {
  for (std::string_view prefix : {"no room", "out of space", "over budget"}) {
    if (text.starts_with(prefix)) return true;
  }
  return text.find("more than the cache budget allows") != std::string_view::npos;
}

}  // namespace pelk::service
