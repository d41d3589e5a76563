// The read-ahead of ranged downloads, per item: a read is widened to a window that starts at 1 MiB
// and doubles, up to 64 MiB, each time a read starts exactly where the item's last one ended (of
// the same version); a read inside the last range keeps its window, any other read starts again at
// 1 MiB. Only the newest planning of an item may change its head when its transfer ends, so
// concurrent reads of one item cannot wind the window back.
//
// An alignment below 1 counts as 1. A read whose arithmetic would leave signed 64 bits is refused
// at planning, before anything is asked of the daemon.
//
// Thread-safety: open and finish may be called from any thread; one lock, held only inside them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/spine/daemon/wire_text.h"

namespace pelk::provider {

inline constexpr int64_t kFirstWindow = int64_t{1} << 20;
inline constexpr int64_t kLargestWindow = int64_t{64} << 20;

class ReadWindows {
 public:
  struct Head {
    app::Bytes version;
    int64_t serial = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t window = 0;
    bool operator==(const Head&) const = default;
  };
  struct Ticket {
    std::string item;
    int64_t serial = 0;
    int64_t start = 0;
    int64_t length = 0;
    int64_t window = 0;
    bool operator==(const Ticket&) const = default;
  };

  // None when the asked range or its widening leaves signed 64 bits (or is negative).
  std::optional<Ticket> open(const std::string& item, const app::Bytes& version, int64_t offset, int64_t length,
                             int64_t alignment);
  void finish(const Ticket& ticket, int64_t served, bool failed);

  std::optional<Head> head(const std::string& item) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, Head> heads_;
  int64_t serial_ = 0;
};

}  // namespace pelk::provider
