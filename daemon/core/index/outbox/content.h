// What a new publication op publishes: the sealed committed row, the packs that hold the file's
// blocks with the ranges of each it uses, whether the file is live or deleted, and the row's
// content digest.
//
// Thread-safety: a plain value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/publication/outbox/publish.h"

namespace pelk::outbox {

struct Content {
  std::vector<uint8_t> manifest;           // sealed committed row bytes; empty for a tombstone
  std::vector<std::string> packs;          // relative pack names
  std::vector<std::vector<Range>> ranges;  // per pack, or empty
  Kind kind = Kind::Live;
  std::optional<std::array<uint8_t, 32>> digest;
};

}  // namespace pelk::outbox
