// What the tree operations ask of this Mac's table of open files: the mode bytes of an item's
// holders (metadata, renames) and the files whose save is still in flight (copies). The table is
// kept by the open-file reports of the mounts (`RegistryOpenFiles` asks it).
//
// Thread-safety: implementations are asked from many connection threads at once.
#pragma once

#include <cstdint>
#include <vector>

namespace pelk::service {
struct Daemon;
}

namespace pelk::tree {

class OpenFiles {
 public:
  virtual ~OpenFiles() = default;
  // The OR of the mode bytes of every holder of the item on this Mac; 0 when none holds it.
  virtual uint8_t holder_modes(service::Daemon& drive, int64_t id) = 0;
  // Whether any handle on this Mac holds the item.
  virtual bool held(service::Daemon& drive, int64_t id) = 0;
  // The files with a save still in flight on this Mac.
  virtual std::vector<int64_t> saving(service::Daemon& drive) = 0;
};

}  // namespace pelk::tree
