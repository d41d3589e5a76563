// Writing: the registration of a file's one open writer in its daemon link's open-writers map
// (file id -> the scratch copy's path and its shared dirty flag), through which listings and
// metadata report the scratch copy's length while it holds unsaved writes. A newer writer of the
// same file replaces the entry; an older writer's registration that ends later leaves the newer
// entry where it is, because an entry is removed only when its flag is this registration's own.
//
// Thread-safety: a registration belongs to one owner; the map is behind the link's lock, held only
// to insert or remove.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "smb/adapter/link/daemon.h"

namespace pelk::smb::adapter {

class Scratch;

class Writing {
 public:
  // Enters file_id -> (the copy's path, the copy's dirty flag), replacing any earlier entry.
  // (`register` itself is a C++ keyword.)
  static Writing register_writer(std::shared_ptr<Daemon> link, uint64_t file_id, const Scratch& scratch);

  Writing(Writing&& other) noexcept;
  Writing& operator=(Writing&& other) noexcept;
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
  // Removes the entry when it is still this registration's.
  ~Writing();

  uint64_t file_id() const { return file_id_; }

 private:
  Writing(std::shared_ptr<Daemon> link, uint64_t file_id, std::shared_ptr<std::atomic<bool>> dirty);
  void drop();

  std::shared_ptr<Daemon> link_;
  uint64_t file_id_ = 0;
  std::shared_ptr<std::atomic<bool>> dirty_;
};

}  // namespace pelk::smb::adapter
