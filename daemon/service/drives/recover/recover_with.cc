/*
 * Opens waiting drives with values worked out from a recovery key, in passes whose order matters.
 * recover_with parses the whole body, then finds and proves the waiting slot of each entry, and
 * only then lets seal_to_this_mac write envelopes. After that it lends the recovery values to the
 * device-key table, mounts, takes them back and counts the slots that changed. The proving pass
 * leaves a list that the sealing pass matches to the entries by index.
 */
#include "daemon/service/drives/recover/recover_with.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/recover/no_key_here.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"

namespace pelk::service::recover {
namespace {

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }
// For keys and drives that do not fit this Mac; sentence() above serves malformed requests and
// failed file or sealing steps.
wire::OpResult refused(const std::string& context) { return Err(wire::OpError(no_key_here(context))); }

struct Entry {
  std::string drive;
  std::string recovery_recipient;
  envelope::Key recovery_public{};
  envelope::Key recovery_shared{};
  std::string mac_recipient;
  envelope::Key mac_public{};
};

// What step two found for an entry and the sealing step works on.
struct Found {
  std::string name;
  std::string path;
  envelope::Envelope envelope{""};
};

Result<std::string, std::string> text_of(wire::Body& body) {
  auto text = body.str();
  if (!text.ok()) return Err(text.error().text);
  return std::string(*text);
}

// Copies the 32 raw bytes at the body's current position, then moves the cursor past them by
// reading four u64 (4 x 8 = 32). `bytes` must be the span the body was built on, or the position
// would point into other data. The length check comes first because the copy has no bound of its
// own.
Result<envelope::Key, std::string> key_of(wire::Body& body, std::span<const uint8_t> bytes) {
  if (body.left() < 32) return Err(std::string("short body"));
  envelope::Key key{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(body.position()), key.size(), key.begin());
  for (int i = 0; i < 4; ++i) (void)body.u64();
  return key;
}

Result<std::vector<Entry>, std::string> read_entries(std::span<const uint8_t> bytes) {
  wire::Body body(bytes);
  std::vector<Entry> entries;
  // The body carries no entry count: entries follow one another until no bytes are left, and one
  // that is cut short fails the whole request.
  while (body.left() > 0) {
    Entry e;
    PELK_ASSIGN(e.drive, text_of(body));
    PELK_ASSIGN(e.recovery_recipient, text_of(body));
    PELK_ASSIGN(e.recovery_public, key_of(body, bytes));
    PELK_ASSIGN(e.recovery_shared, key_of(body, bytes));
    PELK_ASSIGN(e.mac_recipient, text_of(body));
    PELK_ASSIGN(e.mac_public, key_of(body, bytes));
    entries.push_back(std::move(e));
  }
  if (entries.empty()) return Err(std::string("a recovery carried no drives"));
  return entries;
}

// The first waiting slot whose envelope names the drive; slots whose envelope cannot be read or
// parsed are passed over.
std::optional<Found> waiting_slot(Fleet& fleet, const std::string& drive) {
  for (size_t i = 0; i < fleet.size(); ++i) {
    Slot& slot = *fleet.slot(i);
    // A serving slot is skipped, so a drive that is already open is reported as not waiting.
    if (!slot.pending() || slot.root().empty()) continue;
    const std::string path = platform::join(slot.root(), envelope::kEnvelopeFile);
    auto text = platform::read_file(path);
    if (!text.ok()) continue;
    auto parsed = envelope::Envelope::parse(*text);
    if (!parsed.ok() || parsed->drive != drive) continue;
    return Found{slot.name(), path, std::move(*parsed)};
  }
  return std::nullopt;
}

// Adds this Mac's stanza to the drive's envelope; nothing else in it changes.
wire::OpResult seal_to_this_mac(const Entry& e, const Found& found) {
  // An envelope that already names this Mac is left alone and counts as success, so repeating a
  // recovery that stopped partway does not add a second stanza to it.
  if (found.envelope.x25519_sender_public(e.mac_recipient)) return wire::Bytes{};
  auto key = found.envelope.open_with_x25519_shared(e.recovery_recipient, e.recovery_shared, e.recovery_public);
  if (!key.ok()) return refused(found.name);
  // Kept as raw text, so the check after the write compares the file's own bytes and not a fresh
  // rendering.
  auto current = platform::read_file(found.path);
  if (!current.ok()) return sentence(found.path + ": " + current.error().text);
  envelope::Envelope sealed = found.envelope;
  if (auto added = sealed.add_x25519(e.mac_recipient, e.mac_public, *key); !added.ok()) {
    return sentence(found.name + ": " + added.error().text);
  }
  if (auto written = durable::write(found.path, sealed.render()); !written.ok()) return sentence(written.error().text);
  auto reread = platform::read_file(found.path);
  if (!reread.ok()) return sentence(found.name + ": cannot re-read " + found.path + ": " + reread.error().text);
  auto parsed = envelope::Envelope::parse(*reread);
  if (!parsed.ok()) return sentence(found.name + ": " + parsed.error());
  bool named = std::any_of(parsed->stanzas.begin(), parsed->stanzas.end(),
                           [&](const envelope::Stanza& s) { return s.recipient() == e.mac_recipient; });
  // The old text must be an exact prefix of the new, which shows that the existing stanzas kept
  // their bytes, and this Mac's recipient must be among the parsed ones. If the file held A, it
  // must now hold A followed by the new stanza.
  if (reread->rfind(*current, 0) != 0 || !named) {
    return sentence(found.name + ": this Mac's stanza was not there on re-read, or the drive's other copies changed; "
                                 "restore " + found.path + " from the recovery copy before retrying");
  }
  return wire::Bytes{};
}

}  // namespace

