// ByteRangeLocks: the byte ranges the server's opens hold on each file, across every connection.
// A file is named by its share and the backend's identity of the item, else by its path (with
// case and Unicode normalization folded, as share names are), and by its stream: each stream has
// ranges of its own. A range belongs to one open of one connection.
//
// Rules, as clients of this protocol expect them:
// - Shared ranges may overlap each other, whoever holds them.
// - An exclusive range conflicts with every overlapping range of another open, and with a later
//   overlapping exclusive one of its own open; its own open may still stack a shared range on it.
// - A zero-length range takes no bytes: it conflicts only with a range holding bytes on both sides
//   of its offset, and never with another zero-length range.
// - Nothing waits: a conflict is answered at once. A lock request of several ranges takes them all
//   or none; an unlock names a range held by the same open with the same offset and length.
// - Ranges go when their open is closed or torn down, when its connection ends, and (as a safety
//   net) when its record is gone by any other road: a range whose open no longer exists holds
//   nothing.
//
// Thread-safety: any threads. One plain mutex, held for the table update only; it is the innermost
// lock of the server (taken under an open's lock, never around anything else).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "smb/server/runtime/locked.h"

namespace pelk::smb {

struct Open;
struct TreeConnect;

struct LockedFile {
  // share_key of the share's name; empty for a tree without a share.
  std::string share;
  // The backend's identity of the item, else its folded path without the stream.
  std::variant<uint64_t, std::string> item;
  // The folded stream name; empty for the unnamed data stream.
  std::string stream;

  bool operator==(const LockedFile&) const = default;
};

// The file an open of this tree holds its ranges on; `identity` is its handle's.
LockedFile locked_file(const TreeConnect& tree, const Open& open, std::optional<uint64_t> identity);

struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool exclusive = false;
};

// Whose ranges they are: the open's record and its connection's, each watched without being kept.
struct RangeOwner {
  std::weak_ptr<const void> connection;
  std::weak_ptr<const void> open;
};

enum class RangeRefusal {
  // Another range stands in the way.
  Conflict,
  // The range to unlock is not held by this open.
  NotLocked,
};

class ByteRangeLocks {
 public:
  // Every range, in order, or none of them: the first that conflicts with a held range (or with
  // one taken earlier in the same call) refuses them all.
  Result<void, RangeRefusal> lock(const LockedFile& file, const RangeOwner& owner, std::span<const ByteRange> ranges);
  // In order; the first range this open does not hold (same offset and length, shared or
  // exclusive) stops there, the ones before it staying unlocked.
  Result<void, RangeRefusal> unlock(const LockedFile& file, const RangeOwner& owner,
                                    std::span<const ByteRange> ranges);
  // Every range of the open, on every file.
  void release_open(const std::shared_ptr<const void>& open);
  // Every range of every open of the connection.
  void release_connection(const std::shared_ptr<const void>& connection);
  // The ranges held on the file now (owners gone or not), for tests and logs.
  size_t held_on(const LockedFile& file);

 private:
  struct Held {
    ByteRange range;
    RangeOwner owner;
  };
  struct FileHash {
    size_t operator()(const LockedFile& f) const;
  };
  using Table = std::unordered_map<LockedFile, std::vector<Held>, FileHash>;

  template <class Gone>
  void release_where(Gone gone);

  Locked<Table> table_;
};

}  // namespace pelk::smb
