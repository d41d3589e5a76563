// ServedDrive: a drive opened the way the daemon opens it (its record, cache, fetch pool and index
// connections), served by a dispatcher over a one-slot fleet, with files committed through its
// cache. With a store endpoint, its static credential names that store, and its blocks can be
// shipped there and then dropped from the cache, so reads must fetch them back.
//
// Thread-safety: used by the test's thread; the drive itself is as shared as the daemon's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/blocks/install.h"
#include "daemon/service/dispatch/dispatcher.h"
#include "daemon/service/fleet/drive.h"
#include "daemon/service/fleet/fleet.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

class ServedDrive {
 public:
  explicit ServedDrive(std::optional<std::string> store_endpoint = std::nullopt,
                       uint64_t budget_mb = 512);
  ~ServedDrive();

  service::Daemon& drive() { return *drive_; }
  std::shared_ptr<service::Daemon> shared() { return drive_; }
  const std::string& root() const { return root_.path(); }

  // A new file in the root folder holding the bytes, or of `size` zero bytes; answers its id.
  int64_t commit(const std::string& name, const std::string& bytes);
  int64_t commit_zeros(const std::string& name, uint64_t size);
  // The file's content replaced; answers its new content version.
  uint64_t replace(int64_t id, const std::string& bytes);
  uint64_t version(int64_t id);
  int64_t folder(const std::string& name);

  // Ships every dirty block to the store.
  void ship();
  // Ships, then drops every block from the cache.
  void ship_and_evict();
  // Drops the shipped block that holds the file's first byte, so the file is partly here.
  void drop_first_block(int64_t id);

  // One request on the drive's socket, as a connection thread hands it over.
  wire::OpResult request(uint8_t op, const std::vector<uint8_t>& body);

 private:
  int64_t commit_from(const index::Install& target, const std::string& path);

  TempDir root_;
  TempDir scratch_;
  std::optional<std::string> endpoint_;
  std::unique_ptr<service::Fleet> fleet_;
  std::unique_ptr<service::Dispatcher> dispatcher_;
  std::shared_ptr<service::Daemon> drive_;
};

// Big-endian u64s, the way request bodies carry them.
std::vector<uint8_t> u64s(std::initializer_list<uint64_t> values);
// n bytes that do not repeat (so they cut into blocks of their own), the same for the same seed.
std::string varied(size_t n, uint32_t seed);
// Bytes [from, from + n) of the text, as a reply body carries them.
std::vector<uint8_t> bytes_of(const std::string& s, size_t from = 0, size_t n = std::string::npos);

}  // namespace pelk::testing
