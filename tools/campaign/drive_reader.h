// The campaign's look at the drive through the daemon's drive socket, one raw request per
// question: the root folder's items (op 3), a file's size and content version (op 2) and the
// digest of an item's bytes read in 8 MiB pieces (op 4), remembered per content version.
//
// Thread-safety: one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/result.h"

namespace pelk::campaign {

// A file of the campaign's set.
struct DriveFile {
  uint64_t id = 0;
  std::string name;  // in the drive's root folder
};

struct RootItem {
  uint64_t id = 0;
  std::string name;
  uint64_t size = 0;
  uint64_t version = 0;
  bool folder = false;
};

class DriveReader {
 public:
  explicit DriveReader(std::string socket) : socket_(std::move(socket)) {}

  Result<std::vector<RootItem>, std::string> root();
  // The file's size and content version.
  Result<RootItem, std::string> item(uint64_t id);
  // The digest of a live item's bytes at a content version.
  Result<std::string, std::string> digest_at(uint64_t id, uint64_t size, uint64_t version);

 private:
  Result<std::string, std::string> read_digest(uint64_t id, uint64_t size);

  std::string socket_;
  std::map<std::pair<uint64_t, uint64_t>, std::string> digests_;  // (id, version) -> digest
};

}  // namespace pelk::campaign
