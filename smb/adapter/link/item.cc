#include "smb/adapter/link/item.h"

#include <limits>

#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/private_use.h"
#include "smb/adapter/link/switches.h"
#include "smb/protocol/path.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();
// 100-nanosecond units from 1601 to 1970.
constexpr uint64_t kUnixEpochInFiletime = 116'444'736'000'000'000ull;

// A name from the daemon as SMB shows it: characters SMB refuses under their private-use
// substitutes, then taken only as one plain component (no separator, no stream, not empty).
SmbResult<void> take_name(Item& item, std::string_view name) {
  std::string shown = to_private_use(name);
  auto path = SmbPath::from_str(shown);
  if (!path.ok()) return std::move(path).failure();
  if (path->stream || path->components.size() != 1 || path->components[0] != shown) return Err(invalid_reply());
  item.name_substituted = shown != name;
  item.name = std::move(shown);
  return {};
}

}  // namespace

SmbResult<Item> Item::decode(uint64_t id, wire::Body& cursor) {
  Item item;
  item.id = id;
  for (uint64_t* field : {&item.size, &item.version, &item.mtime}) {
    auto v = cursor.u64();
    if (!v) return Err(cursor_error(v.error()));
    *field = *v;
  }
  auto flags = cursor.u8();
  if (!flags) return Err(cursor_error(flags.error()));
  item.flags = *flags;
  auto name = cursor.str();
  if (!name) return Err(cursor_error(name.error()));
  if (auto ok = take_name(item, *name); !ok) return std::move(ok).failure();
  return item;
}

SmbResult<std::pair<Item, std::optional<uint64_t>>> Item::decode_placed(uint64_t id, std::span<const uint8_t> reply) {
  if (reply.size() <= 18) return Err(short_read());
  wire::Body cursor(reply);
  Item item;
  item.id = id;
  item.size = *cursor.u64();
  item.version = *cursor.u64();
  item.flags = *cursor.u8();
  auto name = cursor.str();
  if (!name) return Err(cursor_error(name.error()));
  if (auto ok = take_name(item, *name); !ok) return std::move(ok).failure();
  std::optional<uint64_t> parent;
  if (cursor.left() >= 8) parent = *cursor.u64();
  if (parent && cursor.left() >= 8) item.mtime = *cursor.u64();
  return std::pair{std::move(item), parent};
}

SmbResult<Item> Item::decode_metadata(uint64_t id, std::span<const uint8_t> reply) {
  auto placed = decode_placed(id, reply);
  if (!placed) return std::move(placed).failure();
  return std::move(placed->first);
}

DirEntry Item::info() const {
  // The wire's time: 100-nanosecond units since 1601, all ones when it does not fit.
  uint64_t t = 0;
  if (__builtin_mul_overflow(mtime, uint64_t{10'000}, &t) || __builtin_add_overflow(t, kUnixEpochInFiletime, &t)) {
    t = kAllOnes;
  }
  uint64_t written = t;
  if (version != 0 && __builtin_add_overflow(t, version % 9'999 + 1, &written)) written = kAllOnes;
  DirEntry e;
  e.name = name;
  e.size = size;
  e.alloc = size;
  e.created = t;
  e.accessed = t;
  e.written = written;
  e.changed = written;
  e.file_id = no_file_id() ? 0 : (id >= kAllOnes - 15 ? kAllOnes : id + 16);
  e.is_dir = is_folder();
  return e;
}

SmbResult<std::vector<Item>> decode_listing(std::span<const uint8_t> reply) {
  // The smallest entry: id, size, version, mtime, flags and an empty name's length.
  constexpr size_t kSmallestEntry = 35;
  if (reply.size() <= 3) return Err(invalid_reply());
  wire::Body cursor(reply);
  const uint32_t count = *cursor.u32();
  // Checked first, so a lying count can make the link neither reserve nor read for it.
  if (count > (reply.size() - 4) / kSmallestEntry) return Err(invalid_reply());
  std::vector<Item> items;
  items.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto id = cursor.u64();
    if (!id) return Err(cursor_error(id.error()));
    auto item = Item::decode(*id, cursor);
    if (!item) return std::move(item).failure();
    items.push_back(std::move(*item));
  }
  if (cursor.left() != 0) return Err(invalid_reply());
  return items;
}

}  // namespace pelk::smb::adapter