wire::OpResult recover_with(Fleet& fleet, const wire::Request& request, handover::DeviceKeys& keys) {
  auto entries = read_entries(request.body);
  if (!entries.ok()) return sentence(entries.error());

  // Every drive proves the recovery key opens it before anything is written.
  std::vector<Found> found;
  for (const Entry& e : *entries) {
    if (e.drive.empty() || e.recovery_recipient.empty() || e.mac_recipient.empty()) {
      return sentence("a recovery must name a drive, the recovery recipient and this Mac's recipient");
    }
    // The name is recomputed from the public key, so a stanza cannot be filed under a name that
    // belongs to another key.
    if (envelope::device_recipient(e.mac_public) != e.mac_recipient) {
      return refused("the Mac name sent is not the name of the key sent with it");
    }
    std::optional<Found> slot = waiting_slot(fleet, e.drive);
    if (!slot) return refused(e.drive + " is not waiting on a key on this Mac");
    if (!slot->envelope.open_with_x25519_shared(e.recovery_recipient, e.recovery_shared, e.recovery_public).ok()) {
      return refused(slot->name + ": the key does not match the copy sealed to " + e.recovery_recipient);
    }
    // One push per entry keeps found[i] paired with entries[i].
    found.push_back(std::move(*slot));
  }
  for (size_t i = 0; i < entries->size(); ++i) {
    if (auto sealed = seal_to_this_mac((*entries)[i], found[i]); !sealed.ok()) return sealed;
  }

  // Taken before the mount, so that a drive already serving is not counted as opened.
  std::vector<bool> was_waiting;
  for (size_t i = 0; i < fleet.size(); ++i) was_waiting.push_back(fleet.slot(i)->pending());

  // The recovery values stand in for this Mac's own entries only while the drives mount; what was
  // there before (this Mac's handed-down keys for other stanzas) comes back afterwards.
  std::map<std::string, std::optional<handover::DeviceKey>> previous;
  std::map<std::string, handover::DeviceKey> lent;
  {
    handover::DeviceKeys::Locked held = keys.locked();
    for (const Entry& e : *entries) {
      // Only the first entry for a drive saves the old value. On a repeat the table already holds
      // the lent one, which would otherwise be restored as this Mac's own.
      if (!previous.count(e.drive)) {
        auto it = held.keys.find(e.drive);
        previous[e.drive] = it == held.keys.end() ? std::nullopt : std::optional<handover::DeviceKey>(it->second);
      }
      handover::DeviceKey recovery = handover::DeviceKey::of(e.recovery_recipient, e.recovery_public, e.recovery_shared);
      held.keys[e.drive] = recovery;
      lent[e.drive] = std::move(recovery);
    }
  }
  // The lock's scope has ended by here, because opening a drive looks up its key in this same
  // table.
  fleet.mount_pending();
  {
    handover::DeviceKeys::Locked held = keys.locked();
    for (const auto& [drive, recovery] : lent) {
      auto it = held.keys.find(drive);
      // A handover that replaced the recovery values meanwhile is this Mac's newer entry: kept.
      if (it == held.keys.end() || !(it->second == recovery)) continue;
      // An empty optional means the drive had no entry before, so the lent one is erased instead
      // of replaced.
      if (const auto& before = previous[drive]) {
        it->second = *before;
      } else {
        held.keys.erase(it);
      }
    }
  }

  // Counts slots, not entries: with three slots, two of them waiting and one opened by this call,
  // the answer is 1 and 1.
  uint32_t opened = 0;
  uint32_t waiting = 0;
  for (size_t i = 0; i < fleet.size(); ++i) {
    const bool pending = fleet.slot(i)->pending();
    if (pending) ++waiting;
    if (was_waiting[i] && !pending) ++opened;
  }
  say("pelkos-daemon: OP_RECOVER: " + std::to_string(opened) + " drive(s) opened from a recovery key and sealed to "
      "this Mac; " + std::to_string(waiting) + " still waiting");
  wire::Bytes out;
  wire::put_u32(out, opened);
  wire::put_u32(out, waiting);
  return out;
}

}  // namespace pelk::service::recover
