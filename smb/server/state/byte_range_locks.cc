/*
 * Keeps one table from a file's key to a flat list of held ranges, and reads or changes it only
 * under the table's lock. locked_file builds the key; lock tests each asked range against the
 * whole list through conflicts and overlap, while unlock looks for an exact match. Both releases
 * share one sweep over all files. A file's entry is erased once its list is empty, so the table
 * does not grow with files that hold nothing.
 */
#include "smb/server/state/byte_range_locks.h"

#include <algorithm>
#include <functional>

#include "platform/unicode.h"
#include "smb/server/state/open.h"
#include "smb/server/state/share_key.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {
namespace {

// Compares control blocks rather than addresses, so it still works after the watched object has
// expired.
bool same(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

bool same_open(const RangeOwner& a, const RangeOwner& b) {
  return same(a.open, b.open) && same(a.connection, b.connection);
}

// The last byte of a range that holds some; the caller checked that it does not pass 2^64 - 1.
uint64_t last_byte(const ByteRange& r) { return r.offset + (r.length - 1); }

// Whether `point` (a zero-length range's offset) lies inside `r` with bytes of it on both sides.
bool strictly_inside(uint64_t point, const ByteRange& r) {
  // For a range at 5 of length 10, point 5 is outside (nothing before it), 14 is inside and 15 is
  // past the last byte, 14.
  return r.length != 0 && r.offset < point && point <= last_byte(r);
}

// Compares last bytes, not ends, because the end of a range holding byte 2^64 - 1 would wrap to 0.
// Ranges 0+10 and 10+5 do not overlap: 10 <= 9 fails.
bool overlap(const ByteRange& a, const ByteRange& b) {
  if (a.length == 0 && b.length == 0) return false;
  if (a.length == 0) return strictly_inside(a.offset, b);
  if (b.length == 0) return strictly_inside(b.offset, a);
  return a.offset <= last_byte(b) && b.offset <= last_byte(a);
}

bool conflicts(const ByteRange& held, bool held_by_asker, const ByteRange& asked) {
  if (!held.exclusive && !asked.exclusive) return false;
  // One way only: an exclusive range asked over the asker's own shared one falls through to the
  // overlap test.
  if (held.exclusive && !asked.exclusive && held_by_asker) return false;
  return overlap(held, asked);
}

std::string folded(std::string_view text) { return platform::to_nfc(platform::to_upper(text)); }

}  // namespace

LockedFile locked_file(const TreeConnect& tree, const Open& open, std::optional<uint64_t> identity) {
  LockedFile f;
  if (tree.share) f.share = share_key(tree.share->name);
  // The variant's two alternatives never compare equal, so identity 42 and a path "42" are
  // different files.
  if (identity) {
    f.item = *identity;
  } else {
    f.item = folded(open.path.without_stream().display_backslash());
  }
  if (open.path.stream) f.stream = folded(*open.path.stream);
  return f;
}

size_t ByteRangeLocks::FileHash::operator()(const LockedFile& f) const {
  const size_t h = std::hash<std::string>{}(f.share);
  const size_t i = std::hash<std::variant<uint64_t, std::string>>{}(f.item);
  const size_t s = std::hash<std::string>{}(f.stream);
  return h ^ (i * 0x9E3779B97F4A7C15ull) ^ (s * 0xC2B2AE3D27D4EB4Full);
}

Result<void, RangeRefusal> ByteRangeLocks::lock(const LockedFile& file, const RangeOwner& owner,
                                                std::span<const ByteRange> ranges) {
  auto table = table_.lock();
  std::vector<Held>& held = (*table)[file];
  std::erase_if(held, [](const Held& h) { return h.owner.open.expired(); });
  // Counted after expired ranges are dropped, so cutting back to this size on a refusal removes
  // just what this call added.
  const size_t before = held.size();
  for (const ByteRange& asked : ranges) {
    const bool refused = std::any_of(held.begin(), held.end(), [&](const Held& h) {
      return conflicts(h.range, same_open(h.owner, owner), asked);
    });
    if (refused) {
      held.resize(before);
      // The lookup by operator[] above may have created the entry, so a refused or empty request
      // must not leave it behind. The reference dangles after this.
      if (held.empty()) table->erase(file);
      return Err(RangeRefusal::Conflict);
    }
    // Added before the next range is tested, which is how 0+10 and 5+10, both exclusive, conflict
    // within one request.
    held.push_back(Held{asked, owner});
  }
  if (held.empty()) table->erase(file);
  return {};
}

Result<void, RangeRefusal> ByteRangeLocks::unlock(const LockedFile& file, const RangeOwner& owner,
                                                  std::span<const ByteRange> ranges) {
  auto table = table_.lock();
  auto found = table->find(file);
  Result<void, RangeRefusal> result;
  for (const ByteRange& asked : ranges) {
    if (found == table->end()) {
      result = Err(RangeRefusal::NotLocked);
      break;
    }
    std::vector<Held>& held = found->second;
    auto match = std::find_if(held.begin(), held.end(), [&](const Held& h) {
      return h.range.offset == asked.offset && h.range.length == asked.length && same_open(h.owner, owner);
    });
    if (match == held.end()) {
      result = Err(RangeRefusal::NotLocked);
      break;
    }
    // Takes out one record only: where an open stacked two ranges with the same offset and length,
    // the earlier taken goes first.
    held.erase(match);
    if (held.empty()) {
      table->erase(found);
      // The erased iterator is invalid; with end here, a further range in the request gets
      // NotLocked.
      found = table->end();
    }
  }
  return result;
}

template <class Gone>
void ByteRangeLocks::release_where(Gone gone) {
  auto table = table_.lock();
  for (auto it = table->begin(); it != table->end();) {
    std::erase_if(it->second, [&](const Held& h) { return gone(h.owner) || h.owner.open.expired(); });
    // Erasing yields the next entry, so the loop header does not advance.
    it = it->second.empty() ? table->erase(it) : std::next(it);
  }
}

void ByteRangeLocks::release_open(const std::shared_ptr<const void>& open) {
  const std::weak_ptr<const void> watched = open;
  release_where([&](const RangeOwner& o) { return same(o.open, watched); });
}

void ByteRangeLocks::release_connection(const std::shared_ptr<const void>& connection) {
  const std::weak_ptr<const void> watched = connection;
  release_where([&](const RangeOwner& o) { return same(o.connection, watched); });
}

size_t ByteRangeLocks::held_on(const LockedFile& file) {
  auto table = table_.lock();
  auto found = table->find(file);
  return found == table->end() ? 0 : found->second.size();
}

}  // namespace pelk::smb
