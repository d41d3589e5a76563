/*
 * Settles a round's destination from two sources, the layout pinned in the index and the lease in
 * the drive's layout slot. Layout 2 is sticky: once pinned, a missing slot or lease yields no
 * writes, where an unpinned drive would fall back to plain ones.
 */
#include "daemon/service/write/upload/writes_for.h"

#include "daemon/remote/lease/lease.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service::upload {
namespace {

std::string line(const Daemon& drive, const std::string& message) {
  return std::string(kLogPrefix) + drive.label + ": " + message;
}

}  // namespace

std::optional<Writes> writes_for(Daemon& drive, index::Index& index, std::string& once_slot) {
  return writes_for(drive, index, once_slot, index.pinned_layout());
}

std::optional<Writes> writes_for(Daemon& drive, index::Index& index, std::string& once_slot, const PinnedLayout& pinned) {
  if (!pinned.ok()) {
    once(once_slot, line(drive, "cannot read this drive's pinned storage layout, so nothing is written: " +
                                    pinned.error().display()));
    return std::nullopt;
  }
  // An index with no pin holds an empty optional, which compares unequal to 2, so such a drive
  // counts as not pinned.
  const bool pinned_2 = *pinned == int64_t{2};
  if (!drive.layout) {
    if (pinned_2) {
      once(once_slot, line(drive,
                           "this drive is layout 2 and this daemon has no gateway (PELK_GATEWAY_URL is unset), "
                           "so it will NOT be written with a local credential; saves stay on this Mac"));
      return std::nullopt;
    }
    return PlainWrites{};
  }
  LayoutSlot& slot = *drive.layout;
  // The slot learns the pin before the lease is checked, since check_layout is given
  // slot.pinned().
  if (pinned_2) slot.pin_layout_2();
  std::optional<Leased> lease = slot.get();
  if (!lease) {
    if (pinned_2) return std::nullopt;
    return PlainWrites{};
  }
  lease::LayoutFacts facts{lease->storage_layout, lease->scope, lease->prefix, lease->write_prefix};
  auto checked = lease::check_layout(facts, drive.id, slot.pinned());
  if (!checked.ok()) {
    once(once_slot, line(drive, checked.error()));
    return std::nullopt;
  }
  if (*checked != 2) return PlainWrites{};
  // First sight of layout 2: the index must record it before any workspace write is handed out,
  // and a failure ends the round with none. Once the index reads back 2, later rounds skip this
  // block and its message.
  if (!pinned_2) {
    auto pin = index.pin_layout_2();
    if (!pin.ok()) {
      once(once_slot, line(drive, "this drive is layout 2 and that could not be recorded, so nothing is written: " +
                                      pin.error().display()));
      return std::nullopt;
    }
    say(line(drive,
             "storage layout 2: saves are staged in this Mac's workspace and published through the authority; "
             "a later lease claiming anything else will be refused"));
  }
  // Reached only with the pin in the index, so the slot does not get ahead of it.
  slot.pin_layout_2();
  return WorkspaceWrites{lease->prefix, lease->write_client};
}

}  // namespace pelk::service::upload
