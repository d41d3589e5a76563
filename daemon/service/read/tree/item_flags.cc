/*
 * Turns an index entry into the record that goes on the wire, and computes that record's size
 * without building it. item_of takes its flags from item_flags.
 */
#include "daemon/service/read/tree/item_flags.h"

#include <variant>

#include "daemon/service/serve/wire/put.h"

namespace pelk::tree {

uint8_t item_flags(const index::FileEntry& e) {
  if (e.dir) return kFolderFlag;
  // File flags add up: a pinned file whose pin failed and which still owes bytes carries 0x04 |
  // 0x20 | 0x10 = 0x34.
  uint8_t flags = 0;
  index::PinState state = e.pin_state();
  if (e.pinned) flags |= kPinnedFlag;
  if (std::holds_alternative<index::PinState::OnThisMac>(state.what) ||
      std::holds_alternative<index::PinState::KeptOffline>(state.what)) {
    flags |= kHereFlag;
  }
  if (std::holds_alternative<index::PinState::Failed>(state.what)) flags |= kPinFailedFlag;
  if (e.owed_bytes > 0) flags |= kOwedFlag;
  if (e.uploading_elsewhere) flags |= kElsewhereFlag;
  return flags;
}

wire::Item item_of(const index::FileEntry& e, int64_t generation) {
  return wire::Item{static_cast<uint64_t>(e.id),
                    static_cast<uint64_t>(e.size),
                    e.dir ? 0 : static_cast<uint64_t>(generation),
                    static_cast<uint64_t>(e.mtime),
                    item_flags(e),
                    e.name};
}

// Must stay in step with put_item, because list() sizes its whole reply from it. A 5-byte name
// gives 35 + 5 = 40.
size_t item_record_size(const index::FileEntry& e) {
  return 4 * 8 + 1 + 2 + wire::cut_length(e.name, wire::kNameLimit);
}

}  // namespace pelk::tree
