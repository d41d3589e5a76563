// The fixed records several replies carry, each a sequence of fields back to back without padding
// or a length prefix. Name fields are cut to 255 bytes and other texts to 65,535, at a character
// boundary. The readers decode what the writers wrote; clients and tests use them.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::wire {

// META: one item's metadata.
struct Metadata {
  uint64_t size = 0;
  uint64_t content_version = 0;  // 0 for a folder
  uint8_t flags = 0;
  std::string name;
  uint64_t parent = 0;
  uint64_t modified = 0;
  uint64_t held_bytes = 0;  // bytes of the file held on this machine
  uint64_t owed_bytes = 0;  // bytes still owed to the object store
  uint8_t open_modes = 0;   // the OR of the mode bytes of every open handle on the item
  bool operator==(const Metadata&) const = default;
};

// ITEM: one entry of a folder listing.
struct Item {
  uint64_t id = 0;
  uint64_t size = 0;
  uint64_t generation = 0;  // 0 for a folder
  uint64_t modified = 0;
  uint8_t flags = 0;
  std::string name;
  bool operator==(const Item&) const = default;
};

// HIT: one search result; ITEM's shape with the parent and the size in fields 2 and 3.
struct SearchHit {
  uint64_t id = 0;
  uint64_t parent = 0;
  uint64_t size = 0;
  uint64_t modified = 0;
  uint8_t flags = 0;
  std::string name;
  bool operator==(const SearchHit&) const = default;
};

// VER: one version of a file.
struct Version {
  uint64_t id = 0;
  uint64_t size = 0;
  uint64_t modified = 0;
  uint64_t retained_at = 0;  // 0 for the current version
  uint64_t expires_at = 0;   // 0 for the current version
  uint8_t current = 0;       // 1 for the live version
  std::string actor;         // who displaced it; empty for the current version
  bool operator==(const Version&) const = default;
};

// TRASH: one retained item.
struct TrashEntry {
  uint64_t id = 0;
  uint64_t size = 0;  // for a folder, the sizes of the files retained with it
  uint64_t deleted_at = 0;
  uint64_t expires_at = 0;
  uint64_t replaced_by = 0;  // 0 when none
  uint64_t copy = 0;         // 0 when none
  uint8_t reason = 0;
  uint8_t flags = 0;  // bit 0 a folder, bit 1 a conflict
  std::string actor;
  std::string path;
  uint64_t held_bytes = 0;
  bool operator==(const TrashEntry&) const = default;
};

// PRES: the presence answer for one file.
struct Presence {
  uint8_t kind = 0;  // 0 when there is no answer, and the text says why
  uint64_t number = 0;
  std::string text;
  bool operator==(const Presence&) const = default;
};

// HELD: one file held open on another machine, a row of operation 66.
struct HeldFile {
  std::string drive;  // the drive's label
  uint64_t id = 0;
  uint8_t stale = 0;  // 1 when the holder's last report is old
  uint8_t mine = 0;   // 1 when the holder is the signed-in person on another machine
  uint64_t since = 0;  // Unix milliseconds
  std::string person;  // empty when the gateway named nobody
  std::string device;  // empty when the gateway named no device
  std::string path;
  bool operator==(const HeldFile&) const = default;
};

// XFER: one transfer row.
struct Transfer {
  std::string drive;
  uint64_t id = 0;
  uint64_t size = 0;
  uint64_t held_bytes = 0;
  uint64_t owed_bytes = 0;
  uint8_t flags = 0;
  std::string path;
  bool operator==(const Transfer&) const = default;
};

void put_metadata(Bytes& out, const Metadata& r);
void put_item(Bytes& out, const Item& r);
void put_search_hit(Bytes& out, const SearchHit& r);
void put_version(Bytes& out, const Version& r);
void put_trash(Bytes& out, const TrashEntry& r);
void put_presence(Bytes& out, const Presence& r);
void put_held_file(Bytes& out, const HeldFile& r);
void put_transfer(Bytes& out, const Transfer& r);

Result<Metadata, WireError> read_metadata(Body& in);
Result<Item, WireError> read_item(Body& in);
Result<SearchHit, WireError> read_search_hit(Body& in);
Result<Version, WireError> read_version(Body& in);
Result<TrashEntry, WireError> read_trash(Body& in);
Result<Presence, WireError> read_presence(Body& in);
Result<HeldFile, WireError> read_held_file(Body& in);
Result<Transfer, WireError> read_transfer(Body& in);

}  // namespace pelk::wire
