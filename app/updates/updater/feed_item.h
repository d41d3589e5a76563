// What the update feed offers: a build's version, build number, release notes, and where its
// archive is with the length and SHA-256 the feed's signature vouches for.
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::app::updates {

struct FeedItem {
  std::string version;
  std::string build;
  std::string notes;
  std::string url;
  uint64_t length = 0;
  std::string sha256;  // lower-case hex
  bool operator==(const FeedItem&) const = default;
};

}  // namespace pelk::app::updates
