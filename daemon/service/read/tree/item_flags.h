// The one-byte flags and the ITEM record every listing and lookup sends for an entry, computed the
// same way by every operation: a folder carries exactly 0x01; a file 0x04 when pinned, 0x08 when
// all of it is here (pinned or not), 0x20 when its pin failed, 0x10 while it owes bytes to the
// object store and 0x80 while another Mac uploads it. An empty file is never "all here".
#pragma once

#include <cstdint>

#include "daemon/core/index/entries/entry.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::tree {

inline constexpr uint8_t kFolderFlag = 0x01;
inline constexpr uint8_t kPinnedFlag = 0x04;
inline constexpr uint8_t kHereFlag = 0x08;
inline constexpr uint8_t kOwedFlag = 0x10;
inline constexpr uint8_t kPinFailedFlag = 0x20;
inline constexpr uint8_t kElsewhereFlag = 0x80;

uint8_t item_flags(const index::FileEntry& entry);

// ITEM: id, size, content generation (0 for a folder), modification time, flags, name.
wire::Item item_of(const index::FileEntry& entry, int64_t generation);
// The bytes put_item writes for this name: the fixed fields and the name cut to 255 bytes.
size_t item_record_size(const index::FileEntry& entry);

}  // namespace pelk::tree
