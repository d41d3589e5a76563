// Daemon replies a test builds by hand: item records, metadata records, tree pages and change
// replies, in the daemon's own byte layout.
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <vector>

#include "app/spine/daemon/wire_text.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::provider::testing {

struct Rec {
  uint64_t id = 0;
  std::string name;
  uint8_t flags = 0;
  uint64_t size = 0;
  uint64_t version = 0;
  uint64_t parent = 0;
};

// Leaves out the parent, which callers write first where their reply carries it. The name follows
// its 16-bit length, so it must fit in 65535 bytes; "a.txt" makes a record of 40 bytes.
inline void putRecord(app::Bytes& out, const Rec& r) {
  wire::put_u64(out, r.id);
  wire::put_u64(out, r.size);
  wire::put_u64(out, r.version);
  wire::put_u64(out, 1700000000000);
  wire::put_u8(out, r.flags);
  wire::put_u16(out, static_cast<uint16_t>(r.name.size()));
  out.insert(out.end(), r.name.begin(), r.name.end());
}

// Each record comes after its parent's id; with no records the reply is just the flag and a zero
// count, 5 bytes.
inline app::Bytes treeReply(bool more, const std::vector<Rec>& recs) {
  app::Bytes out;
  wire::put_u8(out, more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(recs.size()));
  for (const Rec& r : recs) {
    wire::put_u64(out, r.parent);
    putRecord(out, r);
  }
  return out;
}

// A change: present 1 with the record, or the given byte for a gone item.
struct Change {
  Rec rec;
  uint8_t present = 1;
};
// The epoch, sequence and changes are written even when `expired` is set.
inline app::Bytes changeReply(uint64_t epoch, uint64_t sequence, bool more, const std::vector<Change>& changes,
                              uint8_t expired = 0) {
  app::Bytes out;
  wire::put_u8(out, expired);
  wire::put_u64(out, epoch);
  wire::put_u64(out, sequence);
  wire::put_u8(out, more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(changes.size()));
  for (const Change& c : changes) {
    wire::put_u64(out, c.rec.id);
    wire::put_u8(out, c.present);
    // Any other byte ends the entry after 9 bytes, so of a gone item only the id is used.
    if (c.present == 1) {
      wire::put_u64(out, c.rec.parent);
      putRecord(out, c.rec);
    }
  }
  return out;
}

// Unlike a tree page, this carries neither a `more` flag nor parents.
inline app::Bytes listReply(const std::vector<Rec>& recs) {
  app::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(recs.size()));
  for (const Rec& r : recs) putRecord(out, r);
  return out;
}

// Not putRecord's layout: the id is absent, flags and name come before the parent, and the values
// after it are the same for every record.
inline app::Bytes metadataReply(const Rec& r) {
  app::Bytes out;
  wire::put_u64(out, r.size);
  wire::put_u64(out, r.version);
  wire::put_u8(out, r.flags);
  wire::put_u16(out, static_cast<uint16_t>(r.name.size()));
  out.insert(out.end(), r.name.begin(), r.name.end());
  wire::put_u64(out, r.parent);
  wire::put_u64(out, 1700000000000);
  wire::put_u64(out, 0);
  wire::put_u64(out, 0);
  wire::put_u8(out, 0);
  wire::put_u64(out, 0);
  return out;
}

}  // namespace pelk::provider::testing
