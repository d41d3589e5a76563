// Item: one file or folder of a drive as the daemon describes it, decoded from a listing record
// (ops 3 and 32) or a metadata reply (op 2), and turned into the file information SMB answers
// carry. Items are plain values.
//
// Listing record (after a u64 id): u64 size, u64 version, u64 mtime, u8 flags, text name.
// Metadata reply: u64 size, u64 version, u8 flags, text name, then optionally u64 parent id and
// u64 mtime; what follows is not read here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/backend/records.h"

namespace pelk::smb::adapter {

struct Item {
  std::string name;      // one path component, as SMB shows it (private_use.h)
  uint64_t id = 0;       // the drive's item id
  uint64_t size = 0;     // bytes
  uint64_t version = 0;  // content version; 0 for folders
  uint64_t mtime = 0;    // modification time, ms since 1970
  uint8_t flags = 0;     // bit 0 folder; the rest as the daemon sets them
  // The drive's name held characters SMB refuses, shown under their substitutes.
  bool name_substituted = false;

  bool is_folder() const { return (flags & 1) != 0; }

  // One listing record at the cursor, which moves past it. A record that runs out gives the
  // short-read error; a name that is not one plain path component even with its substitutes
  // gives "invalid daemon reply" (or the path parse's own error).
  static SmbResult<Item> decode(uint64_t id, wire::Body& cursor);
  // A metadata reply.
  static SmbResult<Item> decode_metadata(uint64_t id, std::span<const uint8_t> reply);
  // A metadata reply and the parent id that directly follows its name (none when fewer than 8
  // bytes follow it).
  static SmbResult<std::pair<Item, std::optional<uint64_t>>> decode_placed(uint64_t id, std::span<const uint8_t> reply);

  // The server core's file information: times from the mtime (write and change time nudged by the
  // version, so two versions show different write times), sizes, file id (id + 16; 0 for every
  // item under PELK_SMB_NO_FILE_ID), folder flag.
  DirEntry info() const;

  bool operator==(const Item&) const = default;
};

// A listing reply (ops 3): u32 count, then count times a u64 id and a listing record, ending
// exactly there. A count the reply's length cannot hold is refused before any entry is read.
SmbResult<std::vector<Item>> decode_listing(std::span<const uint8_t> reply);

}  // namespace pelk::smb::adapter
