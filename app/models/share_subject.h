// ShareSubject: what a share sheet is sharing — the item's name, a line about it and its kind, and
// how many items or versions the link carries and which one version, if the item is not sent as it
// is now.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/items/mw_kind.h"

namespace pelk::app::views {

struct ShareSubject {
  std::string name;
  std::string detail;
  MWKind kind = MWKind::folder;
  int64_t count = 1;                   // 1 for a single item
  std::optional<std::string> version;  // none: the item as it is now
  bool operator==(const ShareSubject&) const = default;
};

}  // namespace pelk::app::views
