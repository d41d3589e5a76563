// Backend: the two object-store operations that warming needs from a drive's fetch backend.
//
// Thread-safety: implementations are called from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"
#include "platform/result.h"

namespace pelk::warm {

struct Location {
  std::string key;  // the pack's object key
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // One answer per row, in order; a shorter answer leaves the rest unlocated.
  virtual std::vector<Result<Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) = 0;
  virtual Result<std::vector<uint8_t>, std::string> get(const std::string& key, uint64_t offset, uint32_t len) = 0;
};

}  // namespace pelk::warm
